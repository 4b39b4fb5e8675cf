// The game's entry point.
#include "game/Brackenmoor.h"
#include "game/CrashReporter.h"

#include <engine/Log.h>

#include <plat/win.h>

int wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int) {
    QNL::openLogFile();
    if (!IsDebuggerPresent())
        QNL::initCrashHandler();
    QLOG(0) << "Brackenmoor started";
    // A pack that cannot be mounted ends the program with 0, as the rest of the start-up
    // (window, services, main loop) does for now.
    mountDataPacks();
    return 0;
}
