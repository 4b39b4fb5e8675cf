// The main loop's passes and the shutdown's order, in the test process over the headless
// window and the headless device.
#include "tests/support/InGameFrameSupport.h"
#include "game/app/Brackenmoor.h"
#include "game/app/BloomConfig.h"
#include "game/frame/EventSystem.h"
#include "game/frame/FrameUpdate.h"
#include "game/frame/GameFlow.h"
#include "game/world/GameTime.h"
#include "game/app/RenderDetails.h"
#include "game/app/Singletons.h"
#include "game/ui/WindowOptions.h"

#include "WindowTestSupport.h"
#include "plat/testing/copies.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/LogMessages.h"

#include <engine/gui/GUIManager.h>
#include <engine/jobs/AsyncJob.h>
#include <engine/render/Graphics.h>
#include <engine/render/HardwareQuery.h>
#include <engine/post/PostEffectBloom.h>
#include <engine/post/PostEffectHDR.h>
#include <engine/render/RenderDevice.h>

#include <plat/d3d11.h>
#include <plat/testing/gfx.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace QNL;
using testsupport::logMessages;

namespace {

class MainLoopTest : public windowtest::MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // The game's GUI, which GUI tests keep running between tests, would draw into these
        // frames and outlive the render root that the shutdown ends: these frames run without
        // it, as in a process of their own.
        GUI::Manager::getInstance()->shutdown();
        openWindow();
        createView();
        Graphics::getInstance()->getRenderDevice(0)->init(); // as the game's start does
        frameQuery = Graphics::getInstance()->CreateQuery(D3D11_QUERY_EVENT);
        ASSERT_TRUE(frameQuery);
        Graphics::getInstance()->getDevice(0)->endFrameQuery();
        ASSERT_TRUE(openLogFile());
    }
    void TearDown() override {
        frameQuery.reset();
        inputLagCompensation = false;
        MainWindowTest::TearDown();
        // The frames and the shutdown these tests run leave the shell's values as a new process has them.
        appTimeMs = 0;
        shutdownStarted = false;
    }
};

TEST_F(MainLoopTest, aQuitInTheQueueEndsTheLoopAfterThisPassAndLeavesLaterMessages) {
    const long long presents = plat::testing::gfx::presentCount();
    PostMessageW(mainWindow, WM_USER + 1, 0, 0);
    PostQuitMessage(7);
    PostMessageW(mainWindow, WM_USER + 2, 0, 0);
    const MSG quit = runMainLoop();
    EXPECT_EQ(quit.message, WM_QUIT);
    EXPECT_EQ(quit.wParam, 7u);
    // The pass that took the quit message still ran its frame.
    EXPECT_EQ(plat::testing::gfx::presentCount(), presents + 1);
    MSG rest{};
    ASSERT_TRUE(PeekMessageW(&rest, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(rest.message, WM_USER + 2);
}

TEST_F(MainLoopTest, afterAnExitRequestNoFrameRunsWhileMessagesAreStillTaken) {
    const long long presents = plat::testing::gfx::presentCount();
    exitRequested = true;
    PostMessageW(mainWindow, WM_USER + 1, 0, 0);
    PostQuitMessage(0);
    EXPECT_EQ(runMainLoop().wParam, 0u);
    EXPECT_EQ(plat::testing::gfx::presentCount(), presents);
    MSG rest{};
    EXPECT_FALSE(PeekMessageW(&rest, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(appTimeMs, 0u);
}

TEST_F(MainLoopTest, withInputLagCompensationAFrameWaitsForTheGpu) {
    struct Case {
        unsigned latency;
        bool frameRuns;
    };
    for (const Case c : {Case{1000, false}, Case{0, true}}) {
        SCOPED_TRACE(c.latency);
        plat::testing::gfx::setLatency(c.latency);
        boost::shared_ptr<RenderDevice> device = Graphics::getInstance()->getDevice(0);
        device->endFrameQuery();
        if (c.frameRuns) {
            // The GPU may still be busy with what earlier tests drew: the loop polls only once.
            BOOL done = FALSE;
            for (int i = 0; i < 20000 && !done; ++i)
                if (device->pollFrameQuery(done) && !done)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ASSERT_TRUE(done);
        }
        inputLagCompensation = true;
        const long long presents = plat::testing::gfx::presentCount();
        GameTime::getInstance()->realStamp = 12345;
        PostQuitMessage(0);
        runMainLoop();
        EXPECT_EQ(plat::testing::gfx::presentCount() > presents, c.frameRuns);
        // The frame-time step runs only in a pass that runs a frame.
        EXPECT_EQ(GameTime::getInstance()->realStamp != 12345u, c.frameRuns);
    }
}

TEST_F(MainLoopTest, anInGameFrameSetsUpTheRenderDetailsOnceAndZeroesTheCounters) {
    plat::testing::linkToCopy(std::string(BRK_SOURCE_DIR) + "/data/cfg", "cfg");
    // The render details compile the world's shaders.
    guitest::mountShaders();
    g_postEffectBloom = new PostEffectBloom();
    testsupport::defineMapFrameCallbacks();
    // Dry weather: the map has no climate script.
    GameTime::getInstance()->scriptWeather = true;
    setGameState(2);
    boost::shared_ptr<RenderDevice> device = Graphics::getInstance()->getRenderDevice(0);
    device->draw(3);
    device->drawIndexed(3);
    const long long presents = plat::testing::gfx::presentCount();

    frameUpdate();
    ASSERT_NE(g_postEffectHDR, nullptr);
    PostEffectHDR* const hdr = g_postEffectHDR;
    EXPECT_EQ(device->getDrawCalls(), 0);
    EXPECT_EQ(plat::testing::gfx::presentCount(), presents + 1);
    frameUpdate();
    EXPECT_EQ(g_postEffectHDR, hdr);
    EXPECT_EQ(plat::testing::gfx::presentCount(), presents + 2);

    setGameState(1);
    GameTime::getInstance()->scriptWeather = false;
    testsupport::releaseInGameFrameLeftovers();
}

class SlowSave : public AsyncJob {
public:
    SlowSave() : AsyncJob("SaveJob") {}
    void Run() override {
        // Finishes only once the shutdown has said that it waits.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            for (const std::string& line : logMessages())
                if (line == "waiting for SaveJob")
                    return;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
};

TEST_F(MainLoopTest, theShutdownWaitsForTheSaveAndEndsInItsOrder) {
    // Resetting the game reads the configuration.
    for (const char* folder : {"cfg", "scripts"})
        plat::testing::linkToCopy(std::string(BRK_SOURCE_DIR) + "/data/" + folder, folder);
    g_postEffectBloom = new PostEffectBloom();
    EventSystem::getInstance();
    auto job = std::make_shared<SlowSave>();
    saveJob = job;
    std::thread writer([job] { job->execute(); });

    MSG quit{};
    quit.message = WM_QUIT;
    quit.wParam = 3;
    EXPECT_EQ(shutdownGame(quit), 3);
    writer.join();

    EXPECT_TRUE(job->isDone());
    EXPECT_TRUE(shutdownStarted);
    EXPECT_EQ(g_postEffectBloom, nullptr);
    EXPECT_FALSE(frameQuery);
    EXPECT_TRUE(isRenderViewMissing());
    EXPECT_FALSE(EventSystem::hasInstance());
    const std::vector<std::string> lines = logMessages();
    std::vector<std::string> order;
    for (const std::string& line : lines)
        for (const char* text : {"waiting for SaveJob", "Deinit GameMap", "releaseMap", "releaseMap done",
                                 "Deinit window manager", "cleanUpRender", "cleanUp Graphics", "Deinit finished"})
            if (line == text)
                order.push_back(line);
    // The map is released on its own and again, finding it empty, when the singleton goes.
    EXPECT_EQ(order, (std::vector<std::string>{"waiting for SaveJob", "Deinit GameMap", "releaseMap",
                                               "releaseMap done", "Deinit window manager", "releaseMap",
                                               "releaseMap done", "cleanUpRender", "cleanUp Graphics",
                                               "Deinit finished"}));
    saveJob.reset();
    // The shutdown emptied the render root; later tests get a whole one.
    Graphics::destroyInstance();
}

} // namespace
