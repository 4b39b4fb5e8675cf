// The frame-time step: the frame time with its one-second limit and the wrap of the
// millisecond timer, and the reaction to a new client size.
#include "game/app/Brackenmoor.h"
#include "game/app/FrameTime.h"
#include "game/world/GameTime.h"

#include "WindowTestSupport.h"
#include "tests/support/LogMessages.h"

#include <plat/testing/clock.h>
#include <plat/testing/config.h>
#include <plat/testing/window.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace QNL;
using testsupport::logMessages;

namespace {

class FrameTimeTest : public windowtest::MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        resetFrameTimeOrigin();
        openWindow();
        createView();
        startSize = std::to_string(viewWidth) + "x" + std::to_string(viewHeight);
        ASSERT_TRUE(openLogFile());
    }

    std::string startSize;

    std::vector<std::string> graphicChanges() {
        std::vector<std::string> lines;
        for (const std::string& line : logMessages())
            if (line.rfind("[GRAPHIC CHANGE] window to bigger", 0) == 0 ||
                line.rfind("[GRAPHIC CHANGE] change cache size", 0) == 0)
                lines.push_back(line);
        return lines;
    }
};

struct Step {
    uint64_t advanceMs;
    uint64_t frameTime;
};

void expectFrameTimes(plat::testing::ManualClock& clock, const std::vector<Step>& steps) {
    for (const Step& step : steps) {
        clock.advance(step.advanceMs);
        frameTimeStep();
        EXPECT_EQ(GameTime::getInstance()->getFrameTime(), step.frameTime) << "after " << step.advanceMs << " ms";
    }
}

TEST_F(FrameTimeTest, frameTimeIsTheStepBelowOneSecondAndZeroOtherwise) {
    plat::testing::ManualClock clock(5000);
    // The start-up leaves the absolute timer in the previous-step time.
    GameTime::getInstance()->resetFrameStamp();
    expectFrameTimes(clock, {{0, 0}, {16, 16}, {999, 999}, {1000, 0}, {1500, 0}, {1, 1}});
    EXPECT_EQ(appTimeMs, 16u + 999 + 1000 + 1500 + 1);
}

TEST_F(FrameTimeTest, theWrapOfTheMillisecondTimerKeepsTheStepsRight) {
    plat::testing::ManualClock clock((uint64_t(1) << 32) - 30);
    frameTimeStep(); // the time origin, just before the wrap
    expectFrameTimes(clock, {{10, 10}, {15, 15}, {20, 20}, {16, 16}});
    EXPECT_EQ(appTimeMs, 61u);
}

TEST_F(FrameTimeTest, aNewClientSizeBecomesTheViewSize) {
    plat::testing::ManualClock clock;
    frameTimeStep();
    EXPECT_TRUE(graphicChanges().empty());

    plat::testing::win::injectResize(1000, 600);
    windowtest::pump();
    frameTimeStep();
    EXPECT_EQ(graphicChanges(),
              std::vector<std::string>{"[GRAPHIC CHANGE] change cache size from " + startSize + " to 1000x600"});
    EXPECT_EQ(viewWidth, 1000);
    EXPECT_EQ(viewHeight, 600);
    EXPECT_EQ(renderView->bufferWidth(), 1000);
}

TEST_F(FrameTimeTest, aMinimisedWindowKeepsItsViewSize) {
    plat::testing::ManualClock clock;
    plat::testing::win::injectMinimise();
    windowtest::pump();
    clock.advance(10);
    frameTimeStep();
    EXPECT_EQ(GameTime::getInstance()->getFrameTime(), 0u); // the first step
    clock.advance(10);
    frameTimeStep();
    EXPECT_EQ(GameTime::getInstance()->getFrameTime(), 10u);
    plat::testing::win::injectRestore();
    windowtest::pump();
    const int width = viewWidth;
    frameTimeStep();
    EXPECT_TRUE(graphicChanges().empty());
    EXPECT_EQ(viewWidth, width);
}

TEST_F(FrameTimeTest, aWindowLargerThanTheDesktopIsShrunkFirst) {
    plat::testing::ManualClock clock;
    SetWindowPos(mainWindow, HWND_NOTOPMOST, 10, 10, 2100, 1200, SWP_SHOWWINDOW);
    windowtest::pump();
    RECT outer{};
    GetWindowRect(mainWindow, &outer);
    const int ww = outer.right - outer.left;
    const int wh = outer.bottom - outer.top;

    frameTimeStep();
    ASSERT_EQ(graphicChanges().size(), 1u);
    EXPECT_EQ(graphicChanges()[0], "[GRAPHIC CHANGE] window to bigger, resize from [" + std::to_string(ww) + "x" +
                                       std::to_string(wh) + "] to [1920x1080]");
    EXPECT_EQ(std::to_string(viewWidth) + "x" + std::to_string(viewHeight), startSize); // waits for the next pass
    GetWindowRect(mainWindow, &outer);
    EXPECT_EQ(outer.left, 0);
    EXPECT_EQ(outer.right - outer.left, 1920);

    windowtest::pump();
    frameTimeStep();
    ASSERT_EQ(graphicChanges().size(), 2u);
    EXPECT_EQ(graphicChanges()[1].rfind("[GRAPHIC CHANGE] change cache size from " + startSize + " to ", 0), 0u)
        << graphicChanges()[1];
}

} // namespace
