// The kind and size of the image files the texture loader reads besides DDS (PNG, JPEG and
// BMP), from their headers, before anything is decoded. Shared by the loader and the image
// information; no state.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat::tex {

enum class ImageKind { Png, Jpeg, Bmp };

struct ImageHeader {
    ImageKind kind = ImageKind::Png;
    uint32_t width = 0;
    uint32_t height = 0;
};

// The most pixels decoded from one file: 256 MiB of RGBA, a 8192x8192 image.
constexpr uint64_t maxImagePixels = uint64_t(8192) * 8192;

// True for a PNG, JPEG or BMP file whose header gives a size of at least 1x1 (a BMP also
// holding all its rows); false for any other file, other kinds included.
bool readImageHeader(const uint8_t* bytes, size_t size, ImageHeader* header);

} // namespace plat::tex
