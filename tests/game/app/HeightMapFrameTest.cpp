// The frame serves the height map: a level thread's generation request is run by the next
// frame whatever the state, and the in-game frame uploads the heights and advances the
// water distance field. The in-game frame also brings the navigation up to date.
#include "game/app/BloomConfig.h"
#include "game/app/Brackenmoor.h"
#include "game/app/RenderDetails.h"
#include "game/config/GameConfig.h"
#include "game/frame/FrameJobs.h"
#include "game/frame/FrameUpdate.h"
#include "game/frame/GameFlow.h"
#include "game/map/GameMap.h"
#include "game/render/Landscape.h"
#include "game/terrain/HeightMap.h"
#include "game/world/GameTime.h"

#include "WindowTestSupport.h"
#include "plat/testing/copies.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/InGameFrameSupport.h"
#include "tests/support/NavigationTestSupport.h"

#include <Navigation/MapQuadTree.h>
#include <engine/material/ComputeShader.h>
#include <engine/post/PostEffectBloom.h>
#include <engine/post/PostEffectHDR.h>
#include <engine/render/Graphics.h>
#include <engine/render/HardwareQuery.h>
#include <engine/render/RenderDevice.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace {

class HeightMapFrameTest : public windowtest::MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        openWindow();
        createView();
        testsupport::readyDeviceForFrames();
        if (HasFatalFailure())
            return;
        // The landscape made on the device loads its layer arrays and grass blades.
        guitest::mountTextures();
    }
    void TearDown() override {
        QNL::setGameState(1);
        QNL::GameMap::destroyInstance();
        QNL::frameQuery.reset();
        MainWindowTest::TearDown();
        // The in-game frame reads the configuration.
        QNL::GameConfig::destroyInstance();
    }
};

TEST_F(HeightMapFrameTest, aWaitingGenerationIsRunByTheNextFrameOfTheMenu) {
    QNL::setGameState(1);
    QNL::GameMap::getInstance()->createLandscape(64, 305419896u, 2);
    QNL::Landscape* landscape = QNL::GameMap::getInstance()->getLandscape();
    ASSERT_NE(landscape, nullptr);
    std::atomic<bool> served{false};
    std::thread level([&] {
        QNL::Landscape::requestHeightMapGeneration(landscape->getHeightMap());
        served = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!served && std::chrono::steady_clock::now() < deadline) {
        QNL::frameUpdate();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    level.join();
    const QNL::HeightMap& heightMap = landscape->getHeightMap();
    ASSERT_TRUE(heightMap.getHeightShader());
    EXPECT_EQ(heightMap.getHeightShader()->name, "CS HeightMap64");
    EXPECT_LT(heightMap.getSample(0, 0), 0.0f);
    EXPECT_GT(heightMap.getSample(32, 32), 0.0f);
}

TEST_F(HeightMapFrameTest, theInGameFrameUploadsTheHeightsAndRunsTheDistancePasses) {
    plat::testing::linkToCopy(std::string(BRK_SOURCE_DIR) + "/data/cfg", "cfg");
    // Made before any worker reads it, as the game does at start-up.
    QNL::GameConfig::getInstance();
    QNL::g_postEffectBloom = new QNL::PostEffectBloom();
    // The resource grids' growth reads the temperature: no map script here.
    QNL::GameTime::getInstance()->scriptWeather = true;
    testsupport::defineMapFrameCallbacks();
    QNL::GameMap::getInstance()->createLandscape(64, 1u, 0);
    QNL::HeightMap& heightMap = QNL::GameMap::getInstance()->getLandscape()->getHeightMap();
    QNL::setGameState(2);
    QNL::frameUpdate();
    EXPECT_EQ(testsupport::sunParamsCalls(), 1) << "once per in-game frame";
    EXPECT_FALSE(heightMap.heightsChanged);
    EXPECT_FALSE(heightMap.restartDistanceField);
    EXPECT_TRUE(heightMap.getHeightTexture());
    EXPECT_EQ(heightMap.getDistancePasses(), 16);
    QNL::frameUpdate();
    EXPECT_EQ(heightMap.getDistancePasses(), 32);
    EXPECT_EQ(testsupport::sunParamsCalls(), 2);

    QNL::setGameState(1);
    QNL::GameTime::getInstance()->scriptWeather = false;
    testsupport::releaseInGameFrameLeftovers();
}

TEST_F(HeightMapFrameTest, theInGameFrameTakesInTheNavigationChangesBeforeTheWorldUpdate) {
    plat::testing::linkToCopy(std::string(BRK_SOURCE_DIR) + "/data/cfg", "cfg");
    QNL::GameConfig::getInstance();
    QNL::g_postEffectBloom = new QNL::PostEffectBloom();
    QNL::GameTime::getInstance()->scriptWeather = true;
    testsupport::defineMapFrameCallbacks();
    QNL::GameMap* map = QNL::GameMap::getInstance();
    map->createLandscape(64, 1u, 0);
    map->getHeightMap().getHeights().assign(64 * 64, 1.0f);
    testsupport::buildMapNavigation();
    const D3DXVECTOR2 cell(10.5f, 12.5f);
    ASSERT_NE(map->getQuadTree()->findQuad(cell), nullptr);
    map->setCellPassability(10, 12, false);
    QNL::setGameState(2);
    QNL::frameUpdate();
    EXPECT_EQ(QNL::g_jobPathfinderUpdate, nullptr) << "awaited within the frame";
    EXPECT_EQ(map->getQuadTree()->findQuad(cell), nullptr);
    QNL::PathfindingA::UpdatingZone zone;
    EXPECT_FALSE(map->getPathfinder()->getUpdatingZone(zone));

    QNL::setGameState(1);
    QNL::GameTime::getInstance()->scriptWeather = false;
    testsupport::releaseInGameFrameLeftovers();
}

} // namespace
