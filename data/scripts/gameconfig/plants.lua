-- Field crops and trees grown in planted cells.
plantsConfig = {
    wheat = { visibleName = '@res_wheat@', harvestCount = 1, resourceCount = 4, growTime = 600000, ripenTime = 120000,
              humidityMin = 30, humidityMax = 80, waterAbsorption = 2, growthDeceleration = 0.5, anglesCount = 4,
              temperatureMin = 5, field = true, resourceOut = 'wheat', growInfo = '@plant_grow_wheat@',
              growPrefabs = 'models/plants/wheat_a.prefab 0.2 0.6,models/plants/wheat_b.prefab 0.6 1.0|models/plants/rye_a.prefab 0.2 0.6,models/plants/rye_b.prefab 0.6 1.0',
              ripenPrefab = 'models/plants/wheat_r.prefab 1.0|models/plants/rye_r.prefab 1.0',
              harvestPrefab = 'models/plants/wheat_h.prefab 1.0|models/plants/rye_h.prefab 1.0',
              chopPrefab = 'models/plants/wheat_c.prefab 1.0|models/plants/rye_c.prefab 1.0' },
    -- A dry or soaked soil halves the growth; farmers tending the crop make up for it.
    vegetables = { visibleName = '@res_vegetables@', harvestCount = 1, resourceCount = 3, growTime = 450000, ripenTime = 90000,
                   humidityMin = 40, humidityMax = 100, waterAbsorption = 3, growthDeceleration = 0.5, anglesCount = 8,
                   temperatureMin = 8, field = true,
                   resourceOut = 'vegetables', growPrefabs = 'models/plants/cabbage_a.prefab 0.3 1.0',
                   ripenPrefab = 'models/plants/cabbage_r.prefab 1.0', harvestPrefab = 'models/plants/cabbage_h.prefab 1.0',
                   chopPrefab = 'models/plants/cabbage_c.prefab 1.0' },
    apple_orchard = { visibleName = '@res_apples@', harvestCount = 5, resourceCount = 6, growTime = 1800000, ripenTime = 300000,
                      humidityMin = 20, humidityMax = 90, anglesCount = 4, temperatureMin = 0, field = false,
                      resourceOut = 'apples', autumnColor = true, growPrefabs = 'models/trees/apple_young.prefab 0.2 1.0',
                      ripenPrefab = 'models/trees/apple_ripe.prefab 1.0', harvestPrefab = 'models/trees/apple.prefab 1.0',
                      chopPrefab = 'models/trees/apple_stump.prefab 1.0' },
}
