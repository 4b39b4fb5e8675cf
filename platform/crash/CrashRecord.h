// The record a faulting thread hands to the handler thread, and the dump made from it.
#pragma once

#include <cstdint>
#include <string>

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
};

// A fresh id: 16 random bytes as 8-4-4-4-12 lower-case hex digits.
std::string newDumpId();

// Writes the text dump; false when the file cannot be written.
bool writeDump(const std::string& path, const std::string& id, const CrashRecord& record);

} // namespace plat::crash
