#include "tests/fuzz/FuzzReadFile.h"

#include "engine/core/FS.h"

#include <cstring>
#include <string>

namespace {
const uint8_t* servedData = nullptr;
size_t servedSize = 0;
} // namespace

namespace fuzzfile {

void serve(const uint8_t* data, size_t size) {
    servedData = data;
    servedSize = size;
}

} // namespace fuzzfile

namespace QNL::FS {

uint32_t getFileSize(const std::wstring&, int* error) {
    if (servedSize == 0 && error)
        *error = 1;
    return static_cast<uint32_t>(servedSize);
}

FileData readFile(const std::wstring&, bool* unreadable) {
    if (unreadable)
        *unreadable = false;
    FileData file;
    if (servedSize == 0)
        return file;
    file.size = static_cast<uint32_t>(servedSize);
    file.data.reset(new uint8_t[servedSize]);
    std::memcpy(file.data.get(), servedData, servedSize);
    return file;
}

} // namespace QNL::FS
