// The source name that the crash reporter's own log lines carry.
#include "game/app/CrashReporter.h"

#include <engine/core/Guarded.h>
#include <engine/core/Log.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

using namespace QNL;

namespace {

// The source field of the first record in log.log whose message starts with the text; empty
// when there is none.
std::string sourceOfMessage(const std::string& start) {
    std::ifstream in("log.log", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (size_t at = text.find("\t" + start); at != std::string::npos; at = text.find("\t" + start, at + 1)) {
        const size_t end = text.find("] \n", at);
        const size_t source = text.rfind("\t[", end);
        if (end == std::string::npos || source == std::string::npos || source < at)
            continue;
        const size_t bar = text.find(" | ", source);
        if (bar == std::string::npos || bar > end)
            continue;
        return text.substr(source + 2, bar - source - 2);
    }
    return std::string();
}

TEST(CrashReportSource, theReportsOwnLinesCarryTheReportersSourceName) {
    EXPECT_EXIT(
        {
            unsetenv("BRK_CRASH");
            QNL::openLogFile();
            initCrashHandler();
            guardedStep(QNL_HERE, "Test step", [] { throw std::runtime_error("broken on purpose"); });
        },
        testing::ExitedWithCode(128 + SIGABRT), "");
    for (const std::string start : {"<<<<<<<<<<<< APP CRASH >>>>>>>>>>>>", "OBJECTS COUNTERS:", "APP mem: ",
                                    "dump path="})
        EXPECT_EQ(sourceOfMessage(start), "MyBreakPad") << start;
}

} // namespace
