// Hooks for tests of the save writer, set through the environment of the process; without
// them the program behaves as it always does.
//   BRK_SAVER_IDLE_LIMIT_MS   milliseconds without a new block or request before giving up
//   BRK_SAVER_WRITE_FAULT     "stall": stop after writing the header and wait to be killed;
//                             "fail": the file's device fails after the header
#pragma once

#include <cstdint>
#include <string>

uint32_t idleLimitMilliseconds();
std::string writeFaultHook();
