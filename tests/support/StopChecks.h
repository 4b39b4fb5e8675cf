// Checks that a statement stops the program: it runs in a child process, which must end by
// the stop's abort, and the log it wrote must hold the expected text.
#pragma once

#include "tests/support/LogMessages.h"

#include <engine/core/Log.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#define EXPECT_STOPS_LOGGING(statement, part)                                                                 \
    do {                                                                                                      \
        EXPECT_EXIT(                                                                                          \
            {                                                                                                 \
                QNL::openLogFile();                                                                           \
                statement;                                                                                    \
                std::exit(0);                                                                                 \
            },                                                                                                \
            ::testing::KilledBySignal(SIGABRT), "");                                                          \
        EXPECT_TRUE(testsupport::logContains(part)) << "expected [" << (part) << "] in the log";              \
    } while (0)
