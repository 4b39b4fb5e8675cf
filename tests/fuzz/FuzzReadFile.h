// The file layer of the fuzz targets whose reader asks FS::readFile (and FS::getFileSize) for
// its file: every path reads as the bytes handed to serve (none: an empty, missing file).
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzzfile {

// The bytes every following FS::readFile returns; the caller keeps them alive.
void serve(const uint8_t* data, size_t size);

} // namespace fuzzfile
