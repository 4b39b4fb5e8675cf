#include <engine/core/MicroTimer.h>

#include <gtest/gtest.h>

#include <cstdint>

namespace {

int64_t fakeNow = 0;
int64_t fakeClock() {
    return fakeNow;
}

class MicroTimerTest : public ::testing::Test {
protected:
    void SetUp() override {
        fakeNow = 1'000'000'000'000;
        QNL::MicroTimer::setClockForTesting(fakeClock);
    }
    void TearDown() override { QNL::MicroTimer::setClockForTesting(nullptr); }
};

TEST_F(MicroTimerTest, ElapsedKeepsTheLowThirtyTwoBitsOfTheInterval) {
    struct Case {
        int64_t interval;
        uint32_t elapsed;
    };
    const Case cases[] = {
        {0, 0},
        {1, 1},
        {4'294'967'295, 4'294'967'295u},
        {4'294'967'296, 0},
        {5'000'000'000, 5'000'000'000 - 4'294'967'296},
    };
    for (const Case& c : cases) {
        QNL::MicroTimer timer;
        fakeNow += c.interval;
        EXPECT_EQ(timer.elapsed(), c.elapsed) << c.interval;
    }
}

TEST_F(MicroTimerTest, EachReadingStartsTheNextInterval) {
    QNL::MicroTimer timer;
    fakeNow += 300;
    EXPECT_EQ(timer.elapsed(), 300u);
    fakeNow += 20;
    EXPECT_EQ(timer.elapsed(), 20u);
    EXPECT_EQ(timer.elapsed(), 0u);
    fakeNow += 2'500'000'000;
    EXPECT_EQ(timer.elapsedMilliseconds(), 2500.0f);
    fakeNow += 1'500'000;
    EXPECT_EQ(timer.elapsedMilliseconds(), 1.5f);
}

TEST_F(MicroTimerTest, ReadingsAcrossTheLowWordBoundaryStillSubtract) {
    fakeNow = 0xFFFFFFF0;
    QNL::MicroTimer timer;
    fakeNow += 0x20;
    EXPECT_EQ(timer.elapsed(), 0x20u);
}

TEST(MicroTimer, SteadyClockMovesForward) {
    QNL::MicroTimer timer;
    uint32_t first = timer.elapsed();
    EXPECT_LT(first, 1'000'000'000u);
    volatile uint64_t spin = 0;
    for (int i = 0; i < 100000; ++i)
        spin = spin + i;
    EXPECT_GT(timer.elapsed(), 0u);
}

} // namespace
