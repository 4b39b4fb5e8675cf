// The two grids of the map: which kinds each takes (and the warning for the others), the big
// grid's brushes, and the small grid's instances: the nearness test, the focus rule, one
// batch per configuration, the records, the layer masks of the passes and the faults of a
// configuration without a usable prefab.
#include "tests/game/map/ResourceMapTestSupport.h"
#include "tests/support/LogMessages.h"
#include "tests/support/StopChecks.h"

#include <engine/core/MathUtils.h>
#include <engine/scene/Camera.h>
#include <engine/scene/InstanceBatch.h>
#include <engine/scene/PrefabManager.h>
#include <game/map/GameMap.h>
#include <game/terrain/ResourceGrid.h>
#include <game/terrain/ResourceGridInstanced.h>

#include <cmath>
#include <string>
#include <vector>

using namespace QNL;
using namespace QNL::restest;

namespace {

class ResourceGridInstancedTest : public ResourceMapTest {
protected:
    ResourceGridInstanced& small() { return *map().getSmallResourceGridInstanced(); }

    // A small source of the kind at (x, y), added to the small grid.
    ObjectUID putSmall(const std::string& kindName, float x, float y) {
        GameResourceSource source(sources.at(kindName), 0);
        source.setPos(x, y);
        small().addResource(source);
        return source.getUID();
    }

    size_t instanceCount(const std::string& kindName) {
        const auto found = small().batches.find(kindName);
        return found == small().batches.end() ? 0 : found->second.batch->instances.size();
    }
};

TEST_F(ResourceGridInstancedTest, theMapMakesBothGridsFromTheLandscape) {
    map().createLandscape(512, 0, 0);
    EXPECT_EQ(map().bigResourceGrid->getName(), "Trees");
    EXPECT_EQ(map().bigResourceGrid->cellSize, 16u);
    EXPECT_EQ(map().smallResourceGrid->getName(), "SmallRes");
    EXPECT_EQ(map().smallResourceGrid->cellSize, 8u);
    EXPECT_EQ(map().smallResourceGrid->landSize, 512u);
    EXPECT_NE(dynamic_cast<ResourceGrid*>(map().bigResourceGrid.get()), nullptr);
}

TEST_F(ResourceGridInstancedTest, eachGridRefusesTheOtherGridsKindsWithAWarning) {
    for (const char* kindName : {"bush", "herb"}) {
        GameResourceSource source(sources.at(kindName), 0);
        map().bigResourceGrid->addResource(source);
        EXPECT_TRUE(testsupport::logHas(std::string("WARNING! Cant add ") + kindName + " to grid with big resources"));
    }
    for (const char* kindName : {"tree", "rock", "stump"}) {
        GameResourceSource source(sources.at(kindName), 0);
        small().addResource(source);
        EXPECT_TRUE(testsupport::logHas(std::string("WARNING! Cant add ") + kindName + " to grid with small resources"));
    }
    EXPECT_EQ(map().bigResourceGrid->getResourceCount(), 0u);
    EXPECT_EQ(small().getResourceCount(), 0u);
    EXPECT_TRUE(map().bigResourceGrid->getSearchMap().empty());
}

TEST_F(ResourceGridInstancedTest, theBigGridPlacesABrushOnEntryAndRemovesItOnExit) {
    const size_t before = brushCount();
    GameResourceSource source(sources.at("tree"), 0);
    source.setPos(10.0f, 10.0f);
    map().bigResourceGrid->addResource(source);
    // The caller's source got the brush, and its copy in the grid carries the same handle.
    ASSERT_TRUE(source.getBrush().isValid());
    EXPECT_EQ(map().bigResourceGrid->getResourceByUID(source.getUID())->getBrush().id, source.getBrush().id);
    EXPECT_EQ(brushCount(), before + 1);
    ResourceGridBase::UIDList list{source.getUID()};
    map().bigResourceGrid->removeResources(list);
    EXPECT_EQ(brushCount(), before);
}

TEST_F(ResourceGridInstancedTest, aChangeWithinTheVisionRadiusOfTheFocusMarksARebuild) {
    sources["bush"].visionRadius = 10.0f;
    small().focusPoint = D3DXVECTOR3(100.0f, 0.0f, 100.0f);
    const struct {
        float x, y;
        bool marks;
    } cases[] = {{106.0f, 108.0f, true}, {107.0f, 108.0f, false}};
    for (const auto& c : cases) {
        small().needRebuild = false;
        const ObjectUID uid = putSmall("bush", c.x, c.y);
        EXPECT_EQ(small().needRebuild, c.marks) << c.x;
        small().needRebuild = false;
        ResourceGridBase::UIDList list{uid};
        small().removeResources(list);
        EXPECT_EQ(small().needRebuild, c.marks) << c.x;
    }
}

TEST_F(ResourceGridInstancedTest, theFocusMustMoveMoreThanTwoUnitsToRebuild) {
    putSmall("bush", 30.0f, 30.0f);
    const D3DXVECTOR3 from(30.0f, 10.0f, 20.0f), to(30.0f, 0.0f, 40.0f);
    small().updateInstances(from, to);
    EXPECT_FLOAT_EQ(small().focusPoint.y, 5.0f);
    ASSERT_EQ(instanceCount("bush"), 1u);
    const struct {
        float dx;
        bool rebuilds;
    } moves[] = {{2.0f, false}, {2.01f, true}};
    for (const auto& m : moves) {
        small().batches.at("bush").batch->instances.clear();
        const D3DXVECTOR3 shift(m.dx, 0.0f, 0.0f);
        small().updateInstances(from + shift, to + shift);
        EXPECT_EQ(instanceCount("bush"), m.rebuilds ? 1u : 0u) << m.dx;
        small().updateInstances(from, to); // back; rebuilds only after 2.01
        small().needRebuild = true;
        small().updateInstances(from, to);
    }
}

TEST_F(ResourceGridInstancedTest, instancesAreBuiltPerConfigurationWithinItsVisionOfTheFocus) {
    sources["herb"].prefabs[0].prefab = sources["bush"].prefabs[0].prefab; // one prefab, two configs
    sources["herb"].visionRadius = 3.0f;
    putSmall("bush", 30.0f, 30.0f);
    putSmall("bush", 39.0f, 30.0f);
    putSmall("herb", 32.0f, 30.0f);
    putSmall("herb", 34.0f, 30.0f); // beyond the herb's vision
    small().updateInstances(D3DXVECTOR3(30.0f, 50.0f, 30.0f), D3DXVECTOR3(30.0f, 0.0f, 30.0f));
    ASSERT_EQ(small().batches.size(), 2u);
    EXPECT_EQ(instanceCount("bush"), 2u);
    EXPECT_EQ(instanceCount("herb"), 1u);
    EXPECT_EQ(small().batches.at("bush").batch->prefab, small().batches.at("herb").batch->prefab);
    EXPECT_NE(small().batches.at("bush").batch.get(), small().batches.at("herb").batch.get());

    // The record: position with the terrain height, 1, the autumn parameter, the yaw rows.
    const GameResourceSource& herb = small().getResources()[2];
    const InstanceRecord& record = small().batches.at("herb").batch->instances[0];
    EXPECT_EQ(record.translation[0], 32.0f);
    EXPECT_EQ(record.translation[1], herb.getTerrainHeight());
    EXPECT_EQ(record.translation[2], 30.0f);
    EXPECT_EQ(record.one, 1.0f);
    uint16_t expected[4];
    const float autumn[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    floatToHalf4(expected, autumn);
    EXPECT_EQ(std::vector<uint16_t>(record.parameters, record.parameters + 4), std::vector<uint16_t>(expected, expected + 4));
    const float yaw = static_cast<float>(herb.getAngleByte()) * 0.024543693f;
    const float row0[4] = {std::cos(yaw), 0.0f, -std::sin(yaw), 0.0f};
    floatToHalf4(expected, row0);
    EXPECT_EQ(std::vector<uint16_t>(record.rows[0], record.rows[0] + 4), std::vector<uint16_t>(expected, expected + 4));

    // Removing the last herbs leaves the batch, empty after the next rebuild.
    ResourceGridBase::UIDList herbs{small().getResources()[2].getUID(), small().getResources()[3].getUID()};
    small().removeResources(herbs);
    small().updateInstances(D3DXVECTOR3(30.0f, 50.0f, 30.0f), D3DXVECTOR3(30.0f, 0.0f, 30.0f));
    ASSERT_EQ(small().batches.count("herb"), 1u);
    EXPECT_EQ(instanceCount("herb"), 0u);
}

TEST_F(ResourceGridInstancedTest, aPassDrawsOnlyTheBatchesOfItsLayers) {
    scenePrefabs.setSize(L"models/tiny.prefab", 0.25f);
    scenePrefabs.setSize(L"models/large.prefab", 0.5f);
    sources["bush"].prefabs[0].prefab = L"models/tiny.prefab";
    sources["herb"].prefabs[0].prefab = L"models/large.prefab";
    putSmall("bush", 30.0f, 30.0f);
    putSmall("herb", 31.0f, 30.0f);
    small().updateInstances(D3DXVECTOR3(30.0f, 50.0f, 30.0f), D3DXVECTOR3(30.0f, 0.0f, 30.0f));
    EXPECT_EQ(small().batches.at("bush").layerMask, 1u);
    EXPECT_EQ(small().batches.at("herb").layerMask, 3u);

    // Every cull rebuilds the visible list: a marker entry survives only in a batch the pass
    // left alone.
    for (const char* name : {"bush", "herb"})
        small().batches.at(name).batch->visible.push_back({7u, nullptr});
    Camera camera;
    camera.layerMask = 2;
    small().renderInstances(nullptr, camera, D3DXVECTOR3(1.0f, 2.0f, 3.0f));
    for (const auto& entry : small().batches.at("herb").batch->visible)
        EXPECT_NE(entry.level, nullptr);
    ASSERT_EQ(small().batches.at("bush").batch->visible.size(), 1u);
    EXPECT_EQ(small().batches.at("bush").batch->visible[0].instance, 7u);
}

TEST_F(ResourceGridInstancedTest, aConfigurationWithoutAUsablePrefabStopsAtItsFirstBatch) {
    sources["bush"].prefabs[0].prefab = L"";
    sources["herb"].prefabs[0].prefab = L"models/missing.prefab";
    putSmall("bush", 30.0f, 30.0f);
    EXPECT_STOPS_LOGGING(small().updateInstances(D3DXVECTOR3(30.0f, 5.0f, 30.0f), D3DXVECTOR3(30.0f, 0.0f, 30.0f)),
                         "ERROR! Resource bush have null prefab");
    ResourceGridBase::UIDList list{small().getResources()[0].getUID()};
    small().removeResources(list);
    putSmall("herb", 30.0f, 30.0f);
    // Without a file the prefab manager stops (it never answers null).
    EXPECT_STOPS_LOGGING(PrefabManager::getInstance()->setMeshMaker(nullptr);
                         small().updateInstances(D3DXVECTOR3(30.0f, 5.0f, 30.0f), D3DXVECTOR3(30.0f, 0.0f, 30.0f)),
                         "prefab [models/missing.prefab] not found on disk");
}

} // namespace
