// The game's log: one file "log.log" in the working directory, one line per statement.
//
//   QLOG(3) << "Update FAILED! " << count;      // a log statement of level 3
//   QLOG_STOP << "No space for a new task";     // the log-and-stop idiom
//
// Any thread may log. A line is built by the calling thread; only its write and flush
// run under the log lock, so lines never interleave.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <sstream>
#include <string>
#include <type_traits>

namespace QNL {

// The minimum level; statements below it write nothing. It is 0 for the whole run.
uint64_t getLogLevel();

// Appends one finished line (line feed included) to the log file and flushes it.
// Drops the line silently while the file is not open.
void writeLogLine(const std::string& line);
void writeLogLine(const char* line, size_t size);
// Writes the line of one statement with the given message, made in a fixed buffer on the
// stack: a report that must not allocate logs through it. A message is cut at 16 KiB.
void writeLogStatement(const char* file, int line, const char* message, size_t size);

// For a report made while another thread is stopped for good, perhaps holding the log lock:
// while it lives, the calling thread's lines wait at most waitMs for the lock; once a wait has
// run out, they are appended to the file without the lock (the other threads keep waiting).
class LogLockWait {
public:
    explicit LogLockWait(int64_t waitMs);
    ~LogLockWait();
    LogLockWait(const LogLockWait&) = delete;
    LogLockWait& operator=(const LogLockWait&) = delete;

private:
    int64_t previous_;
};

// Opens "log.log" in the working directory for writing, truncating it. A stream that
// was open is closed first. Returns whether the file is open.
bool openLogFile();
// True while "log.log" is open for writing.
bool isLogFileOpen();

// Ends the program through the fault handler with the marker 0xDEADDEAD. Never returns.
[[noreturn]] void stopProgram();

// The bare name of a source file path, at compile time.
constexpr const char* sourceFileName(const char* path) {
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\')
            name = p + 1;
    return name;
}

// Where the bare name starts in a source file path.
constexpr std::size_t sourceFileNameOffset(const char* path) {
    return static_cast<std::size_t>(sourceFileName(path) - path);
}

// Streams message values: strings as they are, numbers in decimal, floating point with six
// significant digits, booleans as 1 or 0, pointers as upper-case hexadecimal digits.
class LogStream {
public:
    template <class T, std::enable_if_t<!std::is_pointer_v<std::decay_t<T>> ||
                                            std::is_same_v<std::decay_t<T>, const char*> ||
                                            std::is_same_v<std::decay_t<T>, char*> ||
                                            std::is_function_v<std::remove_pointer_t<std::decay_t<T>>>,
                                        int> = 0>
    LogStream& operator<<(const T& value) {
        // A null C string writes nothing; streamed, it would fail the stream and lose the rest
        // of the line.
        if constexpr (std::is_same_v<std::remove_cv_t<T>, const char*> ||
                      std::is_same_v<std::remove_cv_t<T>, char*>) {
            if (value == nullptr)
                return *this;
        }
        out_ << value;
        return *this;
    }
    template <class T, std::enable_if_t<!std::is_function_v<T> && !std::is_same_v<std::remove_cv_t<T>, char>,
                                        int> = 0>
    LogStream& operator<<(T* pointer) {
        writePointer(static_cast<const volatile void*>(pointer));
        return *this;
    }
    LogStream& operator<<(std::ios_base& (*manipulator)(std::ios_base&)) {
        out_ << manipulator;
        return *this;
    }
    std::ostringstream& raw() { return out_; }

private:
    void writePointer(const volatile void* pointer);
    std::ostringstream out_;
};

// One log statement: takes the time stamp when made, writes the line when destroyed.
// With stopAfter the program stops after the line is written.
class LogLine {
public:
    LogLine(const char* file, int line, bool stopAfter = false);
    ~LogLine();
    LogLine(const LogLine&) = delete;
    LogLine& operator=(const LogLine&) = delete;
    LogStream& stream() { return stream_; }

private:
    const char* file_;
    int line_;
    bool stopAfter_;
    LogStream stream_;
};

// "2020-Jul-14 09:05:03" for the current local time.
std::string logTimeStamp();
// The same into a buffer; returns its length.
size_t logTimeStamp(char (&text)[32]);
// The stamp of a UTC time at the given offset from UTC, computed without the C library.
size_t logTimeStampAt(std::time_t utc, long offsetSeconds, char (&text)[32]);

} // namespace QNL

// The offset is a template argument so that the path is scanned by the compiler, not on
// every guarded step.
#define QNL_SOURCE_FILE                                                                                      \
    (&__FILE__[::std::integral_constant<::std::size_t, ::QNL::sourceFileNameOffset(__FILE__)>::value])

// A log statement of the given level (0 to 3) under a source name of its own (a subsystem's
// lines under the subsystem's name).
#define QLOG_AS(source, level)                                                                               \
    if (::QNL::getLogLevel() > static_cast<uint64_t>(level)) {                                               \
    } else                                                                                                   \
        ::QNL::LogLine(source, __LINE__).stream()

// A log statement of the given level (0 to 3).
#define QLOG(level) QLOG_AS(QNL_SOURCE_FILE, level)

// A level-3 statement naming an impossible state, followed at once by stopProgram().
#define QLOG_STOP ::QNL::LogLine(QNL_SOURCE_FILE, __LINE__, true).stream()
