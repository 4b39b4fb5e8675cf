// The save writer's entry point: one run serves one save or one load, chosen by the
// command line. The exit code is always 1; the outcome is in "saveLog.log" and the events.
#include "saver/Loading.h"
#include "saver/SaveLog.h"
#include "saver/Saving.h"

#include <plat/win.h>

#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int exitCode = 1;

// An unsigned decimal number of 32 bits; anything else is a failure of the run.
uint32_t toNumber(const std::wstring& text) {
    const std::string narrow = toUtf8(text);
    uint64_t value = 0;
    bool digits = !narrow.empty();
    for (char c : narrow) {
        if (c < '0' || c > '9' || value > UINT32_MAX) {
            digits = false;
            break;
        }
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    if (!digits || value > UINT32_MAX)
        throw std::invalid_argument("can't convert [" + narrow + "] to an unsigned number");
    return static_cast<uint32_t>(value);
}

void dispatch() {
    int count = 0;
    LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!args) {
        SAVELOG << "Bad command!";
        return;
    }
    std::vector<std::wstring> arguments(args, args + count);
    LocalFree(args);

    SAVELOG << "Argument count: " << count;
    if (count == 2) {
        const bool loaded = loadSaveFile(toUtf8(arguments[1]));
        SAVELOG << (loaded ? "LOAD SUCCESS" : "LOAD FAILED");
    } else if (count == 4) {
        std::string name = toUtf8(arguments[1]);
        if (!name.empty() && name[0] == '-')
            name.erase(0, 1);
        const uint32_t userMapCount = toNumber(arguments[3]);
        const uint32_t landSize = toNumber(arguments[2]);
        const bool saved = writeSaveFile(name, landSize, userMapCount);
        SAVELOG << (saved ? "SAVE SUCCESS" : "SAVE FAILED");
    } else {
        SAVELOG << "Bad arguments!";
    }
}

} // namespace

int WinMain(HINSTANCE, HINSTANCE, char*, int) {
    openSaveLog();
    try {
        dispatch();
    } catch (const std::exception& failure) {
        SAVELOG << "ERROR: " << failure.what();
    } catch (...) {
        SAVELOG << "ERROR: "
                << "Can't save data";
    }
    closeSaveLog();
    return exitCode;
}
