// Facts about DXGI format numbers: bits per element (per 4x4 block for the block-compressed
// formats), the enum names that log lines print and the read formats of typeless ones.
#pragma once

#include <cstdint>
#include <string>

namespace QNL {

// 0 for unknown formats and above 88.
uint32_t formatBitsPerElement(uint32_t format);
// The DXGI_FORMAT constant's name: "DXGI_FORMAT_R16G16B16A16_FLOAT" for 10, names for 0 to
// 115 and "DXGI_FORMAT_FORCE_UINT" for 0xFFFFFFFF; "FMT_Unknown" for any other number.
std::string getFormatName(uint32_t format);
// The format that shaders read a depth-style typeless format through; others unchanged.
uint32_t typelessToView(uint32_t format);

} // namespace QNL
