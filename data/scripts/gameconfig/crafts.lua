-- Craft recipes and technologies.
craftConfig = {
    planks = { visibleName = '@res_planks@', resourceOut = 'planks', resources = { logs = 1 }, craftCount = 2, time = 20000 },
    firewood = { visibleName = '@res_firewood@', resourceOut = 'firewood', resources = { logs = 1 }, craftCount = 2,
                 time = 6000 },
    iron = { visibleName = '@res_iron@', resourceOut = 'iron', resources = { iron_ore = 2, logs = 1 }, craftCount = 1,
             time = 40000 },
    tools = { visibleName = '@res_tools@', resourceOut = 'tools', resources = { iron = 1, logs = 1 }, craftCount = 1,
              time = 60000 },
    bread = { visibleName = '@res_bread@', resourceOut = 'bread', resources = { wheat = 2 }, craftCount = 3, time = 30000 },
    clothes = { visibleName = '@res_clothes@', resourceOut = 'clothes', resources = { furs = 2 }, craftCount = 1, time = 45000 },
    fur_coat = { visibleName = '@res_fur_coat@', resourceOut = 'fur_coat', resources = { furs = 4 }, craftCount = 1, time = 70000 },
    medicine = { visibleName = '@res_medicine@', resourceOut = 'medicine', resources = { herbs = 3 }, craftCount = 1,
                 time = 30000 },
}

technologiesConfig = {
    Agronomy = { visibleName = '@tech_agronomy@', visibleDesc = '@tech_agronomy_desc@', resources = { wheat = 20 },
                 agronomyBonus = 1.2, animalBreedingBonus = 1.0, forestryBonus = 1.0, oreMiningBonus = 1.0,
                 craftToolsBonus = 1.0, craftFoodBonus = 1.0, time = 300000 },
    Forestry = { visibleName = '@tech_forestry@', resources = { logs = 30 }, forestryBonus = 1.25, agronomyBonus = 1.0,
                 animalBreedingBonus = 1.0, oreMiningBonus = 1.0, craftToolsBonus = 1.0, craftFoodBonus = 1.0,
                 time = 300000 },
    Mining = { visibleName = '@tech_mining@', resources = { stone = 20, tools = 2 }, oreMiningBonus = 1.3,
               agronomyBonus = 1.0, animalBreedingBonus = 1.0, forestryBonus = 1.0, craftToolsBonus = 1.0,
               craftFoodBonus = 1.0, dependencies = { 'Forestry' }, time = 400000 },
    Smithing = { visibleName = '@tech_smithing@', resources = { iron = 10 }, craftToolsBonus = 1.3, agronomyBonus = 1.0,
                 animalBreedingBonus = 1.0, forestryBonus = 1.0, oreMiningBonus = 1.0, craftFoodBonus = 1.0,
                 dependencies = { 'Mining' }, time = 500000 },
    Husbandry = { visibleName = '@tech_husbandry@', resources = { hay = 30 }, animalBreedingBonus = 1.25,
                  agronomyBonus = 1.0, forestryBonus = 1.0, oreMiningBonus = 1.0, craftToolsBonus = 1.0,
                  craftFoodBonus = 1.1, dependencies = { 'Agronomy' }, time = 400000 },
}
