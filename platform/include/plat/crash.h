// Fault handling: the exception handler that writes crash dumps, and the report sender.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <type_traits>

namespace plat::crash {

// What the faulting thread saw.
struct ExceptionInfo {
    int signo = 0;
    int code = 0;             // si_code
    uintptr_t address = 0;    // fault address
    uint32_t marker = 0;      // the code given to RaiseException, 0 for other faults
    int threadId = 0;         // kernel thread id of the faulting thread
};

// Assertion details; the layer never has any, so callbacks always get null.
struct AssertionInfo;

// Runs before the dump is written; false leaves the fault to the system.
using FilterCallback = bool (*)(void* context, ExceptionInfo* exinfo, AssertionInfo* assertion);
// Runs on the handler thread after the dump was written (succeeded) or could not be.
// True: the process ends with status 128 + signal. False: the signal's default action follows.
using DumpCallback = bool (*)(const wchar_t* dumpFolder, const wchar_t* dumpId, void* context,
                              ExceptionInfo* exinfo, AssertionInfo* assertion, bool succeeded);

// Catches fatal signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS) and
// std::terminate. The faulting thread hands its record to a handler thread, which writes
// "<folder>/<id>.dmp" and runs the filter and the callback while the faulting thread waits.
// With BRK_CRASH=off nothing is installed. The latest handler created is the active one.
class ExceptionHandler {
public:
    enum HandlerType {
        HANDLER_NONE = 0,
        HANDLER_EXCEPTION = 1,
        HANDLER_INVALID_PARAMETER = 2, // no counterpart here
        HANDLER_PURECALL = 4,
        HANDLER_ALL = 7,
    };
    enum DumpType { DUMP_NORMAL = 0 };

    // An empty folder writes no dump; the callback then gets succeeded false.
    ExceptionHandler(const std::wstring& dumpFolder, FilterCallback filter, DumpCallback callback,
                     void* context, int handlerTypes, DumpType dumpType = DUMP_NORMAL);
    ~ExceptionHandler();
    ExceptionHandler(const ExceptionHandler&) = delete;
    ExceptionHandler& operator=(const ExceptionHandler&) = delete;

    // False when nothing was installed (BRK_CRASH=off).
    bool installed() const;
    const std::wstring& dumpFolder() const;

    struct State;

private:
    std::unique_ptr<State> state_;
};

// Gives the calling thread an alternate signal stack so that a stack overflow still
// reaches the handler. Threads call it first in their body; calling it again does nothing.
void prepareThread();

// A file written with plain system calls, for what a report writes while another thread is
// stopped for good: the C library's streams share a lock that such a thread may hold.
class ReportFile {
public:
    enum Mode { TRUNCATE, APPEND };
    // Creates the file, or opens it and truncates it or appends to it.
    explicit ReportFile(const char* path, Mode mode = TRUNCATE);
    ~ReportFile();
    ReportFile(const ReportFile&) = delete;
    ReportFile& operator=(const ReportFile&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    // False once any write failed (or the file is not open).
    bool write(const void* data, size_t size);
    // Whether every write and the close succeeded.
    bool close();

    // Copies a file over another with plain system calls; false when either cannot be opened
    // or a write failed.
    static bool copy(const char* from, const char* to);

    // Reads at most size - 1 bytes of a file into out and ends them with a zero; returns how
    // many were read (0 when the file cannot be read).
    static size_t read(const char* path, char* out, size_t size);

private:
    int fd_;
    bool ok_ = true;
};

// Text built in a fixed buffer, for a report made while another thread is stopped for good,
// perhaps holding the allocator's lock: nothing here allocates or takes a lock. Numbers are
// written as a default text stream writes them (integers in decimal, floating-point values with
// six significant digits, truth values as 1 or 0); what does not fit is cut off.
class ReportText {
public:
    ReportText(char* buffer, size_t capacity);
    ReportText(const ReportText&) = delete;
    ReportText& operator=(const ReportText&) = delete;

    ReportText& append(const char* text, size_t size);
    ReportText& operator<<(const char* text);
    ReportText& operator<<(const std::string& text) { return append(text.data(), text.size()); }
    // Wide text as UTF-8.
    ReportText& operator<<(const wchar_t* text);
    ReportText& operator<<(bool value) { return append(value ? "1" : "0", 1); }
    ReportText& operator<<(char c) { return append(&c, 1); }
    ReportText& operator<<(double value);
    ReportText& operator<<(float value) { return *this << static_cast<double>(value); }
    template <class T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>,
                                        int> = 0>
    ReportText& operator<<(T value) {
        if constexpr (std::is_signed_v<T>)
            return signedNumber(static_cast<int64_t>(value));
        else
            return unsignedNumber(static_cast<uint64_t>(value));
    }

    const char* c_str() const { return buffer_; }
    size_t size() const { return size_; }
    // False once something was cut off.
    bool complete() const { return complete_; }
    void clear();

private:
    ReportText& signedNumber(int64_t value);
    ReportText& unsignedNumber(uint64_t value);

    char* buffer_;
    size_t capacity_;
    size_t size_ = 0;
    bool complete_ = true;
};

// A thread made ahead for the report's steps that cannot avoid the allocator or a lock the
// stopped thread may hold: it runs one step at a time while the report waits a bounded time.
// A step that does not come back within its wait is left to itself; later steps are skipped
// until it has come back. Never destroyed.
class ReportHelper {
public:
    using Step = void (*)(void* data);
    // Starts the thread (which blocks the fault signals); made where allocating is fine.
    ReportHelper();
    ReportHelper(const ReportHelper&) = delete;
    ReportHelper& operator=(const ReportHelper&) = delete;

    // Runs step(data) on the helper and waits at most waitMs for it (negative: as long as it
    // takes). True when it came back; false when it did not, or was skipped.
    bool run(Step step, void* data, int waitMs);

    struct State;

private:
    State* state_;
};

// The result of an upload.
enum ReportResult {
    RESULT_FAILED = 0,
    RESULT_REJECTED = 1,   // HTTP 4xx
    RESULT_SUCCEEDED = 2,  // HTTP 2xx
    RESULT_THROTTLED = 3,  // never given: no report counts are kept
};

// Posts a multipart form: one text field per parameter, one file part per file entry
// (the part named after the key, holding the file at the value's path).
// The target is BRK_CRASH_URL, which replaces the given URL; without it the send fails at
// once and touches no network. Time-out 30 s.
class ReportSender {
public:
    explicit ReportSender(const std::wstring& countFile = std::wstring());
    ReportResult sendCrashReport(const std::wstring& url,
                                 const std::map<std::wstring, std::wstring>& parameters,
                                 const std::map<std::wstring, std::wstring>& files,
                                 std::wstring* reportCode = nullptr);
};

// Called with the signal and the marker the fault carries (the code given to
// RaiseException, 0 for other faults), on the handler thread while the faulting thread
// waits; then the process ends with status 128 + signal.
using FaultCallback = void (*)(int signo, uint32_t marker);

// An exception handler that writes no dump and runs only the callback.
// Returns false, installing nothing, when BRK_CRASH=off.
bool installMinimalHandler(FaultCallback callback);

} // namespace plat::crash
