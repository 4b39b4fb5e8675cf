// The fuzz input as a file, for readers that take a path: one file per process in /dev/shm
// (or the temporary folder), rewritten for every input.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace fuzzfile {

inline const std::string& path(const char* suffix) {
    static const std::string made = [suffix] {
        const char* shm = "/dev/shm";
        const char* folder = access(shm, W_OK) == 0 ? shm : (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
        return std::string(folder) + "/brk-fuzz-" + std::to_string(getpid()) + suffix;
    }();
    return made;
}

inline const std::string& write(const uint8_t* data, size_t size, const char* suffix) {
    const std::string& at = path(suffix);
    std::ofstream(at, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                 static_cast<std::streamsize>(size));
    return at;
}

} // namespace fuzzfile
