// The record a faulting thread hands to the handler thread, and the dump made from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <time.h>

namespace plat::crash {

struct CrashRecord {
    static constexpr uint32_t maxFrames = 64;
    int32_t signo;       // 0 asks the handler thread to end
    int32_t code;
    uint64_t address;
    uint32_t marker;
    int32_t threadId;
    uint64_t pthread;
    uint64_t context;    // the faulting thread's signal context, walked by the report side
    uint32_t frameCount;
    uint64_t frames[maxFrames];
    const char* symbols[maxFrames]; // filled by the report side where it could look them up
};

// Writes all of the bytes, again after interruptions; false when the descriptor fails.
bool writeAll(int fd, const void* data, size_t size);
// One read, again after interruptions: the count, 0 at the end, -1 on failure.
long readSome(int fd, void* data, size_t size);

// Milliseconds of the monotonic clock since start.
inline long millisecondsSince(const timespec& start) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
}

// Appends text to a fixed output buffer holding used bytes, calling flush() (which empties it)
// whenever it is full.
template <class Flush>
void putBuffered(char* buffer, size_t capacity, size_t& used, const char* text, size_t size, Flush flush) {
    while (size > 0) {
        if (used == capacity)
            flush();
        const size_t n = size < capacity - used ? size : capacity - used;
        for (size_t i = 0; i < n; ++i)
            buffer[used + i] = text[i];
        used += n;
        text += n;
        size -= n;
    }
}

// Blocks the fault signals that another thread may send to the whole process on a thread of
// the report, so that such a signal goes to a thread that reports it. SIGABRT stays open.
void keepAsynchronousFaultsAway();

// A dump id with its terminating zero.
constexpr size_t dumpIdSize = 37;

// A fresh id: 16 random bytes as 8-4-4-4-12 lower-case hex digits.
void newDumpId(char (&id)[dumpIdSize]);

// Writes the text dump; false when the file cannot be written. Like newDumpId it allocates
// nothing and takes no lock that the stopped thread may hold (only plain system calls and
// fixed buffers), so it runs whatever that thread was doing.
bool writeDump(const char* path, const char* id, const CrashRecord& record);

} // namespace plat::crash
