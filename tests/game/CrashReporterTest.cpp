#include "game/CrashReporter.h"

#include <engine/Log.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>

TEST(CrashReporter, stopProgramLeavesACrashLineInTheLogAndAFailingStatus) {
    EXPECT_EXIT(
        {
            unsetenv("BRK_CRASH");
            QNL::openLogFile();
            initCrashHandler();
            QLOG_STOP << "No tasks to erase";
        },
        testing::ExitedWithCode(128 + SIGABRT), "");
    std::ifstream in("log.log");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("\tNo tasks to erase\t["), std::string::npos);
    EXPECT_NE(text.str().find("\tCrash: signal 6 marker 0xDEADDEAD\t[CrashReporter.cpp | "), std::string::npos)
        << text.str();
}
