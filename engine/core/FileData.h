// The whole content of one file, as FS::readFile returns it. Copies share the one buffer,
// which goes with the last copy; the buffer may be handed between threads.
#pragma once

#include <boost/shared_array.hpp>

#include <cstdint>
#include <string>

namespace QNL {

struct FileData {
    // The number of bytes read; 0 for a missing or empty file.
    uint32_t size = 0;
    // Exactly size raw bytes, not zero-terminated; null when size is 0.
    boost::shared_array<uint8_t> data;

    // The bytes as a narrow string, embedded zero bytes kept; empty when size is 0.
    std::string toString() const;
};

} // namespace QNL
