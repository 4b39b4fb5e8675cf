#include "game/CrashReporter.h"

#include <engine/Log.h>

#include <plat/crash.h>

#include <string>

namespace {

void onFault(int signo, uint32_t marker) {
    std::string line = QNL::logTimeStamp() + "\tCrash: signal " + std::to_string(signo);
    if (marker != 0) {
        char text[16];
        std::snprintf(text, sizeof text, "%08X", marker);
        line += std::string(" marker 0x") + text;
    }
    line += "\t[" + std::string(QNL_SOURCE_FILE) + " | " + std::to_string(__LINE__) + "] \n";
    QNL::writeLogLine(line);
}

} // namespace

void initCrashHandler() { plat::crash::installMinimalHandler(onFault); }
