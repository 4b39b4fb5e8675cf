// The fuzz input as the file layer's file record (a copy of the bytes), for readers that take
// the record FS::readFile returns.
#pragma once

#include "engine/core/FileData.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace fuzzfile {

inline QNL::FileData asFileData(const uint8_t* data, size_t size) {
    QNL::FileData file;
    if (size == 0)
        return file;
    file.size = static_cast<uint32_t>(size);
    file.data.reset(new uint8_t[size]);
    std::memcpy(file.data.get(), data, size);
    return file;
}

} // namespace fuzzfile
