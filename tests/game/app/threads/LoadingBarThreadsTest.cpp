// The loading screen's bar drawn by the frames while the level thread resets it, gives the
// number of units and adds them.
#include "game/ui/WindowLoading.h"

#include "tests/support/GuiTestSupport.h"

#include <CEGUI/widgets/ProgressBar.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using LoadingBarThreads = guitest::GuiTest;

TEST_F(LoadingBarThreads, theFramesReadTheCountsWhileTheLevelThreadWritesThem) {
    QNL::WindowLoading loading;
    auto* bar = static_cast<CEGUI::ProgressBar*>(loading.getRoot()->getChild("ProgressBarLevelLoad"));
    ASSERT_TRUE(bar->isVisible());
    // Loads one after the other from before the frames' first bar until their hundredth.
    std::atomic<bool> started{false};
    std::atomic<int> frames{0};
    std::thread level([&] {
        do {
            loading.resetProgress();
            started = true;
            loading.setLoadCount(400);
            for (int i = 0; i < 100; ++i)
                loading.addProgress(4);
        } while (frames.load() < 100);
    });
    while (!started)
        std::this_thread::yield();
    for (int i = 0; i < 100; ++i, ++frames) {
        loading.onUpdate();
        EXPECT_LE(loading.getLoadProgress(), 400u);
    }
    level.join();
    loading.onUpdate();
    EXPECT_FLOAT_EQ(bar->getProgress(), 1.0f);
    EXPECT_EQ(loading.getLoadCount(), 400u);
}

} // namespace
