#include "gfx/Formats.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace plat::gfx {

namespace {

FormatInfo make(UINT bytes, UINT family, bool typeless = false, UINT block = 1, bool depth = false) {
    FormatInfo info;
    info.bytes = bytes;
    info.family = family;
    info.typeless = typeless;
    info.block = block;
    info.depth = depth;
    return info;
}

uint32_t unorm(float v, uint32_t max) {
    if (!(v > 0.0f))
        return 0;
    if (v >= 1.0f)
        return max;
    return static_cast<uint32_t>(std::lround(v * static_cast<float>(max)));
}

int32_t snorm(float v, int32_t max) {
    if (std::isnan(v))
        return 0;
    v = std::clamp(v, -1.0f, 1.0f);
    return static_cast<int32_t>(std::lround(v * static_cast<float>(max)));
}

uint32_t toUint(float v, uint32_t max) {
    if (!(v > 0.0f))
        return 0;
    if (v >= static_cast<float>(max))
        return max;
    return static_cast<uint32_t>(v);
}

float linearToSrgb(float v) {
    if (!(v > 0.0f))
        return 0.0f;
    if (v >= 1.0f)
        return 1.0f;
    return v <= 0.0031308f ? v * 12.92f : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
}

void put16(uint8_t* out, uint16_t v) {
    std::memcpy(out, &v, 2);
}
void put32(uint8_t* out, uint32_t v) {
    std::memcpy(out, &v, 4);
}
void putFloat(uint8_t* out, float v) {
    std::memcpy(out, &v, 4);
}

// A small unsigned float (5-bit exponent, `mantissaBits` mantissa) from the half encoding.
uint32_t smallFloat(float v, int mantissaBits) {
    if (std::isnan(v))
        return (0x1Fu << mantissaBits) | 1u;
    if (!(v > 0.0f))
        return 0;
    uint32_t half = floatToHalf(v) & 0x7FFFu;
    if ((half >> 10) == 0x1F)
        return 0x1Fu << mantissaBits; // infinity
    int shift = 10 - mantissaBits;
    uint32_t rounded = (half + (1u << (shift - 1))) >> shift;
    return std::min<uint32_t>(rounded, 0x1Fu << mantissaBits);
}

} // namespace

FormatInfo formatInfo(DXGI_FORMAT format) {
    const UINT f = format;
    if (f >= 1 && f <= 4)
        return make(16, 1, f == 1);
    if (f >= 5 && f <= 8)
        return make(12, 5, f == 5);
    if (f >= 9 && f <= 14)
        return make(8, 9, f == 9);
    if (f >= 15 && f <= 18)
        return make(8, 15, f == 15);
    if (f >= 19 && f <= 22)
        return make(8, 19, f == 19, 1, f == 20);
    if (f >= 23 && f <= 25)
        return make(4, 23, f == 23);
    if (f == 26)
        return make(4, 26);
    if (f >= 27 && f <= 32)
        return make(4, 27, f == 27);
    if (f >= 33 && f <= 38)
        return make(4, 33, f == 33);
    if (f >= 39 && f <= 43)
        return make(4, 39, f == 39, 1, f == 40);
    if (f >= 44 && f <= 47)
        return make(4, 44, f == 44, 1, f == 45);
    if (f >= 48 && f <= 52)
        return make(2, 48, f == 48);
    if (f >= 53 && f <= 59)
        return make(2, 53, f == 53, 1, f == 55);
    if (f >= 60 && f <= 64)
        return make(1, 60, f == 60);
    if (f == 65)
        return make(1, 65);
    if (f == 67)
        return make(4, 67);
    if (f >= 70 && f <= 72)
        return make(8, 70, f == 70, 4);
    if (f >= 73 && f <= 75)
        return make(16, 73, f == 73, 4);
    if (f >= 76 && f <= 78)
        return make(16, 76, f == 76, 4);
    if (f >= 79 && f <= 81)
        return make(8, 79, f == 79, 4);
    if (f >= 82 && f <= 84)
        return make(16, 82, f == 82, 4);
    if (f == 85 || f == 86)
        return make(2, f);
    if (f == 87 || f == 90 || f == 91)
        return make(4, 90, f == 90);
    if (f == 88 || f == 92 || f == 93)
        return make(4, 92, f == 92);
    if (f == 89)
        return make(4, 89);
    if (f >= 94 && f <= 96)
        return make(16, 94, f == 94, 4);
    if (f >= 97 && f <= 99)
        return make(16, 97, f == 97, 4);
    if (f == 115)
        return make(2, 115);
    return {};
}

bool displayFormat(DXGI_FORMAT format) {
    switch (format) {
    case DXGI_FORMAT_R8G8B8A8_UNORM:
    case DXGI_FORMAT_R8G8B8A8_UNORM_SRGB:
    case DXGI_FORMAT_B8G8R8A8_UNORM:
    case DXGI_FORMAT_B8G8R8A8_UNORM_SRGB:
    case DXGI_FORMAT_R10G10B10A2_UNORM:
    case DXGI_FORMAT_R16G16B16A16_FLOAT:
        return true;
    default:
        return false;
    }
}

uint16_t floatToHalf(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    const uint32_t sign = (bits >> 16) & 0x8000u;
    const uint32_t exponent = (bits >> 23) & 0xFFu;
    uint32_t mantissa = bits & 0x7FFFFFu;
    if (exponent == 0xFF) // infinity or NaN
        return static_cast<uint16_t>(sign | 0x7C00u | (mantissa ? 0x200u : 0u));
    int e = static_cast<int>(exponent) - 127 + 15;
    if (e >= 0x1F)
        return static_cast<uint16_t>(sign | 0x7C00u);
    if (e <= 0) { // denormal half or zero
        if (e < -10)
            return static_cast<uint16_t>(sign);
        mantissa |= 0x800000u;
        const int shift = 14 - e;
        uint32_t half = mantissa >> shift;
        const uint32_t rest = mantissa & ((1u << shift) - 1u);
        const uint32_t halfway = 1u << (shift - 1);
        if (rest > halfway || (rest == halfway && (half & 1u)))
            ++half;
        return static_cast<uint16_t>(sign | half);
    }
    uint32_t half = (static_cast<uint32_t>(e) << 10) | (mantissa >> 13);
    const uint32_t rest = mantissa & 0x1FFFu;
    if (rest > 0x1000u || (rest == 0x1000u && (half & 1u)))
        ++half; // may carry into the exponent, up to infinity: correct rounding
    return static_cast<uint16_t>(sign | half);
}

bool encodeColor(DXGI_FORMAT format, const float c[4], uint8_t* out) {
    switch (format) {
    case DXGI_FORMAT_R8G8B8A8_UNORM:
        for (int i = 0; i < 4; ++i)
            out[i] = static_cast<uint8_t>(unorm(c[i], 255));
        return true;
    case DXGI_FORMAT_R8G8B8A8_UNORM_SRGB:
        for (int i = 0; i < 3; ++i)
            out[i] = static_cast<uint8_t>(unorm(linearToSrgb(c[i]), 255));
        out[3] = static_cast<uint8_t>(unorm(c[3], 255));
        return true;
    case DXGI_FORMAT_R8G8B8A8_UINT:
        for (int i = 0; i < 4; ++i)
            out[i] = static_cast<uint8_t>(toUint(c[i], 255));
        return true;
    case DXGI_FORMAT_R8G8B8A8_SNORM:
        for (int i = 0; i < 4; ++i)
            out[i] = static_cast<uint8_t>(static_cast<int8_t>(snorm(c[i], 127)));
        return true;
    case DXGI_FORMAT_B8G8R8A8_UNORM:
    case DXGI_FORMAT_B8G8R8X8_UNORM:
        out[0] = static_cast<uint8_t>(unorm(c[2], 255));
        out[1] = static_cast<uint8_t>(unorm(c[1], 255));
        out[2] = static_cast<uint8_t>(unorm(c[0], 255));
        out[3] = format == DXGI_FORMAT_B8G8R8X8_UNORM ? 255 : static_cast<uint8_t>(unorm(c[3], 255));
        return true;
    case DXGI_FORMAT_B8G8R8A8_UNORM_SRGB:
        out[0] = static_cast<uint8_t>(unorm(linearToSrgb(c[2]), 255));
        out[1] = static_cast<uint8_t>(unorm(linearToSrgb(c[1]), 255));
        out[2] = static_cast<uint8_t>(unorm(linearToSrgb(c[0]), 255));
        out[3] = static_cast<uint8_t>(unorm(c[3], 255));
        return true;
    case DXGI_FORMAT_R8_UNORM:
        out[0] = static_cast<uint8_t>(unorm(c[0], 255));
        return true;
    case DXGI_FORMAT_A8_UNORM:
        out[0] = static_cast<uint8_t>(unorm(c[3], 255));
        return true;
    case DXGI_FORMAT_R8G8_UNORM:
        out[0] = static_cast<uint8_t>(unorm(c[0], 255));
        out[1] = static_cast<uint8_t>(unorm(c[1], 255));
        return true;
    case DXGI_FORMAT_B4G4R4A4_UNORM:
        put16(out, static_cast<uint16_t>(unorm(c[2], 15) | (unorm(c[1], 15) << 4) | (unorm(c[0], 15) << 8) |
                                         (unorm(c[3], 15) << 12)));
        return true;
    case DXGI_FORMAT_B5G6R5_UNORM:
        put16(out, static_cast<uint16_t>(unorm(c[2], 31) | (unorm(c[1], 63) << 5) | (unorm(c[0], 31) << 11)));
        return true;
    case DXGI_FORMAT_R10G10B10A2_UNORM:
        put32(out, unorm(c[0], 1023) | (unorm(c[1], 1023) << 10) | (unorm(c[2], 1023) << 20) |
                       (unorm(c[3], 3) << 30));
        return true;
    case DXGI_FORMAT_R11G11B10_FLOAT:
        put32(out, smallFloat(c[0], 6) | (smallFloat(c[1], 6) << 11) | (smallFloat(c[2], 5) << 22));
        return true;
    case DXGI_FORMAT_R16_FLOAT:
    case DXGI_FORMAT_R16G16_FLOAT:
    case DXGI_FORMAT_R16G16B16A16_FLOAT: {
        const int n = format == DXGI_FORMAT_R16_FLOAT ? 1 : format == DXGI_FORMAT_R16G16_FLOAT ? 2 : 4;
        for (int i = 0; i < n; ++i)
            put16(out + 2 * i, floatToHalf(c[i]));
        return true;
    }
    case DXGI_FORMAT_R16_UNORM:
        put16(out, static_cast<uint16_t>(unorm(c[0], 65535)));
        return true;
    case DXGI_FORMAT_R16G16B16A16_UNORM:
        for (int i = 0; i < 4; ++i)
            put16(out + 2 * i, static_cast<uint16_t>(unorm(c[i], 65535)));
        return true;
    case DXGI_FORMAT_R32_FLOAT:
    case DXGI_FORMAT_R32G32_FLOAT:
    case DXGI_FORMAT_R32G32B32_FLOAT:
    case DXGI_FORMAT_R32G32B32A32_FLOAT: {
        const int n = format == DXGI_FORMAT_R32_FLOAT      ? 1
                      : format == DXGI_FORMAT_R32G32_FLOAT ? 2
                      : format == DXGI_FORMAT_R32G32B32_FLOAT ? 3
                                                               : 4;
        for (int i = 0; i < n; ++i)
            putFloat(out + 4 * i, c[i]);
        return true;
    }
    case DXGI_FORMAT_R32_UINT:
        put32(out, toUint(c[0], 0xFFFFFFFFu));
        return true;
    case DXGI_FORMAT_R32G32B32A32_UINT:
        for (int i = 0; i < 4; ++i)
            put32(out + 4 * i, toUint(c[i], 0xFFFFFFFFu));
        return true;
    default:
        return false;
    }
}

bool encodeDepthStencil(DXGI_FORMAT format, bool writeDepth, float depth, bool writeStencil, uint8_t stencil,
                        uint8_t* element) {
    switch (format) {
    case DXGI_FORMAT_D16_UNORM:
        if (writeDepth)
            put16(element, static_cast<uint16_t>(unorm(depth, 65535)));
        return true;
    case DXGI_FORMAT_D24_UNORM_S8_UINT: {
        uint32_t word;
        std::memcpy(&word, element, 4);
        if (writeDepth)
            word = (word & 0xFF000000u) | unorm(depth, 0xFFFFFFu);
        if (writeStencil)
            word = (word & 0x00FFFFFFu) | (static_cast<uint32_t>(stencil) << 24);
        put32(element, word);
        return true;
    }
    case DXGI_FORMAT_D32_FLOAT:
        if (writeDepth)
            putFloat(element, depth);
        return true;
    case DXGI_FORMAT_D32_FLOAT_S8X24_UINT:
        if (writeDepth)
            putFloat(element, depth);
        if (writeStencil)
            element[4] = stencil;
        return true;
    default:
        return false;
    }
}

float halfToFloat(uint16_t half) {
    const uint32_t sign = uint32_t(half & 0x8000u) << 16;
    const uint32_t exponent = (half >> 10) & 0x1Fu;
    uint32_t mantissa = half & 0x3FFu;
    uint32_t bits;
    if (exponent == 0x1F) {
        bits = sign | 0x7F800000u | (mantissa << 13);
    } else if (exponent != 0) {
        bits = sign | ((exponent + 112) << 23) | (mantissa << 13);
    } else if (mantissa == 0) {
        bits = sign;
    } else { // denormal half: normalise
        int e = 113;
        while (!(mantissa & 0x400u)) {
            mantissa <<= 1;
            --e;
        }
        bits = sign | (uint32_t(e) << 23) | ((mantissa & 0x3FFu) << 13);
    }
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

namespace {

float srgbToLinear(float v) {
    return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
}

uint16_t get16(const uint8_t* in) {
    uint16_t v;
    std::memcpy(&v, in, 2);
    return v;
}

uint32_t get32(const uint8_t* in) {
    uint32_t v;
    std::memcpy(&v, in, 4);
    return v;
}

// Bits per channel in memory order, and which RGBA channel each one holds.
struct ChannelLayout {
    int count = 0;
    int bits[4] = {};
    int channel[4] = {0, 1, 2, 3};
};

ChannelLayout channelLayout(DXGI_FORMAT format) {
    ChannelLayout l;
    auto set = [&l](std::initializer_list<int> bits) {
        for (int b : bits)
            l.bits[l.count++] = b;
    };
    switch (format) {
    case DXGI_FORMAT_R8G8B8A8_UNORM:
    case DXGI_FORMAT_R8G8B8A8_UNORM_SRGB:
    case DXGI_FORMAT_R8G8B8A8_UINT:
    case DXGI_FORMAT_R8G8B8A8_SNORM:
    case DXGI_FORMAT_R8G8B8A8_SINT:
        set({8, 8, 8, 8});
        break;
    case DXGI_FORMAT_B8G8R8A8_UNORM:
    case DXGI_FORMAT_B8G8R8A8_UNORM_SRGB:
        set({8, 8, 8, 8});
        l.channel[0] = 2;
        l.channel[2] = 0;
        break;
    case DXGI_FORMAT_R8_UNORM:
    case DXGI_FORMAT_R8_UINT:
        set({8});
        break;
    case DXGI_FORMAT_R8G8_UNORM:
    case DXGI_FORMAT_R8G8_UINT:
        set({8, 8});
        break;
    case DXGI_FORMAT_R16_FLOAT:
    case DXGI_FORMAT_R16_UNORM:
    case DXGI_FORMAT_R16_UINT:
        set({16});
        break;
    case DXGI_FORMAT_R16G16_FLOAT:
    case DXGI_FORMAT_R16G16_UNORM:
    case DXGI_FORMAT_R16G16_UINT:
        set({16, 16});
        break;
    case DXGI_FORMAT_R16G16B16A16_FLOAT:
    case DXGI_FORMAT_R16G16B16A16_UNORM:
    case DXGI_FORMAT_R16G16B16A16_UINT:
        set({16, 16, 16, 16});
        break;
    case DXGI_FORMAT_R32_FLOAT:
    case DXGI_FORMAT_R32_UINT:
    case DXGI_FORMAT_R32_SINT:
    case DXGI_FORMAT_R32_TYPELESS:
        set({32});
        break;
    case DXGI_FORMAT_R32G32_FLOAT:
    case DXGI_FORMAT_R32G32_UINT:
        set({32, 32});
        break;
    case DXGI_FORMAT_R32G32B32A32_FLOAT:
    case DXGI_FORMAT_R32G32B32A32_UINT:
        set({32, 32, 32, 32});
        break;
    case DXGI_FORMAT_R10G10B10A2_UNORM:
    case DXGI_FORMAT_R10G10B10A2_UINT:
        set({10, 10, 10, 2});
        break;
    case DXGI_FORMAT_R11G11B10_FLOAT:
        set({11, 11, 10});
        break;
    default:
        break;
    }
    return l;
}

} // namespace

bool encodeUintChannels(DXGI_FORMAT format, const uint32_t values[4], uint8_t* out) {
    const ChannelLayout l = channelLayout(format);
    if (l.count == 0)
        return false;
    uint64_t packed = 0; // formats of up to 32 bits are packed little-endian
    int shift = 0;
    const UINT bytes = formatInfo(format).bytes;
    for (int i = 0; i < l.count; ++i) {
        const uint32_t value = values[l.channel[i]];
        if (l.bits[i] == 32) {
            std::memcpy(out + 4 * i, &value, 4);
            continue;
        }
        const uint64_t mask = (uint64_t(1) << l.bits[i]) - 1;
        packed |= (value & mask) << shift;
        shift += l.bits[i];
    }
    if (l.bits[0] != 32)
        std::memcpy(out, &packed, bytes);
    return true;
}

bool decodeColor(DXGI_FORMAT format, const uint8_t* in, float c[4]) {
    c[0] = c[1] = c[2] = 0.0f;
    c[3] = 1.0f;
    switch (format) {
    case DXGI_FORMAT_R8G8B8A8_UNORM:
    case DXGI_FORMAT_R8G8B8A8_UNORM_SRGB:
    case DXGI_FORMAT_B8G8R8A8_UNORM:
    case DXGI_FORMAT_B8G8R8A8_UNORM_SRGB: {
        const bool bgra = format == DXGI_FORMAT_B8G8R8A8_UNORM || format == DXGI_FORMAT_B8G8R8A8_UNORM_SRGB;
        const bool srgb = format == DXGI_FORMAT_R8G8B8A8_UNORM_SRGB || format == DXGI_FORMAT_B8G8R8A8_UNORM_SRGB;
        for (int i = 0; i < 4; ++i)
            c[i] = in[i] / 255.0f;
        if (bgra)
            std::swap(c[0], c[2]);
        if (srgb)
            for (int i = 0; i < 3; ++i)
                c[i] = srgbToLinear(c[i]);
        return true;
    }
    case DXGI_FORMAT_R8_UNORM:
        c[0] = in[0] / 255.0f;
        return true;
    case DXGI_FORMAT_R8G8_UNORM:
        c[0] = in[0] / 255.0f;
        c[1] = in[1] / 255.0f;
        return true;
    case DXGI_FORMAT_R16_UNORM:
        c[0] = get16(in) / 65535.0f;
        return true;
    case DXGI_FORMAT_R16G16B16A16_UNORM:
        for (int i = 0; i < 4; ++i)
            c[i] = get16(in + 2 * i) / 65535.0f;
        return true;
    case DXGI_FORMAT_R16_FLOAT:
    case DXGI_FORMAT_R16G16_FLOAT:
    case DXGI_FORMAT_R16G16B16A16_FLOAT: {
        const int n = format == DXGI_FORMAT_R16_FLOAT ? 1 : format == DXGI_FORMAT_R16G16_FLOAT ? 2 : 4;
        for (int i = 0; i < n; ++i)
            c[i] = halfToFloat(get16(in + 2 * i));
        return true;
    }
    case DXGI_FORMAT_R32_FLOAT:
    case DXGI_FORMAT_R32G32_FLOAT:
    case DXGI_FORMAT_R32G32B32_FLOAT:
    case DXGI_FORMAT_R32G32B32A32_FLOAT: {
        const int n = formatInfo(format).bytes / 4;
        for (int i = 0; i < n; ++i)
            std::memcpy(&c[i], in + 4 * i, 4);
        return true;
    }
    case DXGI_FORMAT_R10G10B10A2_UNORM: {
        const uint32_t w = get32(in);
        c[0] = (w & 0x3FFu) / 1023.0f;
        c[1] = ((w >> 10) & 0x3FFu) / 1023.0f;
        c[2] = ((w >> 20) & 0x3FFu) / 1023.0f;
        c[3] = (w >> 30) / 3.0f;
        return true;
    }
    default:
        return false;
    }
}

} // namespace plat::gfx
