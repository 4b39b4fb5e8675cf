// Two hundred in-game frames of a new game while its simulation steps beside the rendering:
// the frames go from the city camera to a camera playback, into a citizen's first person and
// out again with Escape, and the window is resized between the switches as a player drags its
// edge. The renderer is used from the main thread only and no step of the frames fails.
#include "tests/game/app/InGameFrameFixture.h"

#include "game/input/GameInput.h"
#include "game/ui/WindowOptions.h"

#include "tests/support/LogMessages.h"
#include "tests/support/SlowMachineGraphics.h"

#include <engine/render/RenderView.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

class InGameFramesThreads : public windowtest::InGameFrameTest {
protected:
    void SetUp() override {
        InGameFrameTest::SetUp();
        if (HasFatalFailure())
            return;
        // The lowest graphic settings, applied as the options window applies them.
        graphics.emplace();
        QNL::applyBloomType();
    }
    void TearDown() override {
        graphics.reset();
        InGameFrameTest::TearDown();
    }

    // The main loop's pass: the window's messages, then the frame.
    void pass() {
        windowtest::pump();
        frame();
        ++frames;
        modesSeen.insert(QNL::Game::instance().getCameraManager().getCameraMode());
    }

    // Passes until the camera manager is in the mode, at most the given number.
    bool passesUntilCameraMode(int32_t mode, int most) {
        for (int i = 0; i < most && QNL::Game::instance().getCameraManager().getCameraMode() != mode; ++i)
            pass();
        return QNL::Game::instance().getCameraManager().getCameraMode() == mode;
    }

    // A playback of 1.5 s past the citizen's place, looking at it: a frame counts at most a
    // second, so at least the first frame after its start ends in it, however slow.
    static constexpr float playbackMs = 1500.0f;
    static void startCameraPlayback(const QNL::Human& citizen) {
        QNL::CameraManager& cameras = QNL::Game::instance().getCameraManager();
        const D3DXVECTOR2 at = citizen.getPos();
        cameras.animationClear();
        cameras.animationAddPoint(0.0f, at.x - 12.0f, 14.0f, at.y - 12.0f, 4.0f, 0.0f, 0.0f);
        cameras.animationAddPoint(playbackMs, at.x + 12.0f, 10.0f, at.y - 12.0f, 4.0f, 0.0f, 0.0f);
        cameras.animationAddViewPoint(0.0f, at.x, 0.0f, at.y, 0.0f, 0.0f, 0.0f);
        cameras.animationAddViewPoint(playbackMs, at.x, 0.0f, at.y, 0.0f, 0.0f, 0.0f);
        cameras.animationPrepare();
        cameras.animationStart();
    }

    std::optional<testsupport::SlowMachineGraphicsScope> graphics;
    int frames = 0;
    std::set<int32_t> modesSeen;
};

TEST_F(InGameFramesThreads, framesThatSwitchCamerasResizeAndEnterTheFirstPersonStayOnTheMainThread) {
    resizeWindow(160, 90);
    startNewGame(64);
    if (HasFatalFailure())
        return;
    // The flights to and from the citizen take a few frames, not a second or more: a frame
    // slower than a second counts no time.
    windowtest::cameraFlightsTake(500);
    QNL::Game& game = QNL::Game::instance();
    const uint32_t counterBefore = QNL::frameCounter;
    const uint64_t clockBefore = QNL::GameTime::getInstance()->time;
    const int sizes[][2] = {{128, 72}, {96, 54}, {112, 63}, {160, 90}};
    // Rounds until 200 frames have run, each window size at least twice.
    constexpr int cityPasses = 4, firstPersonPasses = 4, most = 30;
    for (int round = 0; round < 8 || frames < 200; ++round) {
        SCOPED_TRACE(round);
        // Resized by its edge: the next pass's time step takes the new client size.
        const int* size = sizes[round % 4];
        resizeWindow(size[0], size[1]);
        for (int i = 0; i < cityPasses; ++i)
            pass();
        EXPECT_EQ(QNL::renderView->bufferWidth(), size[0]);
        EXPECT_EQ(QNL::renderView->bufferHeight(), size[1]);
        QNL::Human* citizen = livingCitizen(size_t(round));
        ASSERT_NE(citizen, nullptr);
        // A playback that gives the city camera back at its end.
        startCameraPlayback(*citizen);
        EXPECT_TRUE(passesUntilCameraMode(QNL::CAMERA_SCRIPT_MODE, 2));
        // On a fast machine the playback takes many frames.
        EXPECT_TRUE(passesUntilCameraMode(QNL::CAMERA_CITY_MODE, 200)) << "the playback ends";
        // Into the citizen's first person as its window's button takes it, and out with Escape.
        game.setWorkerControlled(citizen);
        game.setGameMode(QNL::GAME_MODE_CITIZEN);
        ASSERT_EQ(game.getGameMode(), int32_t(QNL::GAME_MODE_CITIZEN));
        EXPECT_TRUE(passesUntilCameraMode(QNL::CAMERA_CITIZEN_MODE, most)) << "the camera reaches the citizen";
        for (int i = 0; i < firstPersonPasses; ++i)
            pass();
        QNL::btnMenuDown();
        EXPECT_EQ(game.getGameMode(), int32_t(QNL::GAME_MODE_CITY));
        EXPECT_TRUE(passesUntilCameraMode(QNL::CAMERA_CITY_MODE, most)) << "the city camera back";
    }
    EXPECT_EQ(QNL::frameCounter - counterBefore, uint32_t(frames));
    EXPECT_GT(QNL::GameTime::getInstance()->time, clockBefore) << "the simulation ran";
    for (const int32_t mode : {QNL::CAMERA_CITY_MODE, QNL::CAMERA_TO_CITIZEN_MODE, QNL::CAMERA_CITIZEN_MODE,
                               QNL::CAMERA_TO_CITY_MODE, QNL::CAMERA_SCRIPT_MODE})
        EXPECT_EQ(modesSeen.count(mode), 1u) << "camera mode " << mode;
    EXPECT_EQ(QNL::getGameState(), QNL::GAME_STATE_GAME);
    EXPECT_FALSE(testsupport::logContains("Multithreading - access to render not from main thread! ERROR!"));
    // No failed step, no stop, no error of the kind the frame's checks write.
    for (const std::string& line : testsupport::logMessages()) {
        EXPECT_EQ(line.find("Exception"), std::string::npos) << line;
        EXPECT_EQ(line.find("ERROR!"), std::string::npos) << line;
        EXPECT_NE(line, "STOP");
    }
}

} // namespace
