-- Building kinds: one global table per kind with its "config".
local buildingTypes = {
    Default = 0, Work = 1, Apiary = 2, Pasture = 3, Planting = 4, Stable = 5, Harbor = 6, HarborShip = 7,
    HarborExpedition = 8, House = 9, Storage = 10, Cemetery = 11, Road = 12, Bridge = 13, Decorate = 14,
    Scarecrow = 15, Terra = 16, FixedPasture = 17, Pavement = 18,
}

-- The number of a building type text; the empty text is the default type.
function getBuildingTypeFromString(text)
    if text == nil or text == '' then
        return buildingTypes.Default
    end
    return buildingTypes[text]
end

-- Sets the "config" of the kind's table: the kind's script class when it has one of its own,
-- otherwise a plain table.
-- A kind named like a script constant whose script class has another name (Pavement) keeps
-- its table in buildingConfigTables, and the constant stays.
buildingConfigTables = buildingConfigTables or {}
local function building(name, config)
    local holder = rawget(_G, name)
    if holder ~= nil and type(holder) ~= 'table' and config.luaClass ~= nil and config.luaClass ~= name then
        holder = buildingConfigTables[name] or {}
        buildingConfigTables[name] = holder
    elseif type(holder) ~= 'table' then
        holder = {}
        rawset(_G, name, holder)
    end
    -- A damaged or burning building keeps its finished model (and the work places on it)
    -- where the kind has no model of its own for the damage.
    if config.damagedPrefab == nil and config.prefabSteps ~= nil and #config.prefabSteps > 0 then
        config.damagedPrefab = config.prefabSteps[#config.prefabSteps]
    end
    holder.config = config
end

local buildingNames = { 'House', 'Big_house', 'Barn', 'Granary', 'Woodcutter', 'Quarry', 'Gatherer', 'Herbalist', 'Fisher', 'Hunter', 'Field',
                        'Pasture', 'Smithy', 'Woodshed', 'Hospital', 'Well', 'Road', 'Stone_road', 'Harbor', 'Traveler', 'TravelerShip', 'Pavement' }

function getBuildingNames()
    return buildingNames
end

-- A house's inhabitants are its workers: "maxWorker" is its beds, "capacity" its store.
building('House', {
    allowAngle = 10, visibleName = '@bld_House@', description = '@bld_House_desc@', widthCells = 3, lengthCells = 3, foundationWidth = 3,
    foundationLength = 3, happiness = 5, buildTime = 60000, durability = 400, price = { logs = 20, stone = 5 },
    type = 'House', capacity = 5, maxWorker = 5, luaClass = 'House', maxBuilder = 3, upgrade = 'Big_house', fireChance = 0.5,
    fireCheckTimer = 60000, fireSpreadTimer = 20000, fireChanceBySpread = 10, fireRadius = 8, extinguishCount = 5,
    autoWarmIncrease = 2, icon = 'icon_house', iconBig = 'icon_house_big', doorPosition = '1.5 0', conceivingBaby = 10,
    prefabSteps = { 'models/buildings/house_1.prefab', 'models/buildings/house_2.prefab', 'models/buildings/house.prefab' },
    destroyPrefab = 'models/buildings/house_ruin.prefab', burnedPrefab = 'models/buildings/house_burned.prefab',
    cellsParams = '4|N',
})

building('Big_house', {
    allowAngle = 10, visibleName = '@bld_Big_house@', description = '@bld_Big_house_desc@',
    widthCells = 3, lengthCells = 3, happiness = 8, buildTime = 90000, durability = 600,
    price = { logs = 10, stone = 10 }, type = 'House', capacity = 8, maxWorker = 8, luaClass = 'House', maxBuilder = 4,
    icon = 'icon_house', doorPosition = '1.5 0', conceivingBaby = 12, prefabSteps = { 'models/buildings/big_house.prefab' },
})

building('Barn', {
    allowAngle = 10, visibleName = '@bld_Barn@', description = '@bld_Barn_desc@',
    widthCells = 4, lengthCells = 3, buildTime = 50000, durability = 500, housesBarn = true,
    price = { logs = 25 }, type = 'Storage', storageClass = 'RESOURCE', capacity = 500, luaClass = 'Barn',
    maxBuilder = 3, maxWorker = 2, profession = 'carrier', icon = 'icon_storage', actionRadius = 30,
    radiusColor = '40A0FF80', prefabSteps = { 'models/buildings/barn.prefab' },
})

-- The food store: the houses fetch their food here, and food is stored nowhere else.
building('Granary', {
    allowAngle = 10, visibleName = '@bld_Granary@', description = '@bld_Granary_desc@',
    widthCells = 4, lengthCells = 3, buildTime = 50000, durability = 500,
    housesBarn = true, price = { logs = 25 }, type = 'Storage', storageClass = 'FOOD', capacity = 800, luaClass = 'Barn',
    maxBuilder = 3, icon = 'icon_granary', actionRadius = 30, radiusColor = '40A0FF80',
    prefabSteps = { 'models/buildings/barn.prefab' },
})

building('Woodcutter', {
    allowAngle = 10, visibleName = '@bld_Woodcutter@', description = '@bld_Woodcutter_desc@',
    widthCells = 2, lengthCells = 2, buildTime = 40000, durability = 300,
    price = { logs = 10, stone = 2 }, type = 'Work', luaClass = 'Woodcutter', maxBuilder = 2, maxWorker = 3,
    profession = 'woodcutter', actionRadius = 25, radiusColor = '20FF2080', icon = 'icon_woodcutter',
    prefabSteps = { 'models/buildings/woodcutter.prefab' },
})

building('Quarry', {
    allowAngle = 10, visibleName = '@bld_Quarry@', description = '@bld_Quarry_desc@',
    widthCells = 3, lengthCells = 2, buildTime = 45000, durability = 350,
    price = { logs = 15 }, type = 'Work', luaClass = 'Quarry', maxBuilder = 2, maxWorker = 4, profession = 'miner',
    extractDepositType = 'STONE', icon = 'icon_quarry', modelCenter = '1.5 1', prefabSteps = { 'models/buildings/quarry.prefab' },
})

-- The gatherers keep a berry patch around their hut and bring the berries to a granary.
building('Gatherer', {
    allowAngle = 10, visibleName = '@bld_Gatherer@', description = '@bld_Gatherer_desc@',
    widthCells = 2, lengthCells = 2, buildTime = 30000, durability = 250,
    price = { logs = 10 }, type = 'Work', luaClass = 'Gatherer', maxBuilder = 2, maxWorker = 3,
    profession = 'gatherer', actionRadius = 20, radiusColor = 'FF406080', icon = 'icon_gatherer',
    prefabSteps = { 'models/buildings/gatherer.prefab' },
})

-- The herbalists keep a herb garden around their hut and bring the herbs, the citizens'
-- medicine, to a barn.
building('Herbalist', {
    allowAngle = 10, visibleName = '@bld_Herbalist@', description = '@bld_Herbalist_desc@',
    widthCells = 2, lengthCells = 2, buildTime = 30000, durability = 250,
    price = { logs = 10 }, type = 'Work', luaClass = 'Herbalist', maxBuilder = 2, maxWorker = 2,
    profession = 'herbalist', actionRadius = 20, radiusColor = '40C06080', icon = 'icon_herbalist',
    prefabSteps = { 'models/buildings/herbalist.prefab' },
})

-- The fisher's hut by the water: its fishers cast from the shore within its reach.
building('Fisher', {
    allowAngle = 10, visibleName = '@bld_Fisher@', description = '@bld_Fisher_desc@', widthCells = 2, lengthCells = 2,
    buildTime = 30000, durability = 250, price = { logs = 10 }, type = 'Work', luaClass = 'Fisher', maxBuilder = 2,
    maxWorker = 2, profession = 'fisher', actionRadius = 20, radiusColor = '4080FF80', icon = 'icon_fisher',
    prefabSteps = { 'models/buildings/fisher.prefab' },
})

-- The hunter's lodge: its hunters shoot the game grazing within its reach.
building('Hunter', {
    allowAngle = 10, visibleName = '@bld_Hunter@', description = '@bld_Hunter_desc@', widthCells = 2, lengthCells = 2,
    buildTime = 30000, durability = 250, price = { logs = 12 }, type = 'Work', luaClass = 'Hunter', maxBuilder = 2,
    maxWorker = 2, profession = 'hunter', actionRadius = 40, radiusColor = 'C0804080', icon = 'icon_hunter',
    prefabSteps = { 'models/buildings/hunter.prefab' },
})

building('Field', {
    allowAngle = 15, visibleName = '@bld_Field@', description = '@bld_Field_desc@',
    buildTime = 10000, durability = 100, damageIgnore = true,
    price = {}, type = 'Planting', luaClass = 'Field', maxWorker = 4, profession = 'farmer', buildCellsOrientation = true,
    icon = 'icon_field', prefabSteps = { 'models/buildings/field_sign.prefab' },
})

-- The pasture's store holds its animals' fodder and water and what they give.
building('Pasture', {
    allowAngle = 15, visibleName = '@bld_Pasture@', description = '@bld_Pasture_desc@',
    buildTime = 20000, durability = 150, capacity = 60,
    price = { logs = 8 }, type = 'Pasture', luaClass = 'Pasture', maxWorker = 2, maxAnimals = 10, profession = 'pasture',
    icon = 'icon_pasture', prefabSteps = { 'models/buildings/pasture_gate.prefab' },
})

building('Smithy', {
    allowAngle = 10, visibleName = '@bld_Smithy@', description = '@bld_Smithy_desc@',
    widthCells = 3, lengthCells = 2, buildTime = 70000, durability = 500,
    price = { logs = 12, stone = 15, iron_ore = 4 }, type = 'Work', luaClass = 'Workshop', maxBuilder = 2, maxWorker = 2,
    profession = 'smith',
    fireChance = 0.5, fireCheckTimer = 60000, extinguishCount = 5, icon = 'icon_smithy', sound = 'smithy', doorPosition = '1 0',
    prefabSteps = { 'models/buildings/smithy.prefab' },
})

-- The woodshed's choppers split logs from the barns into firewood, which the houses burn.
building('Woodshed', {
    allowAngle = 10, visibleName = '@bld_Woodshed@', description = '@bld_Woodshed_desc@', widthCells = 2, lengthCells = 2,
    buildTime = 40000, durability = 300, price = { logs = 12 }, type = 'Work', luaClass = 'Woodshed', maxBuilder = 2,
    maxWorker = 2, profession = 'woodchopper', fireChance = 0.5, fireCheckTimer = 60000, extinguishCount = 5,
    icon = 'icon_woodshed',
    prefabSteps = { 'models/buildings/woodshed.prefab' },
})

-- The hospital: its healers keep herbs from the barns in stock and treat the sick who come to
-- its visitors' places (the heavy diseases heal nowhere else).
building('Hospital', {
    allowAngle = 10, visibleName = '@bld_Hospital@', description = '@bld_Hospital_desc@',
    widthCells = 3, lengthCells = 3, buildTime = 60000, durability = 400,
    price = { logs = 20, stone = 10 }, type = 'Work', luaClass = 'Hospital', maxBuilder = 3, maxWorker = 2,
    maxVisitors = 4, profession = 'hospital', icon = 'icon_hospital',
    prefabSteps = { 'models/buildings/hospital.prefab' },
})

-- The well holds the water that the citizens carry to fires; it fills up again by itself.
building('Well', {
    allowAngle = 10, visibleName = '@bld_Well@', description = '@bld_Well_desc@',
    widthCells = 1, lengthCells = 1, buildTime = 20000, durability = 200,
    price = { stone = 8 }, type = 'Decorate', luaClass = 'Well', maxBuilder = 1, actionRadius = 20, icon = 'icon_well',
    storageClass = 'WATER', capacity = 10, cellsParams = 'W', prefabSteps = { 'models/buildings/well.prefab' },
})

building('Road', {
    visibleName = '@bld_Road@', description = '@bld_Road_desc@',
    widthCells = 1, lengthCells = 1, buildTime = 1000, durability = 1, damageIgnore = true,
    price = {}, type = 'Road', luaClass = 'Road', maxBuilder = 1, canBePlacedAtPavement = true,
    icon = 'BuildMenu/bm_road',
})

building('Stone_road', {
    visibleName = '@bld_Stone_road@', description = '@bld_Stone_road_desc@',
    widthCells = 1, lengthCells = 1, buildTime = 3000, durability = 1, damageIgnore = true,
    price = { stone = 1 }, type = 'Road', luaClass = 'Road', maxBuilder = 1, canBePlacedAtPavement = true,
    icon = 'BuildMenu/bm_stone_road',
})

-- A pavement: a square platform over one 4 x 4 block, its ground shaped to the chosen height.
building('Pavement', {
    visibleName = '@bld_Pavement@', description = '@bld_Pavement_desc@',
    widthCells = 4, lengthCells = 4, buildTime = 4000, durability = 1, damageIgnore = true,
    price = { stone = 4 }, type = 'Pavement', luaClass = 'PavementBuilding', maxBuilder = 2,
    icon = 'BuildMenu/bm_pavement',
})

-- The harbour sends expeditions (work mode "expedition_type": 0 plants, 1 trees, 2 animals);
-- when one ends it is replaced by the travellers' camp, with their ship after a success. The
-- expedition needs no workers, so the harbour takes none.
building('Harbor', {
    allowAngle = 10, visibleName = '@bld_Harbor@', description = '@bld_Harbor_desc@',
    widthCells = 3, lengthCells = 4, buildTime = 80000, durability = 500,
    price = { logs = 35 }, type = 'HarborExpedition', luaClass = 'Harbor', maxBuilder = 3, icon = 'icon_harbor', prefabSteps = { 'models/buildings/harbor.prefab' },
})

building('Traveler', {
    visibleName = '@bld_Traveler@', widthCells = 3, lengthCells = 4, buildTime = 1000, durability = 300,
    price = {}, type = 'Decorate', luaClass = 'Traveler', icon = 'icon_work',
    prefabSteps = { 'models/buildings/traveler.prefab' },
})

building('TravelerShip', {
    visibleName = '@bld_TravelerShip@', widthCells = 3, lengthCells = 4, buildTime = 1000, durability = 300,
    price = {}, type = 'Decorate', luaClass = 'Traveler', icon = 'icon_work',
    prefabSteps = { 'models/buildings/traveler_ship.prefab' },
})
