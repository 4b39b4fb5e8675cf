// Decodes the PNG, JPEG and BMP files that the texture loader reads into 8-bit RGBA rows:
// PNG through libpng, JPEG through libjpeg, BMP through stb_image. No state.
#pragma once

#include "texload/ImageHeader.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace plat::tex {

// The image's pixels as rows of width * 4 bytes; false, with pixels empty, for a file that
// does not decode or whose size differs from the header's.
bool decodeImage(const uint8_t* bytes, size_t size, const ImageHeader& header, std::vector<uint8_t>& pixels);

} // namespace plat::tex
