// The crash report's helper thread: a step runs there while the report waits a bounded time,
// and a step that does not come back holds up no later report step. Runs under
// ThreadSanitizer with the other threaded tests.
#include <plat/crash.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

struct Shared {
    std::atomic<bool> release{false};
    int runs = 0; // written by the helper, read once its step came back
    std::thread::id ranOn;
};

void countRun(void* data) {
    Shared& shared = *static_cast<Shared*>(data);
    ++shared.runs;
    shared.ranOn = std::this_thread::get_id();
}

void waitForRelease(void* data) {
    Shared& shared = *static_cast<Shared*>(data);
    while (!shared.release.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST(ReportHelper, runsEachStepOnItsThreadAndSkipsStepsWhileOneHasNotComeBack) {
    static plat::crash::ReportHelper helper; // never destroyed, as in the report
    static Shared shared;
    ASSERT_TRUE(helper.run(countRun, &shared, -1));
    EXPECT_EQ(shared.runs, 1);
    EXPECT_NE(shared.ranOn, std::this_thread::get_id());

    EXPECT_FALSE(helper.run(waitForRelease, &shared, 20));
    EXPECT_FALSE(helper.run(countRun, &shared, -1));
    shared.release = true;
    // Once the late step is back, the helper takes steps again.
    bool ran = false;
    for (int i = 0; i < 5000 && !ran; ++i) {
        ran = helper.run(countRun, &shared, -1);
        if (!ran)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(ran);
    EXPECT_EQ(shared.runs, 2);
}

} // namespace
