// The engine's log for the fuzz targets: nothing is written, and a stop of the program aborts,
// which the fuzzer reports as a crash.
#include <engine/core/Log.h>

#include <cstdlib>
#include <string>

namespace QNL {

uint64_t getLogLevel() {
    return 100;
}

void writeLogLine(const std::string&) {}
void writeLogLine(const char*, size_t) {}
void writeLogStatement(const char*, int, const char*, size_t) {}

bool openLogFile() {
    return true;
}

bool isLogFileOpen() {
    return true;
}

void stopProgram() {
    std::abort();
}

std::string logTimeStamp() {
    return std::string();
}

void LogStream::writePointer(const volatile void* pointer) {
    out_ << const_cast<const void*>(pointer);
}

LogLine::LogLine(const char* file, int line, bool stopAfter) : file_(file), line_(line), stopAfter_(stopAfter) {}

LogLine::~LogLine() {
    if (stopAfter_ && file_ && line_ >= 0)
        std::abort();
}

} // namespace QNL
