// The picture a new workshop item starts with: a 256 x 256 RGBA PNG file.
#pragma once

#include <cstdint>
#include <vector>

namespace QNL {

// The bytes of the PNG file (stored, uncompressed deflate blocks).
const std::vector<uint8_t>& getDefaultIconPng();

} // namespace QNL
