// main() of the game: SIGINT, SIGTERM and SIGHUP close the window; hands the command line to wWinMain
// as one wide string.
#include "main/ProgramArgs.h"
#include "win/CloseSignals.h"

int wWinMain(HINSTANCE instance, HINSTANCE previous, wchar_t* commandLine, int showCommand);

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// A sanitizer build's leak check at exit, as the test programs run theirs
// (platform/testing/TestMain.cpp): without the sanitizer's record of dynamic TLS blocks, whose
// guess of a block's range faults its thread walk when the rasteriser's LLVM block begins 16
// bytes into a page. Read before ASAN_OPTIONS.
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}
#endif
#endif

int main(int argc, char** argv) {
    plat::win::closeOnTerminationSignals();
    std::wstring commandLine = plat::win::recordProgramArgs(argc, argv);
    return wWinMain(plat::win::programInstance(), nullptr, commandLine.data(), SW_SHOWDEFAULT);
}
