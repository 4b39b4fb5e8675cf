#include "BlockCompress.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace blockcompress {

namespace {

uint16_t to565(const Texel& t) {
    return static_cast<uint16_t>(((t.r * 31 + 127) / 255) << 11 | ((t.g * 63 + 127) / 255) << 5 | ((t.b * 31 + 127) / 255));
}

Texel from565(uint16_t c) {
    const int r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    return {static_cast<uint8_t>(r * 255 / 31), static_cast<uint8_t>(g * 255 / 63), static_cast<uint8_t>(b * 255 / 31), 255};
}

int distance2(const Texel& a, const Texel& b) {
    const int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
    return dr * dr + dg * dg + db * db;
}

// A four-colour block: the endpoints are the extremes of the block along its brightest
// axis, the texels take the nearest of the four palette colours.
void encodeColourBlock(const Texel (&block)[16], std::string& out) {
    int lowIndex = 0, highIndex = 0, lowLuma = 1 << 30, highLuma = -1;
    for (int i = 0; i < 16; ++i) {
        const int luma = block[i].r * 2 + block[i].g * 4 + block[i].b;
        if (luma < lowLuma) {
            lowLuma = luma;
            lowIndex = i;
        }
        if (luma > highLuma) {
            highLuma = luma;
            highIndex = i;
        }
    }
    uint16_t c0 = to565(block[highIndex]), c1 = to565(block[lowIndex]);
    if (c0 < c1)
        std::swap(c0, c1);
    uint32_t indices = 0;
    if (c0 != c1) {
        const Texel p0 = from565(c0), p1 = from565(c1);
        const Texel palette[4] = {p0, p1,
                                  {static_cast<uint8_t>((2 * p0.r + p1.r) / 3), static_cast<uint8_t>((2 * p0.g + p1.g) / 3),
                                   static_cast<uint8_t>((2 * p0.b + p1.b) / 3), 255},
                                  {static_cast<uint8_t>((p0.r + 2 * p1.r) / 3), static_cast<uint8_t>((p0.g + 2 * p1.g) / 3),
                                   static_cast<uint8_t>((p0.b + 2 * p1.b) / 3), 255}};
        for (int i = 0; i < 16; ++i) {
            int best = 0;
            for (int k = 1; k < 4; ++k)
                if (distance2(block[i], palette[k]) < distance2(block[i], palette[best]))
                    best = k;
            indices |= static_cast<uint32_t>(best) << (2 * i);
        }
    }
    const uint8_t bytes[8] = {static_cast<uint8_t>(c0), static_cast<uint8_t>(c0 >> 8), static_cast<uint8_t>(c1),
                              static_cast<uint8_t>(c1 >> 8), static_cast<uint8_t>(indices),
                              static_cast<uint8_t>(indices >> 8), static_cast<uint8_t>(indices >> 16),
                              static_cast<uint8_t>(indices >> 24)};
    out.append(reinterpret_cast<const char*>(bytes), 8);
}

// An eight-value alpha block between the block's lowest and highest alpha.
void encodeAlphaBlock(const Texel (&block)[16], std::string& out) {
    uint8_t low = 255, high = 0;
    for (const Texel& t : block) {
        low = std::min(low, t.a);
        high = std::max(high, t.a);
    }
    uint64_t bits = 0;
    if (high != low) {
        int palette[8];
        palette[0] = high;
        palette[1] = low;
        for (int k = 1; k < 7; ++k)
            palette[k + 1] = ((7 - k) * high + k * low) / 7;
        for (int i = 0; i < 16; ++i) {
            int best = 0;
            for (int k = 1; k < 8; ++k)
                if (std::abs(block[i].a - palette[k]) < std::abs(block[i].a - palette[best]))
                    best = k;
            bits |= static_cast<uint64_t>(best) << (3 * i);
        }
    }
    out.push_back(static_cast<char>(high));
    out.push_back(static_cast<char>(low));
    for (int k = 0; k < 6; ++k)
        out.push_back(static_cast<char>(bits >> (8 * k)));
}

void put32(std::string& out, uint32_t v) {
    for (int k = 0; k < 4; ++k)
        out.push_back(static_cast<char>(v >> (8 * k)));
}

} // namespace

std::string compress(const Image& image, int side, bool withAlpha) {
    std::string out;
    for (int by = 0; by < side; by += 4)
        for (int bx = 0; bx < side; bx += 4) {
            Texel block[16];
            for (int i = 0; i < 16; ++i) {
                const int y = std::min(by + i / 4, side - 1), x = std::min(bx + i % 4, side - 1);
                block[i] = image[static_cast<size_t>(y) * side + x];
            }
            if (withAlpha)
                encodeAlphaBlock(block, out);
            encodeColourBlock(block, out);
        }
    return out;
}

Image halve(const Image& image, int side) {
    const int half = side / 2;
    Image out(static_cast<size_t>(half) * half);
    for (int y = 0; y < half; ++y)
        for (int x = 0; x < half; ++x) {
            int sum[4] = {0, 0, 0, 0};
            for (int k = 0; k < 4; ++k) {
                const Texel& t = image[static_cast<size_t>(2 * y + k / 2) * side + 2 * x + k % 2];
                sum[0] += t.r;
                sum[1] += t.g;
                sum[2] += t.b;
                sum[3] += t.a;
            }
            out[static_cast<size_t>(y) * half + x] = {static_cast<uint8_t>(sum[0] / 4), static_cast<uint8_t>(sum[1] / 4),
                                                      static_cast<uint8_t>(sum[2] / 4), static_cast<uint8_t>(sum[3] / 4)};
        }
    return out;
}

int fullMipChain(int side) {
    int levels = 1;
    while (side > 1) {
        side /= 2;
        ++levels;
    }
    return levels;
}

bool writeDds(const std::filesystem::path& path, Image image, int side, int mips, bool withAlpha) {
    if (mips < 1 || mips > fullMipChain(side))
        return false;
    const int blocks = std::max(1, side / 4);
    std::string file = "DDS ";
    put32(file, 124);
    put32(file, 0x1 | 0x2 | 0x4 | 0x1000 | 0x20000 | 0x80000);
    put32(file, static_cast<uint32_t>(side));
    put32(file, static_cast<uint32_t>(side));
    put32(file, static_cast<uint32_t>(blocks * blocks * (withAlpha ? 16 : 8)));
    put32(file, 0);
    put32(file, static_cast<uint32_t>(mips));
    for (int k = 0; k < 11; ++k)
        put32(file, 0);
    put32(file, 32);
    put32(file, 0x4);
    file += withAlpha ? "DXT5" : "DXT1";
    for (int k = 0; k < 5; ++k)
        put32(file, 0);
    put32(file, 0x1000 | 0x400000 | 0x8);
    for (int k = 0; k < 4; ++k)
        put32(file, 0);
    for (int level = 0; level < mips; ++level) {
        file += compress(image, side, withAlpha);
        if (level + 1 < mips) {
            image = halve(image, side);
            side /= 2;
        }
    }
    std::filesystem::create_directories(path.parent_path());
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream.write(file.data(), static_cast<std::streamsize>(file.size()));
    return static_cast<bool>(stream);
}

} // namespace blockcompress
