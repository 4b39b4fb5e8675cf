-- Disasters by year, the start's discoveries, abilities, professions, music and tool animations.

-- The start info's difficulty: the new game's choice, or a load's saved value; any other
-- value, and a state without the game's bindings, plays as normal.
local function startDifficulty()
    if not getGame then
        return 'normal'
    end
    local difficult = getGame():getGameInfo():getStartGameInfo().difficult
    if difficult == DIFFICULT_EASY then
        return 'easy'
    elseif difficult == DIFFICULT_HARD then
        return 'hard'
    end
    return 'normal'
end

-- The entry of the game's difficulty; the other configuration files take it too.
function byDifficulty(tables)
    return tables[startDifficulty()]
end

-- Entries by game year (the last one for the later years); every difficulty keeps the first
-- year free of disasters.
tornadoConfig = byDifficulty {
    easy = {
        { chance = 0, timeout = 600000 },
        { chance = 2, timeout = 900000 },
        { chance = 5, timeout = 720000 },
    },
    normal = {
        { chance = 0, timeout = 600000 },
        { chance = 5, timeout = 600000 },
        { chance = 10, timeout = 480000 },
    },
    hard = {
        { chance = 0, timeout = 600000 },
        { chance = 10, timeout = 480000 },
        { chance = 15, timeout = 360000 },
    },
}

vikingRaidConfig = byDifficulty {
    easy = {
        { chance = 0, timeout = 900000, minCount = 0, maxCount = 0 },
        { chance = 5, timeout = 1200000, minCount = 1, maxCount = 2 },
        { chance = 10, timeout = 900000, minCount = 2, maxCount = 3 },
    },
    normal = {
        { chance = 0, timeout = 900000, minCount = 0, maxCount = 0 },
        { chance = 10, timeout = 900000, minCount = 2, maxCount = 4 },
        { chance = 20, timeout = 720000, minCount = 3, maxCount = 6 },
    },
    hard = {
        { chance = 0, timeout = 900000, minCount = 0, maxCount = 0 },
        { chance = 15, timeout = 720000, minCount = 3, maxCount = 5 },
        { chance = 30, timeout = 600000, minCount = 4, maxCount = 8 },
    },
}

discoveryConfig = {
    wheat = { type = 'plant' },
    vegetables = { type = 'plant' },
    apple_orchard = { type = 'tree' },
    sheep = { type = 'animal' },
}

-- The list is kept sorted by name: the first-person keys 1 to 6 take the abilities in that
-- order (the harvest blessing and rain are keys 1 and 2, the bow, "shooting", and tree planting
-- keys 3 and 4, as their buttons in cfg/abilitiesButtons.csv). The map functions are in
-- scripts/firstperson.lua. The bow and tree planting prepare by making their first-person tool
-- current, and a shot or a planted tree spends the ability; the blessing and rain have nothing
-- to prepare, so their key spends them at once around the citizen (radius in cells). The
-- timeout is the time to the next use; while one ability cools down the others wait too, so
-- the timeouts stay short.
abilitiesConfig = {
    shooting = { sound = '', prepareScriptName = 'prepareBow', scriptFuncName = 'onBowShot', timeout = 1500,
                 radius = 0 },
    tree_planting = { sound = '', prepareScriptName = 'prepareTreePlanting', scriptFuncName = 'onTreePlanted',
                      timeout = 5000, radius = 0 },
    rain = { sound = 'sounds/ability_rain.ogg', scriptFuncName = 'castRain', timeout = 120000, radius = 40 },
    harvest_blessing = { sound = 'sounds/ability_bless.ogg', scriptFuncName = 'castBlessing', timeout = 180000,
                         radius = 30 },
}

professionQueue = {
    { Profession = 'builder', Queue = 1 },
    { Profession = 'carrier', Queue = 2 },
    { Profession = 'farmer', Queue = 3 },
    { Profession = 'woodcutter', Queue = 4 },
    { Profession = 'miner', Queue = 5 },
    { Profession = 'pasture', Queue = 6 },
    { Profession = 'smith', Queue = 7 },
    { Profession = 'gatherer', Queue = 8 },
    { Profession = 'woodchopper', Queue = 9 },
    { Profession = 'fisher', Queue = 10 },
    { Profession = 'hunter', Queue = 11 },
    { Profession = 'herbalist', Queue = 12 },
    { Profession = 'hospital', Queue = 13 },
}

soundtracksConfig = {
    { soundtrack = 'sounds/music/BKM_atmosphere_01.ogg' },
    { soundtrack = 'sounds/music/BKM_atmosphere_02.ogg' },
    { soundtrack = 'sounds/music/BKM_atmosphere_03.ogg' },
}

toolsConfig = {
    { tool = 'axe', animations = 'chop|chop_tree,walk|walk_axe,idle|idle_axe' },
    { tool = 'pickaxe', animations = 'mine|mine_rock,walk|walk_pick' },
    { tool = 'sickle', animations = 'harvest|harvest_field' },
    { tool = 'hammer', animations = 'build|build_hammer,craft|craft_anvil' },
}
