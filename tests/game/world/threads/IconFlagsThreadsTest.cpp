// The status icons' shown flags set on workers during the step (the map tasks' starts show a
// building's want of labourers) while the main thread lays the icons out (run under TSan).
#include <game/world/IconsConfig.h>
#include <game/world/IconsObject.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace QNL;

namespace {

TEST(IconFlagsThreads, aFlagSetOnAWorkerIsReadByTheMainThreadWhole) {
    IconSet set{40.0f, 2};
    IconsObject icons(7, set);
    constexpr int rounds = 20000;
    std::atomic<bool> started{false};
    std::thread step([&] {
        for (int round = 0; round < rounds; ++round) {
            icons.showIcon(round % 2, round % 3 == 0);
            started = true;
        }
        icons.showIcon(0, true);
        icons.showIcon(1, false);
    });
    while (!started)
        std::this_thread::yield();
    for (int i = 0; i < rounds; ++i) {
        (void)icons.isIconShown(0);
        (void)icons.isMouseOverShownIcon();
    }
    step.join();
    EXPECT_TRUE(icons.isIconShown(0));
    EXPECT_FALSE(icons.isIconShown(1));
}

} // namespace
