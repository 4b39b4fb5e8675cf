// Checks of what a process starts with, run in a new copy of the test program: the tests
// that ran before in this one may have changed it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

namespace testsupport {

// Runs the checks in a process started from this program (only the calling test runs there)
// and fails with the child's messages when one of them fails.
template <class Checks> void inFreshProcess(Checks checks) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(
        {
            checks();
            std::exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace testsupport
