// The frame clock stepped by the frames while a level thread, at its end, makes the next frame
// count from its own reading of the timer.
#include "game/app/FrameTime.h"
#include "game/world/GameTime.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(FrameClockThreads, aLevelThreadResetsTheStampWhileTheFramesStepTheClock) {
    QNL::GameTime* clock = QNL::GameTime::getInstance();
    std::thread level([clock] {
        for (int i = 0; i < 500; ++i)
            clock->resetFrameStamp();
    });
    for (int i = 0; i < 500; ++i) {
        QNL::frameTimeStep();
        EXPECT_LT(clock->frameTime, 1000u);
    }
    level.join();
}

} // namespace
