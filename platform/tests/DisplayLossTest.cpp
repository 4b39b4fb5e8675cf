// A lost X display ends the process at once with a line, without exit()'s handlers, which
// would run the destructors while the game's threads still use what they free.
#include "platform/win/DisplayLoss.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include <X11/Xlib.h>

namespace {

TEST(DisplayLoss, theAnswerToALostDisplayEndsTheProcessAtOnceWithALine) {
    plat::win::endOnDisplayLoss();
    // Xlib gives the handler in force only by replacing it.
    const XIOErrorHandler installed = XSetIOErrorHandler(nullptr);
    XSetIOErrorHandler(installed);
    ASSERT_NE(installed, nullptr);
    EXPECT_EXIT(
        {
            std::atexit([] { std::fputs("exit handlers ran\n", stderr); });
            installed(nullptr);
        },
        ::testing::ExitedWithCode(1), "the connection to the X display was lost; the game ends\n$");
}

} // namespace
