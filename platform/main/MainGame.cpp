// main() of the game: SIGINT, SIGTERM and SIGHUP close the window; hands the command line to wWinMain
// as one wide string.
#include "main/ProgramArgs.h"
#include "plat/sanitizer.h"
#include "win/CloseSignals.h"

int wWinMain(HINSTANCE instance, HINSTANCE previous, wchar_t* commandLine, int showCommand);

int main(int argc, char** argv) {
    plat::win::closeOnTerminationSignals();
    std::wstring commandLine = plat::win::recordProgramArgs(argc, argv);
    return wWinMain(plat::win::programInstance(), nullptr, commandLine.data(), SW_SHOWDEFAULT);
}
