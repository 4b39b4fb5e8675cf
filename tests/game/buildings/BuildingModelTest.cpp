// Buildings: the prefab a state shows, the pivots of that prefab, the scene brush, the
// extra brushes and lights of the script, and the per-frame work before drawing.
#include "tests/support/BuildingModelTestSupport.h"
#include "tests/support/LogMessages.h"
#include "tests/support/StopChecks.h"

#include <game/map/GameMap.h>

#include <glm/gtc/matrix_transform.hpp>

#include <boost/random/uniform_int_distribution.hpp>

#include <cmath>
#include <memory>
#include <random>
#include <set>
#include <string>

using namespace QNL;
using QNL::modeltest::BuildingModelWorld;

namespace {

constexpr float modelHalfTurn = 1.5707964f;

const Pivot* modelFindPivot(const Building& building, const std::string& name) {
    for (const std::shared_ptr<Pivot>& pivot : building.pivots)
        if (pivot->name == name)
            return pivot.get();
    return nullptr;
}

void modelExpectNear(const D3DXVECTOR3& v, float x, float y, float z) {
    EXPECT_NEAR(v.x, x, 1e-4f);
    EXPECT_NEAR(v.y, y, 1e-4f);
    EXPECT_NEAR(v.z, z, 1e-4f);
}

D3DXVECTOR3 modelBrushPosition(const BrushHandle& brush) {
    const D3DXMATRIX m = brush.getWorldMatrix();
    return D3DXVECTOR3(m._41, m._42, m._43);
}

class BuildingModelTest : public BuildingModelWorld {};

} // namespace

TEST_F(BuildingModelTest, theStateAndFlagsChooseThePrefab) {
    BuildingConfig config = modelConfig("PlainHouse");
    BuildingConfig road = config;
    road.type = Road;
    BuildingConfig field = config;
    field.type = Planting;
    const std::wstring none;
    const std::wstring step[5] = {L"models/test/step0.prefab", L"models/test/step1.prefab", L"models/test/step2.prefab",
                                  L"models/test/step3.prefab", L"models/test/step4.prefab"};
    // The stage is buildWork / (buildTime / 4 stages after the first) = buildWork / 2.
    const struct {
        const char* what;
        const BuildingConfig* config;
        unsigned int state;
        uint32_t flags;
        uint32_t buildWork;
        bool fullDurability;
        std::wstring expected;
    } cases[] = {
        {"no configuration", nullptr, BUILDING_BUILT, 0, 0, true, none},
        {"road", &road, BUILDING_BUILT, 0, 0, true, none},
        {"planting", &field, BUILDING_BUILT, 0, 0, true, none},
        {"burnt ruin", &config, BUILDING_RUIN, BURNT | RUINED, 0, false, config.burnedPrefab},
        {"ruin", &config, BUILDING_RUIN, RUINED, 0, false, config.destroyPrefab},
        {"upgrading", &config, BUILDING_CONSTRUCTION, UPGRADING, 0, true, step[4]},
        {"reverting", &config, BUILDING_DEMOLITION, REVERTING, 0, true, step[4]},
        {"built", &config, BUILDING_BUILT, 0, 0, true, step[4]},
        {"built and damaged", &config, BUILDING_BUILT, 0, 0, false, config.damagedPrefab},
        {"built and burning", &config, BUILDING_BUILT, BURNING, 0, true, config.damagedPrefab},
        {"construction without materials", &config, BUILDING_CONSTRUCTION, 0, 4, true, none},
        {"construction, stage 0", &config, BUILDING_CONSTRUCTION, COMPLETE, 0, true, step[0]},
        {"construction, stage 2", &config, BUILDING_CONSTRUCTION, COMPLETE, 5, true, step[2]},
        {"construction, stage 9", &config, BUILDING_CONSTRUCTION, COMPLETE, 18, true, step[4]},
        {"demolition, stage 1", &config, BUILDING_DEMOLITION, COMPLETE, 3, true, step[1]},
        {"placed", &config, BUILDING_PLACED, COMPLETE, 3, true, none},
    };
    for (const auto& c : cases) {
        // Only the kind, state, flags and work count: the building is not placed.
        auto building = std::make_shared<Building>(c.config, D3DXVECTOR2(10.0f, 10.0f), 0, 1, 1, 0.0f);
        building->setState(c.state);
        building->flags = c.flags;
        building->buildWork = c.buildWork;
        building->durability = building->getDurabilityMax() - (c.fullDurability ? 0u : 1u);
        EXPECT_EQ(building->getStatePrefabName(), c.expected) << c.what;
    }
}

TEST_F(BuildingModelTest, pivotsAreTurnedMovedAndWalkedOnesSnappedToTheGround) {
    writeModelPrefabs("<pivot name=\"Work_a\" pos=\"0.5 2.5 0\" size=\"1 0 -2\"/>"
                      "<pivot name=\"Smoke_1\" pos=\"1 2 0\" dir=\"1 0 0\"/>"
                      "<pivot name=\"Door\" pos=\"0 1\"/>",
                      "pivots");
    const BuildingConfig config = modelConfig("ModelHouse", 2, 2, "pivots");
    runScript("houseHeight = 1.5");
    std::shared_ptr<Building> building = placeBuilt(&config, 20.0f, 20.0f, modelHalfTurn);
    building->updatePivots();
    EXPECT_EQ(calls("ModelHouse:onPivotsGeneration"), 1);
    ASSERT_EQ(building->pivots.size(), 3u);
    // A quarter turn takes (x, z) to (z, -x).
    const Pivot* work = modelFindPivot(*building, "Work_a");
    ASSERT_NE(work, nullptr);
    modelExpectNear(work->position, 20.0f, 0.0f, 19.5f);
    modelExpectNear(work->size, 2.0f, 0.0f, 1.0f);
    const Pivot* smoke = modelFindPivot(*building, "Smoke_1");
    ASSERT_NE(smoke, nullptr);
    modelExpectNear(smoke->position, 20.0f, 3.5f, 19.0f);
    modelExpectNear(smoke->direction, 0.0f, 0.0f, -1.0f);
    const Pivot* door = modelFindPivot(*building, "Door");
    ASSERT_NE(door, nullptr);
    modelExpectNear(door->position, 21.0f, 0.0f, 20.0f);

    // No passable ground within reach: the walked pivots are left out, the others stay.
    // (The map's navigation-change handler rebuilds the pivots of the buildings there too.)
    testsupport::setNavigationRect(17, 17, 23, 23, false);
    const int before = calls("ModelHouse:onPivotsGeneration");
    building->updatePivots();
    EXPECT_EQ(modelFindPivot(*building, "Work_a"), nullptr);
    EXPECT_EQ(modelFindPivot(*building, "Door"), nullptr);
    EXPECT_NE(modelFindPivot(*building, "Smoke_1"), nullptr);
    EXPECT_EQ(calls("ModelHouse:onPivotsGeneration"), before + 1);
}

// The script's view of a pivot of the list writes the building's own pivot, also once the
// building is gone and the script still holds it; a copy belongs to nobody.
TEST_F(BuildingModelTest, aScriptsAssignmentsReachTheListsPivotAndOutliveTheBuilding) {
    writeModelPrefabs("<pivot name=\"Work_a\" pos=\"0.5 2.5 0\"/>", "pivots");
    const BuildingConfig config = modelConfig("ModelHouse", 2, 2, "pivots");
    std::shared_ptr<Building> building = placeBuilt(&config, 20.0f, 20.0f, 0.0f);
    building->updatePivots();
    ASSERT_EQ(building->sharePivots("Work_").size(), 1u);
    const std::shared_ptr<Pivot> held = building->sharePivots("Work_")[0];
    held->setScriptPos(D3DXVECTOR3(3.0f, 0.0f, 4.0f));
    held->setScriptName("Work_b");
    held->setScriptCorrection(false);
    const Pivot listed = building->getPivot("Work_b");
    ASSERT_TRUE(listed.isValid());
    modelExpectNear(listed.position, 3.0f, 0.0f, 4.0f);
    EXPECT_FALSE(listed.planarPosition);
    Pivot copy = listed;
    copy.setScriptName("Work_c");
    EXPECT_TRUE(building->getPivot("Work_b").isValid());

    GameMap::getInstance()->removeBuilding(building.get());
    building.reset();
    held->setScriptSize(D3DXVECTOR3(1.0f, 2.0f, 3.0f));
    held->setScriptName("Work_d");
    EXPECT_EQ(held->scriptName(), "Work_d");
    modelExpectNear(held->scriptPos3D(), 3.0f, 0.0f, 4.0f);
    modelExpectNear(held->size, 1.0f, 2.0f, 3.0f);
}

TEST_F(BuildingModelTest, aStateWithoutPrefabHasNoBrushNoPivotsButTellsTheScript) {
    writeModelPrefabs("<pivot name=\"Smoke_1\" pos=\"1 2 0\"/>", "smoke");
    const BuildingConfig config = modelConfig("ModelHouse", 2, 2, "smoke");
    std::shared_ptr<Building> building = placeBuilt(&config, 20.0f, 20.0f);
    building->updateModel();
    EXPECT_TRUE(building->sceneHandle.isValid());
    EXPECT_EQ(building->pivots.size(), 1u);
    EXPECT_EQ(calls("ModelHouse:onPrefabChange"), 1);
    const BrushHandle first = building->sceneHandle;
    modelExpectNear(modelBrushPosition(first), 20.0f, 0.0f, 20.0f);

    // Back to construction without the materials: nothing to show.
    building->setState(BUILDING_CONSTRUCTION);
    building->updateModel();
    EXPECT_FALSE(building->sceneHandle.isValid());
    EXPECT_TRUE(building->pivots.empty());
    EXPECT_EQ(calls("ModelHouse:onPivotsGeneration"), 2);
    EXPECT_EQ(calls("ModelHouse:onPrefabChange"), 2);
}

TEST_F(BuildingModelTest, refreshPrefabFollowsTheStateAndTheDirtyGeometry) {
    writeModelPrefabs("", "plain");
    const BuildingConfig config = modelConfig("PlainHouse", 2, 2, "plain");
    std::shared_ptr<Building> building = placeBuilt(&config, 20.0f, 20.0f);
    building->refreshPrefab();
    EXPECT_EQ(building->prefabName, L"models/plain/step4.prefab");
    EXPECT_EQ(building->modelName, L"models/test/house.col");
    building->setState(BUILDING_CONSTRUCTION);
    building->refreshPrefab();
    EXPECT_TRUE(building->prefabName.empty());
    EXPECT_TRUE(building->modelName.empty());
    building->cleanupBrushes();
    EXPECT_TRUE(building->geometryDirty);
    building->refreshPrefab();
    EXPECT_FALSE(building->geometryDirty);
}

TEST_F(BuildingModelTest, extraBrushesFollowTheBuildingWhenEitherMoved) {
    const BuildingConfig config = modelConfig("ModelHouse");
    runScript("houseHeight = 2");
    std::shared_ptr<Building> building = placeBuilt(&config, 30.0f, 10.0f);
    const uint32_t first = building->loadPrefab("models/test/lamp.prefab");
    const uint32_t second = building->addBrush("models/test/lamp.prefab");
    EXPECT_NE(first, second);
    // Keys come from the object-id counter: no object made later takes them.
    EXPECT_GT(newObjectUID(), second);
    building->setBrushTransform(first, glm::translate(glm::mat4(1.0f), glm::vec3(1.0f, 0.0f, 0.0f)));
    building->preRender();
    EXPECT_FALSE(building->matrixDirty);
    modelExpectNear(modelBrushPosition(building->brushes[0]), 31.0f, 2.0f, 10.0f);
    modelExpectNear(modelBrushPosition(building->brushes[1]), 30.0f, 2.0f, 10.0f);

    // Only the brush whose transform changed moves while the building stays.
    building->brushes[0].setTransform(D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1));
    building->setBrushTransform(second, glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.0f, 3.0f)));
    building->preRender();
    modelExpectNear(modelBrushPosition(building->brushes[0]), 0.0f, 0.0f, 0.0f);
    modelExpectNear(modelBrushPosition(building->brushes[1]), 30.0f, 2.0f, 13.0f);

    // A new height moves every brush.
    runScript("houseHeight = 5");
    building->onTransform();
    building->preRender();
    modelExpectNear(modelBrushPosition(building->brushes[0]), 31.0f, 5.0f, 10.0f);
    modelExpectNear(modelBrushPosition(building->brushes[1]), 30.0f, 5.0f, 13.0f);
}

TEST_F(BuildingModelTest, aScriptHeightThatIsNoPlaceOnTheMapIsLoggedAndTheBuildingStandsAtZero) {
    openLogFile();
    const BuildingConfig config = modelConfig("ModelHouse");
    const auto refusals = [] {
        size_t count = 0;
        for (const std::string& line : testsupport::logMessages())
            count += line.find("from onHeightCalculation for building [TestHouse]") != std::string::npos &&
                     line.find("is not a height on the map: it stands at 0") != std::string::npos;
        return count;
    };
    const struct {
        const char* height;
        float expected;
        bool refused;
    } cases[] = {
        {"2.5", 2.5f, false},
        {"-1048576", -1048576.0f, false},
        {"0/0", 0.0f, true},
        {"math.huge", 0.0f, true},
        {"-math.huge", 0.0f, true},
        {"1e300", 0.0f, true},
        {"-2e6", 0.0f, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        runScript(std::string("houseHeight = ") + c.height);
        std::shared_ptr<Building> building = placeBuilt(&config, 30.0f, 10.0f);
        const size_t before = refusals();
        EXPECT_EQ(building->getPos3D().y, c.expected);
        EXPECT_EQ(building->getBuildingCenter().y, c.expected);
        EXPECT_EQ(refusals(), before + (c.refused ? 1u : 0u));
        GameMap::getInstance()->removeBuilding(building.get());
    }
}

TEST_F(BuildingModelTest, removingBrushesTakesTheirCollisionsAlong) {
    const BuildingConfig config = modelConfig("PlainHouse");
    std::shared_ptr<Building> building = placeBuilt(&config, 30.0f, 10.0f);
    const uint32_t a = building->loadPrefab("models/test/lamp.prefab");
    const uint32_t b = building->loadPrefab("models/test/fence.prefab");
    building->additionCollisions.push_back({static_cast<int32_t>(a), L"models/test/lamp.prefab"});
    building->removeBrush(a + b + 1000);
    EXPECT_EQ(building->brushes.size(), 2u);
    EXPECT_FALSE(building->geometryDirty);
    building->removeBrush(a);
    ASSERT_EQ(building->brushes.size(), 1u);
    EXPECT_EQ(building->brushes[0].key, b);
    EXPECT_TRUE(building->additionCollisions.empty());
    EXPECT_TRUE(building->geometryDirty);
    building->geometryDirty = false;
    building->cleanupBrushes();
    EXPECT_TRUE(building->brushes.empty());
    EXPECT_TRUE(building->geometryDirty);
}

TEST_F(BuildingModelTest, lightsArePlacedByTheBuildingAndLeaveTheMapWithIt) {
    const BuildingConfig config = modelConfig("PlainHouse");
    GameMap* map = GameMap::getInstance();
    uint32_t kept = 0;
    {
        std::shared_ptr<Building> building = placeBuilt(&config, 30.0f, 10.0f, modelHalfTurn);
        const uint32_t id = building->addLight(D3DXVECTOR3(1.0f, 2.0f, 0.0f), 1, D3DXVECTOR3(1.0f, 0.5f, 0.0f), 7);
        std::shared_ptr<LightObject> light = map->findLight(id);
        ASSERT_TRUE(light);
        modelExpectNear(light->position, 30.0f, 2.0f, 9.0f);
        // The script's numbers: the radius, then the stored parameter; the vector is the colour.
        EXPECT_EQ(light->radius, 1.0f);
        EXPECT_EQ(light->parameter, 7);
        EXPECT_EQ(light->colour.y, 0.5f);
        building->setLightTransform(id, glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 3.0f, 2.0f)));
        modelExpectNear(light->position, 32.0f, 3.0f, 10.0f);
        building->setLightTransform(id + 1000, glm::mat4(1.0f));
        building->removeLight(id + 1000);
        EXPECT_TRUE(map->findLight(id));
        building->removeLight(id);
        EXPECT_FALSE(map->findLight(id));
        kept = building->addLight(D3DXVECTOR3(0.0f, 0.0f, 0.0f), 0, D3DXVECTOR3(0.0f, 0.0f, 0.0f), 0);
        EXPECT_TRUE(map->findLight(kept));
        map->removeBuilding(building.get());
    }
    EXPECT_FALSE(map->findLight(kept));
}

TEST_F(BuildingModelTest, preRenderHandsTheGatheredTimeToTheAnimationOnce) {
    const BuildingConfig model = modelConfig("ModelHouse");
    const BuildingConfig plain = modelConfig("PlainHouse");
    std::shared_ptr<Building> animated = placeBuilt(&model, 10.0f, 10.0f);
    std::shared_ptr<Building> still = placeBuilt(&plain, 20.0f, 10.0f);
    for (Building* building : {animated.get(), still.get()}) {
        building->animationTime = 120;
        building->preRender();
        EXPECT_EQ(building->animationTime, 0);
        EXPECT_FALSE(building->matrixDirty);
    }
    EXPECT_EQ(calls("ModelHouse:onAnimation"), 1);
    EXPECT_EQ(scriptNumber("lastAnimation"), 120.0);
}

TEST_F(BuildingModelTest, randomNumbersRepeatOnTheSameCells) {
    const BuildingConfig config = modelConfig("PlainHouse");
    std::shared_ptr<Building> a = place(&config, 12.0f, 14.0f);
    std::shared_ptr<Building> b = place(&config, 12.0f, 14.0f);
    a->randReset();
    b->randReset();
    for (int i = 0; i < 5; ++i) {
        const int32_t value = a->rand(0, 1000);
        EXPECT_EQ(value, b->rand(0, 1000));
        EXPECT_GE(value, 0);
        EXPECT_LE(value, 1000);
    }
    EXPECT_EQ(a->rand(5, 5), 5);
    EXPECT_EQ(a->rand(7, 3), 7);
    // The draws are boost's uniform integers over the generator seeded by the cells, also in
    // the rare draws where another algorithm's rounding or rejection would part from them.
    std::mt19937 fresh(static_cast<uint32_t>(a->area.y0) * 1000u + static_cast<uint32_t>(a->area.x0));
    a->randReset();
    int differing = 0;
    for (int i = 0; i < 50000; ++i)
        differing += a->rand(0, 1000) != boost::random::uniform_int_distribution<int32_t>(0, 1000)(fresh);
    EXPECT_EQ(differing, 0);
}

TEST_F(BuildingModelTest, theBoxAndTheFoundationFollowTheTurn) {
    BuildingConfig config = modelConfig("PlainHouse", 4, 6);
    std::shared_ptr<Building> building = placeBuilt(&config, 20.0f, 30.0f, modelHalfTurn);
    const OBB box = building->getOBB();
    const float h = building->getBuildingHeight();
    modelExpectNear(box.halfSize, 2.0f, h / 2.0f, 3.0f);
    modelExpectNear(box.axisX, 0.0f, 0.0f, -1.0f);
    modelExpectNear(box.axisY, 0.0f, 1.0f, 0.0f);
    modelExpectNear(box.axisZ, 1.0f, 0.0f, 0.0f);
    modelExpectNear(box.centre, 20.0f, h / 2.0f, 30.0f);
    // The map's pick: a drop along the turned length inside the box, one beside it.
    EXPECT_TRUE(box.intersectsSegment(D3DXVECTOR3(22.5f, h + 5.0f, 30.0f), D3DXVECTOR3(22.5f, -1.0f, 30.0f)));
    EXPECT_FALSE(box.intersectsSegment(D3DXVECTOR3(23.5f, h + 5.0f, 30.0f), D3DXVECTOR3(23.5f, -1.0f, 30.0f)));

    // Without a foundation three quarters of the footprint, truncated: 3 x 4.
    const BuildingArea plain = building->getFoundationArea();
    const BuildingArea plainExpected = BuildingArea::oriented(D3DXVECTOR2(20.0f, 30.0f), 3.0f, 4.0f, modelHalfTurn);
    EXPECT_EQ(plain.x0, plainExpected.x0);
    EXPECT_EQ(plain.y1, plainExpected.y1);
    // A 2 x 2 foundation at offset (1, 0): its centre (1 + 1 - 2, 0 + 1 - 3) = (0, -2) turned.
    config.foundationWidth = 2;
    config.foundationLength = 2;
    config.foundationOffsetX = 1;
    const BuildingArea foundation = building->getFoundationArea();
    const BuildingArea expected = BuildingArea::oriented(D3DXVECTOR2(18.0f, 30.0f), 2.0f, 2.0f, modelHalfTurn);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(foundation.corners[i].x, expected.corners[i].x, 1e-4f);
        EXPECT_NEAR(foundation.corners[i].y, expected.corners[i].y, 1e-4f);
    }
}

TEST_F(BuildingModelTest, theScriptsReachTheModelOperations) {
    writeModelPrefabs("<pivot name=\"Smoke_1\" pos=\"1 2 0\"/>", "smoke");
    const BuildingConfig config = modelConfig("PlainHouse", 2, 2, "smoke");
    std::shared_ptr<Building> building = placeBuilt(&config, 20.0f, 20.0f);
    lua_State* L = GameLuaMachine::getInstance()->getMainState();
    {
        LuaMutexGuard lock(L);
        luaPush(L, static_cast<const ILuaClass*>(building.get()));
        lua_setglobal(L, "house");
    }
    runScript("house:updateModel() "
              "key = house:loadPrefab('models/test/lamp.prefab') "
              "house:setBrushTransform(key, ProxyMatrix:translation(0, 1, 0):getMatrix()) "
              "house:randReset() roll = house:rand(3, 3) "
              "box = house:getOBB() "
              "light = house:addLight(D3DXVECTOR3(0, 1, 0), 2, D3DXVECTOR3(1, 1, 1), 4)");
    EXPECT_TRUE(building->sceneHandle.isValid());
    ASSERT_EQ(building->brushes.size(), 1u);
    EXPECT_EQ(scriptNumber("key"), static_cast<double>(building->brushes[0].key));
    EXPECT_EQ(scriptNumber("roll"), 3.0);
    // The box is a value scripts hold and hand back, without fields of its own.
    EXPECT_EQ(scriptNumber("tolua.type(box) == 'OBB' and 1 or 0"), 1.0);
    EXPECT_EQ(building->getOBB().halfSize.x, 1.0f);
    EXPECT_TRUE(GameMap::getInstance()->findLight(static_cast<uint32_t>(scriptNumber("light"))));
}

TEST_F(BuildingModelTest, aPrefabThatCannotBePlacedIsLoggedAndAddsNoBrush) {
    openLogFile();
    const BuildingConfig config = modelConfig("PlainHouse");
    std::shared_ptr<Building> building = placeBuilt(&config, 20.0f, 20.0f);
    EXPECT_EQ(building->loadPrefab(""), 0u);
    EXPECT_TRUE(building->brushes.empty());
    EXPECT_TRUE(testsupport::logHas("ERROR! Can't load prefab [] in building"));
}
