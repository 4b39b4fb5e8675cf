#pragma once

#include <plat/win.h>

#include <string>

namespace plat::win {

// Records argv and returns the Windows command line without the program name: taken
// verbatim from BRK_WIN_CMDLINE when a parent set it (the variable is then removed),
// otherwise rebuilt by quoting the arguments.
std::wstring recordProgramArgs(int argc, char** argv);
HINSTANCE programInstance();

} // namespace plat::win
