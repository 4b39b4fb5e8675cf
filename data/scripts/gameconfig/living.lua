-- Humans, animals, diseases and buffs.
require 'scripts/gameconfig/world'

humansConfig = {
    Peasant = { luaClass = 'Citizen', isCitizen = true, maleSkeletal = 'man', femaleSkeletal = 'woman',
                resTransformBone = 'Bip01 Spine2', dieAnimationName = 'die', baseSpeed = 1.4, radius = 0.4,
                sphereRadius = 1.0, sphereCenterY = 0.9, teenAge = 12, adultAge = 16, elderlyAge = 55,
                childSatietyCoef = 0.5, teenSatietyCoef = 0.8, adultSatietyCoef = 1.0, carryingCapacity = 20,
                maxSatiety = 600000, maxHeat = 600000, criticalSatiety = 300000, criticalHeat = 150000, normalHeat = 480000,
                rotateSpeed = 5, maleHeight = 1.8, femaleHeight = 1.7, maleTeenHeight = 1.5, femaleTeenHeight = 1.45,
                maxHealth = 100, additionalCarryingCapacity = 30, dieRangeBegin = 60, dieRangeEnd = 80,
                educationAgeStart = 6, educationAgeEnd = 14, educationTime = 600000 },
    Nomad = { luaClass = 'Nomad', isCitizen = false, maleSkeletal = 'man', femaleSkeletal = 'woman', baseSpeed = 1.3,
              radius = 0.4, sphereRadius = 1.0, sphereCenterY = 0.9, adultAge = 16, carryingCapacity = 10,
              maxSatiety = 600000, maxHeat = 600000, maxHealth = 100, dieRangeBegin = 60, dieRangeEnd = 75 },
    Raider = { luaClass = 'Raider', isEnemy = true, maleSkeletal = 'viking', baseSpeed = 1.6, radius = 0.45,
               sphereRadius = 1.1, sphereCenterY = 1.0, adultAge = 16, maxHealth = 150, maxSatiety = 600000, maxHeat = 600000,
               dieRangeBegin = 50, dieRangeEnd = 70 },
}

animalsConfig = {
    deer = { icon = 'ani_deer', prefab = 'models/animals/deer.prefab', luaClass = 'WildAnimal', wild = true, fearPeople = true,
             visionRadius = 25, speed = 2.5, collisionRadius = 0.6, ageGrown = 2, ageDieFrom = 10, ageDieTo = 15, hunterPriority = 0,
             resourceOut = { meat = 10, furs = 2 }, eatAnimations = 'eat', walkAnimations = 'walk,run', dieAnimations = 'die',
             stayAnimation = 'idle,idle_look', sleepAnimation = 'sleep', sphereRadius = 1.0, sphereCenter = '0 0.8 0',
             actionPercent = 10, dieSound = 'deer_die', satietyMax = 600000, waterSatietyMax = 600000 },
    wolf = { icon = 'ani_wolf', prefab = 'models/animals/wolf.prefab', luaClass = 'Predator', wild = true, visionRadius = 30,
             speed = 3.0, collisionRadius = 0.5, ageGrown = 2, ageDieFrom = 8, ageDieTo = 12, hunterPriority = 5,
             resourceOut = { furs = 3 }, eatAnimations = 'eat', walkAnimations = 'walk,run', dieAnimations = 'die',
             stayAnimation = 'idle', sleepAnimation = 'sleep', sphereRadius = 0.8, sphereCenter = '0 0.5 0',
             satietyMax = 600000, waterSatietyMax = 600000 },
    sheep = { icon = 'ani_sheep', prefab = 'models/animals/sheep.prefab,models/animals/sheep_b.prefab', luaClass = 'Livestock',
              kind = true, speed = 1.0, collisionRadius = 0.5, animalsPerCell = 0.5, ageDieFrom = 9, ageDieTo = 12,
              ageGrown = 2, slaughteringAge = 3, reproductionTimer = 600000, productionTimer = 300000,
              production = { furs = 1 }, resourceOut = { meat = 6 }, eatResource = 'hay', satietyMax = 600000,
              satietyCritical = 180000, foodSatiety = 120000, waterSatietyMax = 600000, waterSatietyCritical = 180000,
              waterSatietyPerWater = 150000, satietyReduceTemperatureMax = 5, buttonId = 'btn_sheep',
              eatAnimations = 'eat', walkAnimations = 'walk', dieAnimations = 'die', stayAnimation = 'idle',
              sleepAnimation = 'sleep', sphereRadius = 0.7, sphereCenter = '0 0.5 0', actionPercent = 5 },
    cow = { icon = 'ani_cow', prefab = 'models/animals/cow.prefab', luaClass = 'Livestock', kind = true, speed = 0.9,
            collisionRadius = 0.8, animalsPerCell = 0.25, ageDieFrom = 12, ageDieTo = 18, ageGrown = 3,
            slaughteringAge = 4, reproductionTimer = 900000, productionTimer = 200000, production = { milk = 2 },
            resourceOut = { meat = 15 }, eatResource = 'hay', satietyMax = 900000, satietyCritical = 240000, foodSatiety = 90000,
            waterSatietyMax = 900000, waterSatietyCritical = 240000, waterSatietyPerWater = 120000,
            satietyReduceTemperatureMax = 5, buttonId = 'btn_cow',
            saddleManHeight = '0 1.2 0', saddleWomanHeight = '0 1.15 0', modelRotateAngle = 180,
            eatAnimations = 'eat', walkAnimations = 'walk', dieAnimations = 'die', stayAnimation = 'idle',
            sleepAnimation = 'sleep', sphereRadius = 1.2, sphereCenter = '0 0.9 0' },
}

diseaseConfig = {
    flu = { infectionRadius = 5, infectionChance = 10, diseaseChance = 2, decreaseWalk = 0.8, decreaseWork = 0.7,
            increaseSatiety = 1.2, increaseWarm = 1.3, healTime = 120000, medicamentCount = 1, infectionsCitizens = true,
            immunityTime = 600000 },
    pneumonia = { infectionRadius = 3, infectionChance = 5, diseaseChance = 15, decreaseWalk = 0.5, decreaseWork = 0.3,
                  increaseSatiety = 1.5, increaseWarm = 2.0, healTime = 300000, medicamentCount = 2, heavy = true,
                  infectionsCitizens = true, immunityTime = 900000 },
    avitaminosis = { diseaseChance = 20, decreaseWalk = 0.7, decreaseWork = 0.6, increaseSatiety = 1.1, increaseWarm = 1.0,
                     healTime = 200000, medicamentCount = 1, immunityTime = 300000 },
    murrain = { infectionRadius = 6, infectionChance = 8, decreaseWalk = 0.6, decreaseWork = 0.5, increaseSatiety = 1.3,
                increaseWarm = 1.0, healTime = 200000, infectionAnimals = true, immunityTime = 600000 },
}

-- A citizen who missed one, two, three or all four vitamins catches a disease by so many
-- percent more readily. The configuration takes one value per disease entry, in the table's
-- visit order, and picks the one at the count of missed vitamins: the values go to the
-- entries in that order.
local immunityDeclining = { 2, 4, 7, 10 }
local decliningAt = 0
for _, disease in pairs(diseaseConfig) do
    decliningAt = decliningAt + 1
    disease.decliningImmunity = immunityDeclining[math.min(decliningAt, #immunityDeclining)]
end

-- On the easy difficulty the diseases strike and spread half as often and the immunity after one
-- lasts half as long again; on the hard one they come half as often again and the immunity
-- lasts three quarters as long.
local diseaseDifficulty = byDifficulty {
    easy = { chance = 0.5, immunity = 1.5 },
    normal = { chance = 1, immunity = 1 },
    hard = { chance = 1.5, immunity = 0.75 },
}
-- A value that is no number stays as it is (the configuration reads it as missing).
for _, disease in pairs(diseaseConfig) do
    if type(disease) == 'table' then
        for _, key in ipairs({ 'diseaseChance', 'infectionChance', 'decliningImmunity' }) do
            local value = tonumber(disease[key])
            if value ~= nil then
                disease[key] = value * diseaseDifficulty.chance
            end
        end
        local immunity = tonumber(disease.immunityTime)
        if immunity ~= nil then
            disease.immunityTime = immunity * diseaseDifficulty.immunity
        end
    end
end

buffsConfig = {
    warm = { interpolate = true, timeout = 60000, happy = 10, moveScale = 1.0, workScale = 1.05 },
    well_fed = { interpolate = false, timeout = 120000, happy = 15, workScale = 1.1 },
    grief = { interpolate = true, timeout = 300000, happy = -20, moveScale = 0.9, workScale = 0.8 },
    festival = { timeout = 180000, happy = 30, moveScale = 1.1 },
    citizen_birth = { interpolate = true, timeout = 300000, happy = 20 },
    -- The harvest blessing ability (scripts/firstperson.lua).
    blessing = { interpolate = true, timeout = 180000, happy = 25, workScale = 1.25 },
}
