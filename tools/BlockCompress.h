// The build-time generators' block compression: square RGBA8 pictures written as BC1 (no
// alpha) or BC3 (with alpha) DDS files with their mip levels.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace blockcompress {

struct Texel {
    uint8_t r, g, b, a;
};

// A square picture, row by row.
using Image = std::vector<Texel>;

// The picture's 4 x 4 blocks, row by row: BC3 (alpha block, then colour block) or BC1. A
// side below 4 fills its one block by repeating the last row and column.
std::string compress(const Image& image, int side, bool withAlpha);
// The next mip level: each texel the mean of four.
Image halve(const Image& image, int side);
// The levels of a whole mip chain for a square of the side (a power of two): down to 1 x 1.
int fullMipChain(int side);
// A DDS file of the picture and mips - 1 smaller levels (side a power of two, mips at most
// its whole chain); false when it cannot be written. Makes the folder.
bool writeDds(const std::filesystem::path& path, Image image, int side, int mips, bool withAlpha);

} // namespace blockcompress
