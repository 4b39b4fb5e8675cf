// The game's entry point.
#include "game/app/Brackenmoor.h"
#include "game/app/CrashReporter.h"
#include "game/save/SaveDocumentArena.h"

#include <engine/core/Log.h>

#include <plat/win.h>

#include <pugixml.hpp>

// Drivers of machines with two graphics processors read these and run the game on the
// high-performance one.
extern "C" {
__attribute__((visibility("default"), used)) DWORD NvOptimusEnablement = 1;
__attribute__((visibility("default"), used)) DWORD AmdPowerXpressRequestHighPerformance = 1;
}

namespace {

// "log.log" is opened (created or truncated) before the entry point runs.
[[maybe_unused]] const bool logOpened = QNL::openLogFile();

} // namespace

int wWinMain(HINSTANCE instance, HINSTANCE, wchar_t* commandLine, int showCommand) {
    pugi::set_memory_management_functions(QNL::xmlAllocate, QNL::xmlDeallocate);
    QNL::SaveDocumentArena::prepare();
    if (!IsDebuggerPresent())
        QNL::initCrashHandler();
    return QNL::runGame(instance, commandLine, showCommand);
}
