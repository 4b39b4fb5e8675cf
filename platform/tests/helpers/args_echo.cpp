// Test helper: writes the command line it was given (BRK_WIN_CMDLINE) and its arguments,
// one per line, to "args_echo.out" in its working folder. With the argument "--wait" it then
// stays until it is killed (at most 30 s).
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

int main(int argc, char** argv) {
    bool wait = false;
    {
        std::ofstream out("args_echo.tmp", std::ios::trunc);
        const char* line = std::getenv("BRK_WIN_CMDLINE");
        out << (line ? line : "<none>") << '\n';
        for (int i = 1; i < argc; ++i) {
            out << argv[i] << '\n';
            wait |= std::strcmp(argv[i], "--wait") == 0;
        }
    }
    std::rename("args_echo.tmp", "args_echo.out");
    for (int i = 0; wait && i < 300; ++i)
        usleep(100000);
    return 0;
}
