// The field, plant-cell and pile tests' world: the live world on an empty main script, the
// plants, resources and field parameters of the configuration replaced by the test's own, and
// the models of the test prefabs told apart by their sizes in the map's scene.
#pragma once

#include "tests/game/world/LiveWorldTestSupport.h"
#include "tests/support/ScenePrefabs.h"

#include <game/buildings/PlantCell.h>
#include <game/config/ConfigDifficult.h>
#include <game/config/PlantConfig.h>
#include <game/config/ResourceConfig.h>

#include <map>
#include <string>
#include <vector>

namespace QNL::cellstest {

using livetest::setGameParam;

class CellsWorldTest : public livetest::LiveWorldTest {
protected:
    CellsWorldTest() : LiveWorldTest("calls = {}\n", 1) {
        GameConfig* config = GameConfig::getInstance();
        savedPlants = config->plantCfgs;
        savedResources = config->resourceCfgs;
        config->plantCfgs = &plants;
        config->resourceCfgs = &resources;
        addResource("firewood", L"models/firewood.prefab");
        addResource("wheat", L"models/wheat.prefab");
        setGameParam("fieldCellSize", 2.0f);
        setGameParam("gardenCellSize", 2.0f);
        setGameParam("fieldSizeMax", 12.0f);
        setGameParam("gardenSizeMax", 8.0f);
        setGameParam("squareMeterMaxWater", 100.0f);
        setGameParam("plantDieTemp", 0.0f);
        setGameParam("scarecrowActionRadius", 1.5f);
        setGameParam("scarecrowGrowBonus", 1.0f);
    }

    // The map's cells and piles use the test's plants and resources: the map goes first.
    ~CellsWorldTest() override {
        releaseWorld();
        GameConfig* config = GameConfig::getInstance();
        config->plantCfgs = savedPlants;
        config->resourceCfgs = savedResources;
    }

    void addResource(const std::string& name, const std::wstring& prefab) {
        ResourceConfig& resource = resources[name];
        resource.name = name;
        resource.weight = 1;
        resource.prefab = prefab;
    }

    // A plant of the given times whose growth stages are the prefabs "<name>/g0", "<name>/g1", ...
    // and whose other models are "<name>/r", "<name>/h" and "<name>/c".
    PlantConfig& addPlant(const std::string& name, int32_t growTime, int32_t ripenTime, uint32_t harvests,
                          uint32_t stages = 2) {
        PlantConfig& plant = plants[name];
        plant.name = name;
        plant.resourceOut = name + "_out";
        plant.growTime = growTime;
        plant.ripenTime = ripenTime;
        plant.harvestCount = harvests;
        plant.resourceCount = 10;
        plant.growthDeceleration = 0.5f;
        plant.anglesCount = 4;
        plant.temperatureMin = 5;
        plant.humidityMin = 0.0f;
        plant.humidityMax = 1.0f;
        std::vector<PlantVisual> growth;
        for (uint32_t i = 0; i < stages; ++i)
            growth.push_back({0.5f, 1.0f, prefab(name + "/g" + std::to_string(i))});
        plant.growPrefabs = {growth};
        plant.ripenPrefab = {{1.0f, 1.0f, prefab(name + "/r")}};
        plant.harvestPrefab = {{1.0f, 1.0f, prefab(name + "/h")}};
        plant.chopPrefab = {{1.0f, 1.0f, prefab(name + "/c")}};
        return plant;
    }

    // Each test prefab gets its own model size, so a brush tells which prefab it shows.
    std::wstring prefab(const std::string& name) {
        const std::wstring wide(name.begin(), name.end());
        auto& sizes = scenePrefabs.sizes;
        if (!sizes.count(wide))
            sizes[wide] = 10.0f + static_cast<float>(sizes.size());
        return wide;
    }

    // The prefab a brush shows; empty for no brush.
    std::string shownPrefab(const BrushHandle& brush) {
        if (!brush.isValid())
            return std::string();
        const float size = brush.getModelSize();
        for (const auto& [name, value] : scenePrefabs.sizes)
            if (value == size)
                return std::string(name.begin(), name.end());
        return "?";
    }

    // Brushes in the map's scene.
    size_t brushCount() {
        return testsupport::brushCount(GameMap::getInstance()->getScene());
    }

    void setTemperature(float degrees) { GameTime::getInstance()->scriptTemperature = degrees; }

    PlantCfgs plants;
    ResourceCfgs resources;
    PlantCfgs* savedPlants = nullptr;
    ResourceCfgs* savedResources = nullptr;
};

} // namespace QNL::cellstest
