#include "crash/CrashRecord.h"

#include "plat/crash.h"

#include "plat/win/process.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace plat::crash {

namespace {

const char* signalName(int signo) {
    switch (signo) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    case SIGTRAP: return "SIGTRAP";
    case SIGSYS: return "SIGSYS";
    default: return "?";
    }
}

// The value in decimal, zero-terminated; returns its length.
size_t decimalText(int64_t value, char (&text)[24]) {
    char digits[24];
    char* end = digits + sizeof digits;
    char* p = end;
    uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    do
        *--p = static_cast<char>('0' + magnitude % 10);
    while ((magnitude /= 10) != 0);
    if (value < 0)
        *--p = '-';
    const size_t length = static_cast<size_t>(end - p);
    std::memcpy(text, p, length);
    text[length] = '\0';
    return length;
}

// Buffered text output to a file descriptor.
class DumpOut {
public:
    explicit DumpOut(ReportFile& file) : file_(file) {}

    DumpOut& operator<<(const char* text) { return put(text, std::strlen(text)); }
    DumpOut& operator<<(char c) { return put(&c, 1); }
    DumpOut& put(const char* text, size_t size) {
        putBuffered(buffer_, sizeof buffer_, used_, text, size, [this] { flush(); });
        return *this;
    }
    DumpOut& decimal(int64_t value) {
        char text[24];
        return put(text, decimalText(value, text));
    }
    // At least minDigits digits, zero-padded.
    DumpOut& hex(uint64_t value, int minDigits, bool upper = false) {
        const char* symbols = upper ? "0123456789ABCDEF" : "0123456789abcdef";
        char digits[16];
        char* end = digits + sizeof digits;
        char* p = end;
        do
            *--p = symbols[value & 0xF];
        while ((value >>= 4) != 0);
        while (end - p < minDigits)
            *--p = '0';
        return put(p, static_cast<size_t>(end - p));
    }
    // The rest of a file, as it is.
    void copyFile(const char* path) {
        const int in = open(path, O_RDONLY | O_CLOEXEC);
        if (in < 0)
            return;
        for (;;) {
            if (used_ == sizeof buffer_)
                flush();
            const long n = readSome(in, buffer_ + used_, sizeof buffer_ - used_);
            if (n <= 0)
                break;
            used_ += static_cast<size_t>(n);
        }
        close(in);
    }
    void finish() { flush(); }

private:
    void flush() {
        file_.write(buffer_, used_);
        used_ = 0;
    }

    ReportFile& file_;
    size_t used_ = 0;
    char buffer_[8192];
};

// The first line of a small file, without its line feed; empty when it cannot be read.
void readFirstLine(const char* path, char* out, size_t size) {
    const size_t length = ReportFile::read(path, out, size);
    if (char* feed = static_cast<char*>(std::memchr(out, '\n', length)))
        *feed = '\0';
}

void taskCommPath(const char* task, char (&path)[64]) {
    static const char head[] = "/proc/self/task/";
    const size_t taskLength = strnlen(task, sizeof path - sizeof head - 6);
    std::memcpy(path, head, sizeof head - 1);
    std::memcpy(path + sizeof head - 1, task, taskLength);
    std::memcpy(path + sizeof head - 1 + taskLength, "/comm", 6);
}


// The lines of a file, read through a fixed buffer; a line longer than it comes cut.
class LineReader {
public:
    explicit LineReader(const char* path) : fd_(open(path, O_RDONLY | O_CLOEXEC)) {}
    ~LineReader() {
        if (fd_ >= 0)
            close(fd_);
    }
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // The next line, without its line feed and zero-terminated; false at the end.
    bool next(char*& line) {
        for (;;) {
            if (char* feed = static_cast<char*>(std::memchr(buffer_ + start_, '\n', end_ - start_))) {
                *feed = '\0';
                line = buffer_ + start_;
                start_ = static_cast<size_t>(feed - buffer_) + 1;
                return true;
            }
            if (start_ > 0) {
                std::memmove(buffer_, buffer_ + start_, end_ - start_);
                end_ -= start_;
                start_ = 0;
            }
            if (end_ == sizeof buffer_ - 1) {
                // No line feed in a full buffer: hand the piece over as one line.
                buffer_[end_] = '\0';
                line = buffer_;
                start_ = end_ = 0;
                return true;
            }
            const long n = fd_ < 0 ? 0 : readSome(fd_, buffer_ + end_, sizeof buffer_ - 1 - end_);
            if (n <= 0) {
                if (end_ == 0)
                    return false;
                buffer_[end_] = '\0';
                line = buffer_;
                start_ = end_ = 0;
                return true;
            }
            end_ += static_cast<size_t>(n);
        }
    }

private:
    int fd_;
    size_t start_ = 0;
    size_t end_ = 0;
    char buffer_[PATH_MAX + 256];
};

uint64_t parseHex(const char*& p) {
    uint64_t value = 0;
    for (;; ++p) {
        const char c = *p;
        if (c >= '0' && c <= '9')
            value = value * 16 + static_cast<uint64_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            value = value * 16 + static_cast<uint64_t>(c - 'a' + 10);
        else
            return value;
    }
}

const char* skipField(const char* p) {
    while (*p && *p != ' ')
        ++p;
    while (*p == ' ')
        ++p;
    return p;
}

// Where each frame lies: its module's path and load base, from /proc/self/maps. The base is
// the start of the module's first mapping, as the loader reports it.
struct FrameModules {
    static constexpr int maxModules = 16;
    int moduleOf[CrashRecord::maxFrames];
    uint64_t base[CrashRecord::maxFrames];
    char paths[maxModules][PATH_MAX];
    int moduleCount = 0;

    void find(const CrashRecord& record, const uint64_t* lookups) {
        for (uint32_t i = 0; i < record.frameCount; ++i)
            moduleOf[i] = -1;
        char current[PATH_MAX] = {};
        uint64_t currentBase = 0;
        LineReader maps("/proc/self/maps");
        char* line = nullptr;
        while (maps.next(line)) {
            // "start-end perms offset dev inode   path"
            const char* p = line;
            const uint64_t start = parseHex(p);
            if (*p != '-')
                continue;
            ++p;
            const uint64_t end = parseHex(p);
            for (int field = 0; field < 5; ++field)
                p = skipField(p);
            if (*p == '\0')
                continue;
            if (std::strcmp(p, current) != 0) {
                std::strncpy(current, p, sizeof current - 1);
                currentBase = start;
            }
            for (uint32_t i = 0; i < record.frameCount; ++i)
                if (moduleOf[i] < 0 && lookups[i] >= start && lookups[i] < end) {
                    moduleOf[i] = moduleIndex(current);
                    base[i] = currentBase;
                }
        }
    }

private:
    int moduleIndex(const char* path) {
        for (int m = 0; m < moduleCount; ++m)
            if (std::strcmp(paths[m], path) == 0)
                return m;
        if (moduleCount == maxModules)
            return -1;
        size_t n = 0;
        for (; n < PATH_MAX - 1 && path[n] != '\0'; ++n)
            paths[moduleCount][n] = path[n];
        paths[moduleCount][n] = '\0';
        return moduleCount++;
    }
};

struct linux_dirent64_record {
    uint64_t inode;
    int64_t offset;
    unsigned short length;
    unsigned char type;
    char name[1];
};

void writeThreads(DumpOut& out) {
    const int tasks = open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (tasks < 0)
        return;
    alignas(8) char entries[4096];
    for (;;) {
        const long n = syscall(SYS_getdents64, tasks, entries, sizeof entries);
        if (n <= 0)
            break;
        for (long at = 0; at < n;) {
            const auto* entry = reinterpret_cast<const linux_dirent64_record*>(entries + at);
            at += entry->length;
            if (entry->name[0] == '.')
                continue;
            char path[64];
            taskCommPath(entry->name, path);
            char name[64];
            readFirstLine(path, name, sizeof name);
            out << entry->name << ' ' << name << '\n';
        }
    }
    close(tasks);
}

} // namespace

void newDumpId(char (&id)[dumpIdSize]) {
    unsigned char bytes[16] = {};
    size_t filled = 0;
    while (filled < sizeof bytes) {
        const ssize_t n = getrandom(bytes + filled, sizeof bytes - filled, GRND_NONBLOCK);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        filled += static_cast<size_t>(n);
    }
    if (filled < sizeof bytes) {
        // No entropy to be had at once: the clock and the ids still keep dumps apart.
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        uint64_t mix[2] = {static_cast<uint64_t>(now.tv_sec) * 1000000000ull + static_cast<uint64_t>(now.tv_nsec),
                           static_cast<uint64_t>(getpid()) << 32 | static_cast<uint64_t>(syscall(SYS_gettid))};
        for (uint64_t& word : mix) {
            word ^= word >> 33;
            word *= 0xff51afd7ed558ccdull;
            word ^= word >> 33;
        }
        std::memcpy(bytes, mix, sizeof bytes);
    }
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    const char* digits = "0123456789abcdef";
    char* p = id;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            *p++ = '-';
        *p++ = digits[bytes[i] >> 4];
        *p++ = digits[bytes[i] & 0xF];
    }
    *p = '\0';
}

bool writeDump(const char* path, const char* id, const CrashRecord& record) {
    ReportFile file(path);
    if (!file.isOpen())
        return false;
    DumpOut out(file);
    out << "BRACKENMOOR-CRASH 1\n";
    out << "id " << id << '\n';
    out << "pid ";
    out.decimal(getpid()) << '\n';
    out << "signal ";
    out.decimal(record.signo) << ' ' << signalName(record.signo) << '\n';
    out << "code ";
    out.decimal(record.code) << '\n';
    out << "address 0x";
    out.hex(record.address, 16) << '\n';
    out << "marker 0x";
    out.hex(record.marker, 8, true) << '\n';
    char name[256];
    if (!plat::win::copyThreadNameOf(static_cast<pthread_t>(record.pthread), name, sizeof name)) {
        char task[24];
        decimalText(record.threadId, task);
        char commPath[64];
        taskCommPath(task, commPath);
        readFirstLine(commPath, name, sizeof name);
    }
    out << "thread ";
    out.decimal(record.threadId) << ' ' << name << '\n';

    const uint32_t frameCount = record.frameCount < CrashRecord::maxFrames ? record.frameCount : CrashRecord::maxFrames;
    out << "frames ";
    out.decimal(record.frameCount) << '\n';
    // Return addresses point after the call; look the caller's instruction up.
    uint64_t lookups[CrashRecord::maxFrames];
    for (uint32_t i = 0; i < frameCount; ++i)
        lookups[i] = i == 0 ? record.frames[i] : record.frames[i] - 1;
    static FrameModules modules; // one dump at a time: the handler thread writes them all
    modules.moduleCount = 0;
    CrashRecord counted = record;
    counted.frameCount = frameCount;
    modules.find(counted, lookups);
    for (uint32_t i = 0; i < frameCount; ++i) {
        const int module = modules.moduleOf[i];
        out << "frame ";
        out.decimal(i) << " 0x";
        out.hex(record.frames[i], 16) << ' ' << (module < 0 ? "?" : modules.paths[module]) << "+0x";
        out.hex(module < 0 ? record.frames[i] : lookups[i] - modules.base[i], 1);
        if (record.symbols[i])
            out << ' ' << record.symbols[i];
        out << '\n';
    }

    out << "threads\n";
    writeThreads(out);

    out << "maps\n";
    out.copyFile("/proc/self/maps");
    out.finish();
    return file.close();
}

} // namespace plat::crash
