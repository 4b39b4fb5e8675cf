// main() of the save writer: hands the command line to WinMain.
#include "main/ProgramArgs.h"
#include "plat/sanitizer.h"

#include <plat/text.h>

int WinMain(HINSTANCE instance, HINSTANCE previous, char* commandLine, int showCommand);

int main(int argc, char** argv) {
    std::string commandLine = plat::base::wideToUtf8(plat::win::recordProgramArgs(argc, argv));
    return WinMain(plat::win::programInstance(), nullptr, commandLine.data(), SW_SHOWDEFAULT);
}
