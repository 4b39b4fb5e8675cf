-- Resource sources on the map and how a new map scatters them.
resSourcesConfig = {
    pine = { prefabs = 'models/trees/pine_small.prefab 0.3 0.6,models/trees/pine.prefab 0.6 1.0', class = 'logs', resourceOut = 'logs',
             resourceCount = 20, radius = 1.5, collisionRadius = 0.5, growTime = 1200000, destroyAnimation = 'fall side',
             soundMine = 'sounds/axe.ogg', soundDestroy = 'sounds/tree_fall.ogg', minTemperature = -40, coldDieChance = 5, autumnColor = false },
    birch = { prefabs = 'models/trees/birch_small.prefab 0.3 0.6,models/trees/birch.prefab 0.6 1.0', class = 'logs', resourceOut = 'logs',
              resourceCount = 15, radius = 1.2, collisionRadius = 0.4, growTime = 900000, destroyAnimation = 'fall side',
              soundMine = 'sounds/axe.ogg', autumnColor = true, minTemperature = -35, coldDieChance = 5 },
    apple_tree = { prefabs = 'models/trees/apple.prefab', class = 'logs', resourceOut = 'logs', resourceCount = 8,
                   additionalResourceOut = 'apples', additionalResourceCount = 10, radius = 1.2, collisionRadius = 0.4,
                   autumnColor = true },
    stone_rock = { prefabs = 'models/rocks/rock_a.prefab', class = 'stone', resourceOut = 'stone', resourceCount = 60, radius = 2.0,
                   collisionRadius = 1.5, destroyAnimation = 'fall down', soundMine = 'sounds/pick.ogg' },
    -- The quarry's miners break every rock of the class "stone": the stone, the iron ore and the
    -- coal seams, whichever stands nearest.
    iron_deposit = { prefabs = 'models/rocks/ore.prefab', class = 'stone', resourceOut = 'iron_ore', resourceCount = 80, radius = 2.5,
                     collisionRadius = 1.5, soundMine = 'sounds/pick.ogg' },
    coal_seam = { prefabs = 'models/rocks/coal.prefab', class = 'stone', resourceOut = 'coal', resourceCount = 60, radius = 2.0,
                  collisionRadius = 1.5, soundMine = 'sounds/pick.ogg' },
    clay_pit = { prefabs = 'models/rocks/clay.prefab', class = 'clay', resourceOut = 'clay', resourceCount = 50, radius = 2.0 },
    berry_bush = { prefabs = 'models/plants/berry_bush.prefab 0.5 1.0', class = 'plants', resourceOut = 'berries', resourceCount = 5,
                   radius = 0.6, growTime = 300000, destroy = true },
    herb_patch = { prefabs = 'models/plants/herbs.prefab 0.5 1.0', class = 'herbs', resourceOut = 'herbs', resourceCount = 3, radius = 0.4,
                   growTime = 300000, destroy = true },
    grass = { prefabs = 'models/plants/grass.prefab', class = 'hay', resourceOut = 'hay', resourceCount = 4, radius = 0.5, destroy = true },
}

resGenConfig = {
    pine = { percent = 1.2, hMin = 2, hMax = 60, tiltMax = 35 },
    birch = { percent = 0.8, hMin = 2, hMax = 40, tiltMax = 30 },
    apple_tree = { percent = 0.05, hMin = 2, hMax = 25, tiltMax = 15 },
    stone_rock = { percent = 0.15, hMin = 5, tiltMin = 5, maskByStone = true },
    iron_deposit = { percent = 0.05, hMin = 10, maskByOre = true },
    -- Coal lies in the hills, as the iron ore does, where the rock comes to light on the steep.
    coal_seam = { percent = 0.05, hMin = 10, tiltMin = 10, maskByStone = true },
    clay_pit = { percent = 0.05, hMin = 1, hMax = 10, tiltMax = 10 },
    berry_bush = { percent = 0.4, hMin = 2, hMax = 30, tiltMax = 25 },
    herb_patch = { percent = 0.3, hMin = 2, hMax = 30, tiltMax = 25 },
    grass = { percent = 1.0, hMin = 1, hMax = 20, tiltMax = 20 },
}
