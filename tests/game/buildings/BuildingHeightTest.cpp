// The height of a building: at least 3, the top of its model's mesh when taller, and the top
// of its output piles above the ground it stands on when they reach higher.
#include "tests/support/BuildingModelTestSupport.h"

#include <engine/scene/ModelPrefab.h>
#include <engine/scene/PrefabManager.h>
#include <engine/scene/TriMesh.h>
#include <game/buildings/ResourceGroup.h>
#include <game/config/ConfigDifficult.h>
#include <game/config/GameConfig.h>
#include <game/config/ResourceConfig.h>

#include <string>

using namespace QNL;
using QNL::modeltest::BuildingModelWorld;

namespace {

class BuildingHeightTest : public BuildingModelWorld {
protected:
    BuildingHeightTest() {
        GameConfig* config = GameConfig::getInstance();
        savedResources = config->resourceCfgs;
        ResourceConfig& wood = resources["firewood"];
        wood.name = "firewood";
        wood.weight = 1;
        wood.prefab = L"models/firewood.prefab";
        config->resourceCfgs = &resources;
        writeModelPrefabs("", "height");
    }

    ~BuildingHeightTest() override { GameConfig::getInstance()->resourceCfgs = savedResources; }

    ResourceCfgs resources;
    ResourceCfgs* savedResources = nullptr;
};

} // namespace

TEST_F(BuildingHeightTest, theModelAndTheOutputPilesRaiseTheFloorOfThree) {
    const BuildingConfig config = modelConfig("ModelHouse", 2, 2, "height");
    const struct {
        const char* what;
        float ground;     // the height the building stands at
        bool shown;       // the built model is placed
        float modelTop;   // the top of the shown model's mesh
        float modelWidth; // its half width
        bool piles;       // an output pile grid, 4 models per pile
        float pilesAbove; // the grid's height above the building's
        uint32_t amount;  // one model per unit
        float expected;
    } cases[] = {
        {"no model", 0.0f, false, 9.0f, 1.0f, false, 0.0f, 0, 3.0f},
        {"a low model", 0.0f, true, 2.0f, 1.0f, false, 0.0f, 0, 3.0f},
        {"a tall model", 0.0f, true, 7.5f, 1.0f, false, 0.0f, 0, 7.5f},
        // Its size (the radius, about 7.2) is no height.
        {"a wide, low model", 0.0f, true, 1.5f, 5.0f, false, 0.0f, 0, 3.0f},
        {"a tall, thin model", 0.0f, true, 6.0f, 0.5f, false, 0.0f, 0, 6.0f},
        // The bounds of the shipped big house: roof and chimney top out at 5, its size is about 4.
        {"the big house", 0.0f, true, 5.0f, 2.25f, false, 0.0f, 0, 5.0f},
        {"low piles on the ground", 0.0f, true, 1.0f, 1.0f, true, 0.0f, 3, 3.0f},
        {"piles on a raised floor", 0.0f, true, 1.0f, 1.0f, true, 4.0f, 2, 5.0f},
        {"piles above a raised building", 10.0f, true, 1.0f, 1.0f, true, 2.5f, 4, 4.5f},
        {"a tall model above its piles", 0.0f, true, 7.5f, 1.0f, true, 4.0f, 2, 7.5f},
        {"an empty grid high up", 0.0f, true, 1.0f, 1.0f, true, 6.0f, 0, 6.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring model = L"models/height/step4.prefab";
        scenePrefabs.setSize(model, 1.0f);
        PrefabManager::getInstance()->getPrefab(model, {})->lods[0].lodMesh->setBounds(
            D3DXVECTOR3(-c.modelWidth, 0.0f, -c.modelWidth),
            D3DXVECTOR3(c.modelWidth, c.modelTop, c.modelWidth));
        runScript("houseHeight = " + std::to_string(c.ground));
        std::shared_ptr<Building> building = place(&config, 20.0f, 20.0f);
        if (c.shown) {
            building->setState(BUILDING_BUILT);
            building->durability = building->getDurabilityMax();
            building->updateModel();
        }
        if (c.piles) {
            building->createResourceArea(D3DXVECTOR3(0.0f, c.pilesAbove, 0.0f), 2, 1, 4, 4, false, 0.0f, 0.0f);
            if (c.amount != 0)
                building->getOutputGroup()->update({{"firewood", c.amount}});
        }
        EXPECT_FLOAT_EQ(building->getBuildingHeight(), c.expected);
    }
}
