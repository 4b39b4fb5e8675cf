// A new level's terrain: the level creation on its own thread while the main thread serves
// the frame's height generation.
#include "tests/game/script/GameLuaTestSupport.h"
#include "tests/game/terrain/HeightMapGpuTestSupport.h"
#include "tests/support/LandscapeTestSupport.h"
#include "tests/support/LogMessages.h"
#include "tests/support/ScenePrefabs.h"
#include "tests/support/TestFiles.h"

#include <game/config/StartGameInfo.h>
#include <game/map/GameMap.h>
#include <game/render/Landscape.h>
#include <game/terrain/HeightMap.h>
#include <game/world/Game.h>

#include <engine/core/Log.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using QNL::GameMap;

namespace {

// A square island of 200 x 200 samples, 6 m high, in the middle of a 512 sea.
void levelWriteIsland(const std::string& path) {
    std::vector<float> heights(512 * 512, -4.0f);
    for (int y = 156; y < 356; ++y)
        for (int x = 156; x < 356; ++x)
            heights[static_cast<size_t>(x) + static_cast<size_t>(y) * 512] = 6.0f;
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(heights.data()),
               static_cast<std::streamsize>(heights.size() * 4));
}

// A copy of the shipped cfg folder (other tests of the program write into cfg/) and a main
// script of the shipped configuration tables, which the creation's script session runs.
void levelCopyShippedConfig() {
    namespace fs = std::filesystem;
    if (fs::is_symlink(fs::symlink_status("cfg")))
        fs::remove("cfg");
    fs::copy(fs::path(BRK_SOURCE_DIR) / "data" / "cfg", "cfg",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    QNL::test::writeFile("scripts/main.lua", "");
    QNL::test::addShippedConfigToMainScript();
}

class HeightMapLevel : public ::testing::Test {
protected:
    // Models for the prefabs of the shipped configuration that the level creation places.
    testsupport::CodeMadePrefabs scenePrefabs;

    HeightMapLevel() {
        QNL::openLogFile();
        // The map exists before the level thread and the frame both reach it.
        GameMap::getInstance();
        // The level creation reads the game's configuration.
        levelCopyShippedConfig();
    }
    ~HeightMapLevel() override {
        testsupport::releaseBirdFlocks();
        QNL::Game::instance().getGameInfo().setStartGameInfo(QNL::StartGameInfo());
        GameMap::getInstance()->releaseLandscape();
        QNL::GameLuaMachine::destroyInstance();
    }
    void start(const QNL::StartGameInfo& info) { QNL::Game::instance().getGameInfo().setStartGameInfo(info); }
};

} // namespace

TEST_F(HeightMapLevel, APreparedMapIsLoadedSearchedAndLevelled) {
    levelWriteIsland("level_island.raw");
    QNL::StartGameInfo info;
    info.landSize = 1024;
    info.hasInitialBuildings = false;
    info.customMapPath = "level_island.raw";
    start(info);
    ASSERT_TRUE(testsupport::createLevelServed());
    GameMap& map = *GameMap::getInstance();
    ASSERT_NE(map.getLandscape(), nullptr);
    EXPECT_EQ(map.getLandSize(), 512);
    EXPECT_EQ(map.getLandscape()->getLandSize(), 512);
    const QNL::HeightMap& heights = map.getHeightMap();
    EXPECT_EQ(heights.getGenerationCode(), 0u);
    // The landing search ran on the map's heights: a coast cell of the island.
    const GameMap::StartPoint at = map.getStartPoint();
    EXPECT_GT(heights.getSample(at.x, at.y), 0.0f);
    EXPECT_TRUE(at.x == 156 || at.x == 355 || at.y == 156 || at.y == 355) << at.x << ", " << at.y;
    EXPECT_TRUE(testsupport::logHas("landing found"));
    EXPECT_TRUE(testsupport::logHas("HeightMap::loadMap [512]"));
    EXPECT_TRUE(heights.heightsChanged);
    EXPECT_TRUE(heights.restartDistanceField);
    // The file's -4 .. 6 without scale or offset: the lowest twentieth under 0.
    EXPECT_EQ(map.getTerrainHeight(256.0f, 256.0f), 9.5f);
    EXPECT_EQ(map.getTerrainHeight(20.0f, 20.0f), -0.5f);
}

TEST_F(HeightMapLevel, AFileThatIsNoMapLeavesTheMapAsItWas) {
    GameMap::getInstance()->createLandscape(64, 3, 0);
    testsupport::writeFile("level_bad.raw", std::string(1000, '\1'));
    QNL::StartGameInfo info;
    info.customMapPath = "level_bad.raw";
    start(info);
    EXPECT_FALSE(testsupport::createLevelServed());
    EXPECT_EQ(GameMap::getInstance()->getLandSize(), 64);
    EXPECT_EQ(GameMap::getInstance()->getHeightMap().getGenerationCode(), 3u);
    EXPECT_TRUE(
        testsupport::logContains("Level creation FAILED: Can't detect heightmap format"));
}

namespace {

// A generated level: the frame's generation runs on the test's device 0.
class HeightMapLevelGenerated : public hgputest::HeightMapGpuTest {
protected:
    // Models for the prefabs of the shipped configuration that the level creation places.
    testsupport::CodeMadePrefabs scenePrefabs;

    void SetUp() override {
        HeightMapGpuTest::SetUp();
        graphics().devices.push_back(rd);
        QNL::openLogFile();
        GameMap::getInstance();
        levelCopyShippedConfig();
    }
    void TearDown() override {
        testsupport::releaseBirdFlocks();
        QNL::Game::instance().getGameInfo().setStartGameInfo(QNL::StartGameInfo());
        GameMap::destroyInstance();
        QNL::GameLuaMachine::destroyInstance();
        graphics().devices.clear();
        HeightMapGpuTest::TearDown();
    }
    static void generatedStart(uint32_t code, D3DXVECTOR2 landing) {
        QNL::StartGameInfo info;
        info.landSize = 512;
        info.generationCode = code;
        info.mountainsType = QNL::MOUNTAINS_LARGE;
        info.hasInitialBuildings = true;
        info.userLanding = landing;
        QNL::Game::instance().getGameInfo().setStartGameInfo(info);
    }
};

} // namespace

TEST_F(HeightMapLevelGenerated, TheLandingOfAGeneratedMapIsFoundLevelledAndSurrounded) {
    generatedStart(77, D3DXVECTOR2(QNL::unsetFloat(), QNL::unsetFloat()));
    ASSERT_TRUE(testsupport::createLevelServed());
    GameMap& map = *GameMap::getInstance();
    const QNL::HeightMap& heights = map.getHeightMap();
    EXPECT_EQ(map.getLandSize(), 512);
    EXPECT_EQ(heights.getGenerationCode(), 77u);
    // The search walked in from the sea and found a coast on the main island.
    EXPECT_TRUE(testsupport::logContains("landing found"));
    const GameMap::StartPoint at = map.getStartPoint();
    EXPECT_GT(at.x, 40);
    EXPECT_LT(at.x, 512 - 40);
    EXPECT_GT(at.y, 40);
    EXPECT_LT(at.y, 512 - 40);
    EXPECT_GE(heights.getSample(at.x, at.y), 1.0f);
    // The plateau is level around the landing.
    EXPECT_FLOAT_EQ(heights.getSample(at.x + 3, at.y), heights.getSample(at.x, at.y));
    EXPECT_FALSE(map.finishHeightMapGeneration());
}

TEST_F(HeightMapLevelGenerated, TheLevelThreadMakesTheWaterShadersBeforeAnyInGameFrame) {
    generatedStart(78, D3DXVECTOR2(QNL::unsetFloat(), QNL::unsetFloat()));
    ASSERT_TRUE(testsupport::createLevelServed());
    // No frame has updated the map: the creation compiled them and made the field's texture.
    const QNL::HeightMap& heights = GameMap::getInstance()->getHeightMap();
    EXPECT_EQ(heights.getDistancePasses(), 0);
    EXPECT_TRUE(heights.hasDistanceFieldShaders());
    // And worked the field out, which the first frame uploads in place of the passes.
    EXPECT_TRUE(heights.hasPreparedDistanceField());
    ASSERT_TRUE(heights.getDistanceTexture());
    D3D11_TEXTURE2D_DESC desc{};
    heights.getDistanceTexture()->getDesc(&desc);
    EXPECT_EQ(desc.Width, 512u);
    EXPECT_EQ(heights.getHeightShader()->name, "CS HeightMap512");
}

TEST_F(HeightMapLevelGenerated, TheGenerationIsDispatchedInOneFrameAndReadBackInTheNext) {
    GameMap& map = *GameMap::getInstance();
    map.createLandscape(512, 77, QNL::MOUNTAINS_LARGE);
    std::atomic<bool> woken{false};
    std::thread level([&] {
        QNL::Landscape::requestHeightMapGeneration(map.getLandscape()->getHeightMap());
        woken = true;
    });
    bool dispatched = false;
    for (int i = 0; i < 60000 && !dispatched; ++i) {
        dispatched = map.finishHeightMapGeneration();
        if (!dispatched)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(dispatched);
    // The heights are not read back yet, so the level thread still waits.
    EXPECT_FALSE(woken.load());
    EXPECT_TRUE(std::all_of(map.getHeightMap().getHeights().begin(), map.getHeightMap().getHeights().end(),
                            [](float h) { return h == 0.0f; }));
    EXPECT_TRUE(map.finishHeightMapGeneration());
    level.join();
    EXPECT_TRUE(woken.load());
    EXPECT_FALSE(std::all_of(map.getHeightMap().getHeights().begin(), map.getHeightMap().getHeights().end(),
                             [](float h) { return h == 0.0f; }));
    EXPECT_FALSE(map.finishHeightMapGeneration());
}

TEST_F(HeightMapLevelGenerated, AChosenLandingOfAGeneratedMapIsLevelled) {
    generatedStart(77, D3DXVECTOR2(100.5f, 200.5f));
    ASSERT_TRUE(testsupport::createLevelServed());
    GameMap& map = *GameMap::getInstance();
    EXPECT_EQ(map.getHeightMap().getMountainsType(), QNL::MOUNTAINS_LARGE);
    EXPECT_EQ(map.getStartPoint().x, 100);
    EXPECT_EQ(map.getStartPoint().y, 200);
    // The chosen landing skips the search and is levelled to at least 1 m.
    EXPECT_FALSE(testsupport::logContains("Find landing on map"));
    EXPECT_GE(map.getHeightMap().getSample(100, 200), 1.0f);
}
