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
    if (!mountDataPacks())
        return 0;
    return 0;
}
