// The navigation settings from "cfg/navigation.xml" with their defaults and failure lines,
// the changed-rectangle callback, the buildings' collision geometry and the collision-model
// cache with its file format.
#include "tests/support/LandscapeTestSupport.h"
#include "tests/support/LogMessages.h"
#include "tests/support/StopChecks.h"
#include "tests/support/TestFiles.h"

#include <game/buildings/Building.h>
#include <game/config/BuildingConfig.h>
#include <game/map/GameMap.h>
#include <game/terrain/PathfinderInfo.h>

#include <engine/core/Log.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace QNL;

namespace {

// Every key with its value; the key named in skip is left out.
std::string navigationDocument(const std::string& flag, const std::string& skip = std::string()) {
    const std::pair<const char*, std::string> keys[] = {
        {"obstacleAvoidanceFlag", flag},         {"obstacleStaticUpdateTimer", "750"},
        {"obstacleStaticFindRadius", "6.5"},     {"obstacleStaticMax", "7"},
        {"obstacleDynamicFindRadius", "4.25"},   {"obstacleDynamicMax", "3"},
        {"avoidCloseDynamicObstacle", "0"},      {"avoidCloseStaticObstacle", "1"},
        {"separationDistance", "0.125"},         {"pathRadius", "0.75"},
        {"pathPredictLen", "1.5"},               {"forceMax", "2"},
        {"smoothDirToPathScale", "0.5"},         {"arrivalRadiusMin", "0.25"},
        {"arrivalRadiusMax", "3"},               {"arrivalTimeMin", "0.02"},
        {"arrivalTimeMax", "0.4"},               {"wayPointFinishDistance", "0.35"},
        {"wayEndPointFinishDistance", "0.15"},   {"seekForce", "2.5"},
        {"followPathForce", "0.75"},             {"avoidanceForce", "1.5"},
        {"pathUpdateTimeout", "0.625"},          {"islandSquareMin", "250"}};
    std::string text = "<?xml version=\"1.0\"?>\n<navigation>\n";
    for (const auto& key : keys)
        if (skip != key.first)
            text += std::string("  <") + key.first + ">" + key.second + "</" + key.first + ">\n";
    return text + "</navigation>\n";
}

// The values of the defaults table.
void expectNavigationDefaults(const NavigationSettings& s) {
    EXPECT_TRUE(s.obstacleAvoidanceFlag);
    EXPECT_EQ(s.obstacleStaticUpdateTimer, 500u);
    EXPECT_FLOAT_EQ(s.obstacleStaticFindRadius, 5.0f);
    EXPECT_EQ(s.obstacleStaticMax, 5u);
    EXPECT_FLOAT_EQ(s.obstacleDynamicFindRadius, 5.0f);
    EXPECT_EQ(s.obstacleDynamicMax, 5u);
    EXPECT_TRUE(s.avoidCloseDynamicObstacle);
    EXPECT_FALSE(s.avoidCloseStaticObstacle);
    EXPECT_FLOAT_EQ(s.separationDistance, 0.0f);
    EXPECT_FLOAT_EQ(s.pathRadius, 0.4f);
    EXPECT_FLOAT_EQ(s.pathPredictLen, 0.5f);
    EXPECT_FLOAT_EQ(s.forceMax, 0.5f);
    EXPECT_FLOAT_EQ(s.smoothDirToPathScale, 0.8f);
    EXPECT_FLOAT_EQ(s.arrivalRadiusMin, 0.5f);
    EXPECT_FLOAT_EQ(s.arrivalRadiusMax, 1.0f);
    EXPECT_FLOAT_EQ(s.arrivalTimeMin, 0.01f);
    EXPECT_FLOAT_EQ(s.arrivalTimeMax, 0.2f);
    EXPECT_FLOAT_EQ(s.wayPointFinishDistance, 0.3f);
    EXPECT_FLOAT_EQ(s.wayEndPointFinishDistance, 0.2f);
    EXPECT_FLOAT_EQ(s.seekForce, 1.0f);
    EXPECT_FLOAT_EQ(s.followPathForce, 0.5f);
    EXPECT_FLOAT_EQ(s.avoidanceForce, 1.2f);
    EXPECT_FLOAT_EQ(s.pathUpdateTimeout, 0.5f);
    EXPECT_FLOAT_EQ(s.islandSquareMin, 100.0f);
}

void appendU32(std::string& bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void appendFloat(std::string& bytes, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    appendU32(bytes, bits);
}

// V vertices (i, i + 0.5, -i) and T triangles (t, t + 1, t + 2) with a filler word each.
std::string collisionFile(uint32_t vertices, uint32_t triangles) {
    std::string bytes;
    appendU32(bytes, vertices);
    appendU32(bytes, triangles);
    for (uint32_t i = 0; i < vertices; ++i) {
        appendFloat(bytes, static_cast<float>(i));
        appendFloat(bytes, static_cast<float>(i) + 0.5f);
        appendFloat(bytes, -static_cast<float>(i));
    }
    for (uint32_t t = 0; t < triangles; ++t) {
        appendU32(bytes, t);
        appendU32(bytes, t + 1);
        appendU32(bytes, t + 2);
        appendU32(bytes, 0xDEADBEEF);
    }
    return bytes;
}

class PathfinderInfoTest : public ::testing::Test {
protected:
    PathfinderInfoTest() {
        openLogFile();
        // The tests write cfg/: never through a link into the shipped data.
        if (std::filesystem::is_symlink(std::filesystem::symlink_status("cfg")))
            std::filesystem::remove("cfg");
    }
    ~PathfinderInfoTest() override {
        std::filesystem::remove("cfg/navigation.xml");
        GameMap::destroyInstance();
    }
};

TEST_F(PathfinderInfoTest, withoutTheSettingsFileTheDefaultsStay) {
    std::filesystem::remove("cfg/navigation.xml");
    const PathfinderInfo info;
    EXPECT_TRUE(testsupport::logHas("navigation settings load from file [cfg/navigation.xml, length=0] FAILED!"));
    expectNavigationDefaults(info);
}

TEST_F(PathfinderInfoTest, aDocumentWithoutNavigationOrNotXmlKeepsTheDefaults) {
    testsupport::writeFile("cfg/navigation.xml", "<settings><pathRadius>3</pathRadius></settings>");
    {
        const PathfinderInfo info;
        EXPECT_TRUE(testsupport::logHas("navigation not found in file [cfg/navigation.xml]. Load FAILED!"));
        expectNavigationDefaults(info);
    }
    testsupport::writeFile("cfg/navigation.xml", "<navigation><pathRadius>");
    const PathfinderInfo broken;
    EXPECT_TRUE(testsupport::logHas("navigation settings load from file [cfg/navigation.xml, length=24] FAILED!"));
    expectNavigationDefaults(broken);
}

TEST_F(PathfinderInfoTest, everyKeyIsReadAndOnlyOneMeansTrue) {
    testsupport::writeFile("cfg/navigation.xml", navigationDocument("2"));
    {
        const PathfinderInfo info;
        EXPECT_FALSE(info.obstacleAvoidanceFlag);
        EXPECT_FALSE(info.avoidCloseDynamicObstacle);
        EXPECT_TRUE(info.avoidCloseStaticObstacle);
        EXPECT_EQ(info.obstacleStaticUpdateTimer, 750u);
        EXPECT_FLOAT_EQ(info.obstacleStaticFindRadius, 6.5f);
        EXPECT_EQ(info.obstacleStaticMax, 7u);
        EXPECT_FLOAT_EQ(info.obstacleDynamicFindRadius, 4.25f);
        EXPECT_EQ(info.obstacleDynamicMax, 3u);
        EXPECT_FLOAT_EQ(info.separationDistance, 0.125f);
        EXPECT_FLOAT_EQ(info.pathRadius, 0.75f);
        EXPECT_FLOAT_EQ(info.pathPredictLen, 1.5f);
        EXPECT_FLOAT_EQ(info.forceMax, 2.0f);
        EXPECT_FLOAT_EQ(info.smoothDirToPathScale, 0.5f);
        EXPECT_FLOAT_EQ(info.arrivalRadiusMin, 0.25f);
        EXPECT_FLOAT_EQ(info.arrivalRadiusMax, 3.0f);
        EXPECT_FLOAT_EQ(info.arrivalTimeMin, 0.02f);
        EXPECT_FLOAT_EQ(info.arrivalTimeMax, 0.4f);
        EXPECT_FLOAT_EQ(info.wayPointFinishDistance, 0.35f);
        EXPECT_FLOAT_EQ(info.wayEndPointFinishDistance, 0.15f);
        EXPECT_FLOAT_EQ(info.seekForce, 2.5f);
        EXPECT_FLOAT_EQ(info.followPathForce, 0.75f);
        EXPECT_FLOAT_EQ(info.avoidanceForce, 1.5f);
        EXPECT_FLOAT_EQ(info.pathUpdateTimeout, 0.625f);
        EXPECT_FLOAT_EQ(info.islandSquareMin, 250.0f);
    }
    testsupport::writeFile("cfg/navigation.xml", navigationDocument("1"));
    EXPECT_TRUE(PathfinderInfo().obstacleAvoidanceFlag);
}

TEST_F(PathfinderInfoTest, theShippedSettingsAreTheDefaults) {
    std::filesystem::create_directories("cfg");
    std::filesystem::copy_file(std::filesystem::path(BRK_SOURCE_DIR) / "data/cfg/navigation.xml", "cfg/navigation.xml",
                               std::filesystem::copy_options::overwrite_existing);
    const PathfinderInfo info;
    expectNavigationDefaults(info);
    EXPECT_FALSE(testsupport::logContains("navigation"));
}

TEST_F(PathfinderInfoTest, aMissingOrMalformedValueStopsTheProgram) {
    testsupport::writeFile("cfg/navigation.xml", navigationDocument("1", "pathRadius"));
    EXPECT_STOPS_LOGGING(PathfinderInfo(), "Error! CheckedCastW to float data: []");
    std::string text = navigationDocument("1");
    text.replace(text.find(">7<"), 3, ">-7<");
    testsupport::writeFile("cfg/navigation.xml", text);
    EXPECT_STOPS_LOGGING(PathfinderInfo(), "Error! CheckedCastW to unsigned int data: [-7]");
    text = navigationDocument("1");
    text.replace(text.find(">0.75<"), 6, ">0.7\xff<");
    testsupport::writeFile("cfg/navigation.xml", text);
    EXPECT_STOPS_LOGGING(PathfinderInfo(), "Error! navigation setting [pathRadius] is not UTF-8 text");
    // Numbers that convert but are no finite value.
    for (const char* written : {"nan", "-nan", "inf", "-inf"}) {
        SCOPED_TRACE(written);
        text = navigationDocument("1");
        text.replace(text.find(">0.75<"), 6, std::string(">") + written + "<");
        testsupport::writeFile("cfg/navigation.xml", text);
        EXPECT_STOPS_LOGGING(PathfinderInfo(),
                             "Error! navigation setting [pathRadius] is not a finite number");
    }
}

TEST_F(PathfinderInfoTest, aCollisionModelIsReadOnceAndKept) {
    PathfinderInfo info;
    EXPECT_EQ(info.getCollisionModel(L""), nullptr);
    testsupport::writeFile("models/hut.col", collisionFile(4, 2));
    const int64_t live = CollisionModel::liveCount.load();
    const CollisionModel* model = info.getCollisionModel(L"models/hut.col");
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(CollisionModel::liveCount.load(), live + 1);
    ASSERT_EQ(model->vertices.size(), 4u);
    EXPECT_EQ(model->vertices[3], D3DXVECTOR3(3.0f, 3.5f, -3.0f));
    EXPECT_EQ(model->indices, (std::vector<uint32_t>{0, 1, 2, 1, 2, 3}));
    // A changed file is not read again.
    testsupport::writeFile("models/hut.col", collisionFile(1, 0));
    EXPECT_EQ(info.getCollisionModel(L"models/hut.col"), model);
    EXPECT_EQ(model->vertices.size(), 4u);

    testsupport::writeFile("models/flat.col", collisionFile(3, 0));
    const CollisionModel* flat = info.getCollisionModel(L"models/flat.col");
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(flat->vertices.size(), 3u);
    EXPECT_TRUE(flat->indices.empty());
    EXPECT_EQ(CollisionModel::liveCount.load(), live + 2);
}

TEST_F(PathfinderInfoTest, theMapKeepsItsModelsUntilItGoesAndReportsTheirCount) {
    testsupport::writeFile("models/barn.col", collisionFile(3, 1));
    const int64_t live = CollisionModel::liveCount.load();
    GameMap::getInstance()->getPathfinderInfo()->getCollisionModel(L"models/barn.col");
    GameMap::getInstance()->printDebugInfo();
    // Among the dump's object counters.
    EXPECT_TRUE(testsupport::logContains("\n\tcollision:" + std::to_string(live + 1) + "\n\t"));
    GameMap::destroyInstance();
    EXPECT_EQ(CollisionModel::liveCount.load(), live);
}

TEST_F(PathfinderInfoTest, collisionFilesWithoutTheirDataStop) {
    PathfinderInfo info;
    EXPECT_STOPS_LOGGING(info.getCollisionModel(L"models/none.col"), "No collision [models/none.col]");
    std::string cut = collisionFile(3, 2);
    cut.resize(cut.size() - 5);
    testsupport::writeFile("models/cut.col", cut);
    EXPECT_STOPS_LOGGING(info.getCollisionModel(L"models/cut.col"), "No collision [models/cut.col]");
}

TEST_F(PathfinderInfoTest, collisionGeometryComesFromTheBuildingsOverlappingTheRectangle) {
    BuildingConfig hutKind;
    hutKind.name = "Hut";
    hutKind.setType(9);
    BuildingConfig pavementKind;
    pavementKind.name = "Pavement";
    pavementKind.setType(18);
    GameMap& map = *GameMap::getInstance();
    const auto add = [&map](const BuildingConfig* config, uint32_t uid, int x0, int y0, int x1, int y1, uint32_t state) {
        auto building = std::make_shared<Building>(config, D3DXVECTOR2(0.0f, 0.0f), uid);
        building->setCurrentState(state);
        building->area = BuildingArea::fromCells(x0, y0, x1, y1);
        map.addBuilding(building);
        return building;
    };
    // Dry land everywhere; the path grid blocks every building cell but (11, 11).
    testsupport::setLandHeights(40, std::vector<float>(40 * 40, 1.0f));
    add(&hutKind, 1, 10, 11, 11, 11, 4);     // two cells, touching the rectangle's edge
    add(&hutKind, 2, 30, 30, 31, 31, 4);     // outside
    add(nullptr, 3, 12, 12, 12, 12, 4);      // no configuration
    add(&hutKind, 4, 13, 13, 13, 13, 2);     // state 2
    add(&pavementKind, 5, 14, 14, 14, 14, 4); // a pavement
    for (const auto& cell : {std::make_pair(10, 11), std::make_pair(30, 30), std::make_pair(12, 12),
                             std::make_pair(13, 13), std::make_pair(14, 14)})
        map.setCellPassability(cell.first, cell.second, false);
    std::vector<CollisionSegment> segments;
    std::vector<D3DXVECTOR2> points;
    map.getPathfinderInfo()->getCollisionGeometry(D3DXVECTOR2(11, 11), D3DXVECTOR2(20, 20), segments, points);
    // The blocked dry cell of the hut gives its four samples, row by row; its passable cell
    // needs none. Without prefab lines there are no segments.
    const std::vector<D3DXVECTOR2> expected = {D3DXVECTOR2(10.25f, 11.25f), D3DXVECTOR2(10.75f, 11.25f),
                                               D3DXVECTOR2(10.25f, 11.75f), D3DXVECTOR2(10.75f, 11.75f)};
    EXPECT_EQ(points, expected);
    EXPECT_TRUE(segments.empty());
    // With the corner (10, 12) under water the sample nearest to it is left out.
    std::vector<float>& heights = map.getHeightMap().getHeights();
    heights[static_cast<size_t>(10 + 12 * 40)] = -1.0f;
    points.clear();
    map.getPathfinderInfo()->getCollisionGeometry(D3DXVECTOR2(11, 11), D3DXVECTOR2(20, 20), segments, points);
    EXPECT_EQ(points, std::vector<D3DXVECTOR2>({D3DXVECTOR2(10.25f, 11.25f), D3DXVECTOR2(10.75f, 11.25f),
                                                D3DXVECTOR2(10.75f, 11.75f)}));
}

// Counts the door-point updates the map asks for.
class InfoDoorCountingBuilding : public Building {
public:
    explicit InfoDoorCountingBuilding(ObjectUID id) : Building(nullptr, D3DXVECTOR2(0.0f, 0.0f), id) {}
    void updateDoorPoint() override { ++doorPointUpdates; }
    uint32_t doorPointUpdates = 0;
};

TEST_F(PathfinderInfoTest, aChangedRectangleGoesToTheMap) {
    GameMap& map = *GameMap::getInstance();
    auto inside = std::make_shared<InfoDoorCountingBuilding>(1);
    inside->area = BuildingArea::fromCells(5, 5, 6, 6);
    auto outside = std::make_shared<InfoDoorCountingBuilding>(2);
    outside->area = BuildingArea::fromCells(40, 40, 41, 41);
    map.addBuilding(inside);
    map.addBuilding(outside);
    PathfinderInfoBase& navigation = *map.getPathfinderInfo();
    navigation.onRectChanged(D3DXVECTOR2(0, 0), D3DXVECTOR2(10, 10));
    EXPECT_EQ(inside->doorPointUpdates, 1u);
    EXPECT_EQ(outside->doorPointUpdates, 0u);
}

} // namespace
