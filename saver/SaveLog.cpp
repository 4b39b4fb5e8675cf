#include "saver/SaveLog.h"

#include <engine/core/Log.h>

#include <plat/text.h>

#include <fstream>
#include <mutex>

namespace {

// Both outlive every thread that may still log while the process ends.
std::ofstream& logFile() {
    static std::ofstream* file = new std::ofstream();
    return *file;
}

std::mutex& logLock() {
    static std::mutex* lock = new std::mutex();
    return *lock;
}

} // namespace

void openSaveLog() {
    std::lock_guard<std::mutex> guard(logLock());
    if (!logFile().is_open())
        logFile().open("saveLog.log", std::ios::out | std::ios::trunc);
}

void closeSaveLog() {
    std::lock_guard<std::mutex> guard(logLock());
    if (logFile().is_open())
        logFile().close();
}

void writeLog(const std::string& line) {
    std::lock_guard<std::mutex> guard(logLock());
    if (!logFile().is_open())
        return;
    logFile() << line;
    logFile().flush();
}

SaveLogLine::SaveLogLine() {
    line_ << QNL::logTimeStamp() << '\t';
}

SaveLogLine::~SaveLogLine() {
    line_ << '\n';
    writeLog(line_.str());
}

std::string toUtf8(const std::wstring& text) {
    return plat::base::wideToUtf8(text);
}
