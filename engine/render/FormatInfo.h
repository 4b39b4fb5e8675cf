// Facts about DXGI format numbers: bits per element (per 4x4 block for the block-compressed
// formats) and the enum names that log lines print.
#pragma once

#include <cstdint>

namespace QNL {

// 0 for unknown formats and above 88.
uint32_t formatBitsPerElement(uint32_t format);
// "DXGI_FORMAT_R16G16B16A16_FLOAT" for 10; "FMT_Unknown" for numbers not known.
const char* formatName(uint32_t format);

} // namespace QNL
