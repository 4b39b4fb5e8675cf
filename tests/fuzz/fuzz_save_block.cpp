// A save block's stored form as the save writer loads it: the first four bytes give the
// block's unpacked length (as the header's entry does), the rest is the stored form.
#include "saver/BlockBuffer.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4)
        return 0;
    uint32_t unpacked = 0;
    std::memcpy(&unpacked, data, 4);
    // The writer's buffers are made by the header's length; a few MiB keep the runs quick.
    unpacked %= 1u << 20;
    BlockBuffer buffer("fuzz");
    if (!buffer.create(unpacked))
        return 0;
    buffer.decompress(data + 4, static_cast<uint32_t>(size - 4), unpacked);
    return 0;
}
