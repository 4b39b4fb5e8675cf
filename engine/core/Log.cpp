#include "engine/core/Log.h"

#include "engine/core/LockWithin.h"

#include <plat/crash.h>
#include <plat/win.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <ctime>
#include <filesystem>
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

// The log file's full path, set under the lock; openLogPath points to it while it is open.
char logPath[4096];
std::atomic<const char*> openLogPath{nullptr};

// How long this thread's lines wait for the log lock; negative: as long as it takes.
thread_local int64_t lockWaitMs = -1;
// Set once a bounded wait ran out: the lock is taken for good.
std::atomic<bool> lockLost{false};

void writeUnderLock(const char* line, size_t size) {
    std::ofstream& stream = logStream();
    if (!stream.is_open())
        return;
    stream.write(line, static_cast<std::streamsize>(size));
    stream.flush();
}

// Appends text to a line being made in a fixed buffer, as far as it fits.
void appendText(char* line, size_t& size, size_t capacity, const char* text, size_t length) {
    if (length > capacity - size)
        length = capacity - size;
    std::memcpy(line + size, text, length);
    size += length;
}

// The local time's offset from UTC as the last ordinary time stamp found it.
std::atomic<long> localOffsetSeconds{0};
std::atomic<bool> localOffsetKnown{false};

size_t formatLogTime(int year, int month, int day, int hour, int minute, int second, char (&text)[32]) {
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const int length = std::snprintf(text, sizeof text, "%04d-%s-%02d %02d:%02d:%02d", year, months[month], day,
                                     hour, minute, second);
    return length > 0 ? std::min<size_t>(static_cast<size_t>(length), sizeof text - 1) : 0;
}

} // namespace

uint64_t getLogLevel() { return minimumLevel; }

void writeLogLine(const std::string& line) { writeLogLine(line.data(), line.size()); }

void writeLogLine(const char* line, size_t size) {
    std::mutex& lock = logLock();
    if (lockWaitMs < 0) {
        std::lock_guard<std::mutex> guard(lock);
        writeUnderLock(line, size);
        return;
    }
    if (!lockLost && lockWithin([&lock] { return lock.try_lock(); }, std::chrono::milliseconds(lockWaitMs))) {
        std::lock_guard<std::mutex> guard(lock, std::adopt_lock);
        writeUnderLock(line, size);
        return;
    }
    lockLost = true;
    // The holder is stopped, perhaps in the middle of a write: append beside its stream, which
    // has written every line before the one it was writing.
    if (const char* path = openLogPath.load())
        plat::crash::ReportFile(path, plat::crash::ReportFile::APPEND).write(line, size);
}

void writeLogStatement(const char* file, int line, const char* message, size_t size) {
    constexpr size_t messageLimit = 16384;
    char text[messageLimit + 256];
    char stamp[32];
    size_t length = 0;
    appendText(text, length, sizeof text, stamp, logTimeStamp(stamp));
    appendText(text, length, sizeof text, "\t", 1);
    appendText(text, length, length + messageLimit, message, size);
    appendText(text, length, sizeof text, "\t[", 2);
    appendText(text, length, sizeof text, file, std::strlen(file) < 128 ? std::strlen(file) : 128);
    char number[24];
    const int digits = std::snprintf(number, sizeof number, " | %d] \n", line);
    appendText(text, length, sizeof text, number, digits > 0 ? static_cast<size_t>(digits) : 0);
    writeLogLine(text, length);
}

LogLockWait::LogLockWait(int64_t waitMs) : previous_(lockWaitMs) { lockWaitMs = waitMs; }

LogLockWait::~LogLockWait() { lockWaitMs = previous_; }

bool isLogFileOpen() {
    std::lock_guard<std::mutex> guard(logLock());
    return logStream().is_open();
}

bool openLogFile() {
    std::lock_guard<std::mutex> guard(logLock());
    std::ofstream& stream = logStream();
    if (stream.is_open())
        stream.close();
    openLogPath = nullptr;
    stream.open("log.log", std::ios::out | std::ios::binary | std::ios::trunc);
    if (stream.is_open())
        stream.clear();
    else
        stream.setstate(std::ios::failbit);
    std::error_code error;
    const std::string path = (std::filesystem::current_path(error) / "log.log").string();
    if (stream.is_open() && !error && path.size() < sizeof logPath) {
        std::memcpy(logPath, path.c_str(), path.size() + 1);
        openLogPath = logPath;
    }
    return stream.is_open();
}

void stopProgram() { RaiseException(stopMarker, EXCEPTION_NONCONTINUABLE, 0, nullptr); }

std::string logTimeStamp() {
    char text[32];
    logTimeStamp(text);
    return text;
}

size_t logTimeStamp(char (&text)[32]) {
    const std::time_t now = std::time(nullptr);
    // A report made beside a stopped thread skips the C library's time-zone lock, which that
    // thread may hold, and uses the offset the last ordinary line found.
    if (lockWaitMs >= 0 && localOffsetKnown.load(std::memory_order_acquire))
        return logTimeStampAt(now, localOffsetSeconds.load(std::memory_order_relaxed), text);
    std::tm local{};
    localtime_r(&now, &local);
    localOffsetSeconds.store(local.tm_gmtoff, std::memory_order_relaxed);
    localOffsetKnown.store(true, std::memory_order_release);
    return formatLogTime(local.tm_year + 1900, local.tm_mon, local.tm_mday, local.tm_hour, local.tm_min,
                         local.tm_sec, text);
}

size_t logTimeStampAt(std::time_t utc, long offsetSeconds, char (&text)[32]) {
    // Days since 1970-01-01 to the civil date (proleptic Gregorian), in 400-year eras.
    const int64_t seconds = static_cast<int64_t>(utc) + offsetSeconds;
    int64_t days = seconds / 86400;
    int64_t inDay = seconds % 86400;
    if (inDay < 0) {
        inDay += 86400;
        --days;
    }
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t dayOfEra = days - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
    const int64_t day = dayOfYear - (153 * monthFromMarch + 2) / 5 + 1;
    const int64_t month = monthFromMarch < 10 ? monthFromMarch + 2 : monthFromMarch - 10;
    const int64_t year = yearOfEra + era * 400 + (month < 2 ? 1 : 0);
    return formatLogTime(static_cast<int>(year), static_cast<int>(month), static_cast<int>(day),
                         static_cast<int>(inDay / 3600), static_cast<int>(inDay / 60 % 60),
                         static_cast<int>(inDay % 60), text);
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
        // A value that failed the stream loses what follows it in the message, not the line's end.
        stream_.raw().clear();
        stream_.raw() << "\t[" << file_ << " | " << line_ << "] \n";
        writeLogLine(stream_.raw().str());
    }
    if (stopAfter_)
        stopProgram();
}

} // namespace QNL
