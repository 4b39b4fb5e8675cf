#include "engine/core/Log.h"

#include <plat/win.h>

#include <ctime>
#include <fstream>
#include <iomanip>
#include <mutex>

namespace QNL {

namespace {

constexpr uint64_t minimumLevel = 0;
constexpr DWORD stopMarker = 0xDEADDEAD;

// Both live until the process ends: workers that are never joined may log during exit.
std::ofstream& logStream() {
    static std::ofstream* stream = new std::ofstream();
    return *stream;
}

std::mutex& logLock() {
    static std::mutex* lock = new std::mutex();
    return *lock;
}

} // namespace

uint64_t getLogLevel() { return minimumLevel; }

void writeLogLine(const std::string& line) {
    std::lock_guard<std::mutex> guard(logLock());
    std::ofstream& stream = logStream();
    if (!stream.is_open())
        return;
    stream.write(line.data(), static_cast<std::streamsize>(line.size()));
    stream.flush();
}

bool isLogFileOpen() {
    std::lock_guard<std::mutex> guard(logLock());
    return logStream().is_open();
}

bool openLogFile() {
    std::lock_guard<std::mutex> guard(logLock());
    std::ofstream& stream = logStream();
    if (stream.is_open())
        stream.close();
    stream.open("log.log", std::ios::out | std::ios::binary | std::ios::trunc);
    if (stream.is_open())
        stream.clear();
    else
        stream.setstate(std::ios::failbit);
    return stream.is_open();
}

void stopProgram() { RaiseException(stopMarker, EXCEPTION_NONCONTINUABLE, 0, nullptr); }

std::string logTimeStamp() {
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%s-%02d %02d:%02d:%02d", local.tm_year + 1900, months[local.tm_mon],
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

void LogStream::writePointer(const volatile void* pointer) {
    std::ios_base::fmtflags flags = out_.flags();
    char fill = out_.fill();
    out_ << std::hex << std::uppercase << std::setw(sizeof(void*) * 2) << std::setfill('0')
         << reinterpret_cast<uintptr_t>(pointer);
    out_.flags(flags);
    out_.fill(fill);
}

LogLine::LogLine(const char* file, int line, bool stopAfter) : file_(file), line_(line), stopAfter_(stopAfter) {
    if (!stopAfter_ || getLogLevel() <= 3)
        stream_.raw() << logTimeStamp() << '\t';
}

LogLine::~LogLine() {
    if (!stopAfter_ || getLogLevel() <= 3) {
        stream_.raw() << "\t[" << file_ << " | " << line_ << "] \n";
        writeLogLine(stream_.raw().str());
    }
    if (stopAfter_)
        stopProgram();
}

} // namespace QNL
