// The layer's clock: the monotonic readings, moved ahead by a test, and a manual clock.
#include <plat/testing/clock.h>
#include <plat/win.h>

#include <gtest/gtest.h>

TEST(Clock, aSkipAheadMovesEveryLaterReadingAndAManualClockStaysWhereItWas) {
    const DWORD before = timeGetTime();
    plat::testing::skipClockAhead(5000);
    const DWORD after = timeGetTime();
    EXPECT_GE(after - before, 5000u);
    // Well under the skip: the readings only moved ahead by it, they did not run on.
    EXPECT_LT(after - before, 6000u);
    EXPECT_GE(timeGetTime(), after);
    {
        plat::testing::ManualClock clock(200);
        plat::testing::skipClockAhead(1000);
        EXPECT_EQ(timeGetTime(), 200u);
    }
    EXPECT_GE(timeGetTime() - after, 1000u);
}
