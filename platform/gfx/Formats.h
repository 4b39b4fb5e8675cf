// Facts about DXGI formats: element sizes, blocks, families, and the clear encoders.
#pragma once

#include "plat/dxgi.h"

#include <cstdint>

namespace plat::gfx {

struct FormatInfo {
    UINT bytes = 0;  // per element, or per 4x4 block for block-compressed formats
    UINT block = 1;  // 1, or 4 for block-compressed formats
    UINT family = 0; // formats of one family share a typeless root and may view each other
    bool typeless = false;
    bool depth = false; // a depth-stencil format (D16, D24S8, D32, D32S8X24)
};

// bytes == 0 for formats the device does not know.
FormatInfo formatInfo(DXGI_FORMAT format);
inline bool knownFormat(DXGI_FORMAT format) {
    return formatInfo(format).bytes != 0;
}
// A depth format with a stencil plane.
inline bool hasStencil(DXGI_FORMAT format) {
    return format == DXGI_FORMAT_D24_UNORM_S8_UINT || format == DXGI_FORMAT_D32_FLOAT_S8X24_UINT;
}
inline bool sameFamily(DXGI_FORMAT a, DXGI_FORMAT b) {
    return formatInfo(a).family == formatInfo(b).family;
}
// The 8-bit and float formats a swap chain and the output's modes accept.
bool displayFormat(DXGI_FORMAT format);

// Writes one element of `format` holding the colour; false when the format has no encoder.
bool encodeColor(DXGI_FORMAT format, const float rgba[4], uint8_t* out);
// Depth and stencil into one element of a depth format; the flags pick what is written.
bool encodeDepthStencil(DXGI_FORMAT format, bool writeDepth, float depth, bool writeStencil, uint8_t stencil,
                        uint8_t* element);

uint16_t floatToHalf(float value);
float halfToFloat(uint16_t half);

// Reads one element of `format` as a colour (the inverse of encodeColor for the formats
// GenerateMips filters); false for formats without a decoder.
bool decodeColor(DXGI_FORMAT format, const uint8_t* element, float rgba[4]);
// Writes the low bits of each value into the matching channel of one element, as an
// unsigned-integer clear does (no conversion); false for formats without a channel layout.
bool encodeUintChannels(DXGI_FORMAT format, const uint32_t values[4], uint8_t* out);

} // namespace plat::gfx
