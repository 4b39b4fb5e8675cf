// Writes the terrain's layer textures: for each of the 21 ground layers a colour texture
// (BC1) and a normal texture with its height in alpha (BC3), 128 x 128 with mips down to
// 4 x 4, under <folder>/landscape/. Deterministic: the same files on every build.
//
//   brk-gen-terrain <textures folder>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int textureSize = 128;
constexpr int mipCount = 6; // 128 .. 4

struct Texel {
    uint8_t r, g, b, a;
};

using Image = std::vector<Texel>; // square, row by row

// ---- block compression ----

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

std::string compress(const Image& image, int side, bool withAlpha) {
    std::string out;
    for (int by = 0; by < side; by += 4)
        for (int bx = 0; bx < side; bx += 4) {
            Texel block[16];
            for (int i = 0; i < 16; ++i)
                block[i] = image[static_cast<size_t>(by + i / 4) * side + bx + i % 4];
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

void put32(std::string& out, uint32_t v) {
    for (int k = 0; k < 4; ++k)
        out.push_back(static_cast<char>(v >> (8 * k)));
}

bool writeDds(const fs::path& path, Image image, bool withAlpha) {
    std::string file = "DDS ";
    put32(file, 124);
    put32(file, 0x1 | 0x2 | 0x4 | 0x1000 | 0x20000 | 0x80000);
    put32(file, textureSize);
    put32(file, textureSize);
    put32(file, static_cast<uint32_t>(textureSize * textureSize / (withAlpha ? 1 : 2)));
    put32(file, 0);
    put32(file, mipCount);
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
    int side = textureSize;
    for (int level = 0; level < mipCount; ++level) {
        file += compress(image, side, withAlpha);
        if (level + 1 < mipCount) {
            image = halve(image, side);
            side /= 2;
        }
    }
    fs::create_directories(path.parent_path());
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream.write(file.data(), static_cast<std::streamsize>(file.size()));
    return static_cast<bool>(stream);
}

// ---- the pictures ----

// A tileable value noise of the given cell count per side, 0..1.
float tiledNoise(uint32_t seed, int cells, float x, float y) {
    auto lattice = [&](int ix, int iy) {
        ix = (ix % cells + cells) % cells;
        iy = (iy % cells + cells) % cells;
        uint32_t h = seed ^ (static_cast<uint32_t>(ix) * 0x27d4eb2dU) ^ (static_cast<uint32_t>(iy) * 0x165667b1U);
        h ^= h >> 15;
        h *= 0x85ebca6bU;
        h ^= h >> 13;
        return static_cast<float>(h & 0xFFFF) / 65535.0f;
    };
    const float fx = x * cells / textureSize, fy = y * cells / textureSize;
    const int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
    const float tx = fx - ix, ty = fy - iy;
    const float sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
    const float a = lattice(ix, iy) + (lattice(ix + 1, iy) - lattice(ix, iy)) * sx;
    const float b = lattice(ix, iy + 1) + (lattice(ix + 1, iy + 1) - lattice(ix, iy + 1)) * sx;
    return a + (b - a) * sy;
}

float layerHeight(uint32_t seed, float roughness, int x, int y) {
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    const float n = 0.5f * tiledNoise(seed, 4, fx, fy) + 0.3f * tiledNoise(seed + 1, 16, fx, fy) +
                    0.2f * tiledNoise(seed + 2, 64, fx, fy);
    return 0.5f + (n - 0.5f) * roughness;
}

struct Layer {
    const char* name;
    std::array<int, 3> colour;
    float roughness;
    // Roads: a lighter band across the middle of the tile.
    bool road;
};

uint8_t clampByte(float v) {
    return static_cast<uint8_t>(std::min(255.0f, std::max(0.0f, v)));
}

void makeLayer(const fs::path& folder, const Layer& layer, uint32_t seed) {
    Image colour(static_cast<size_t>(textureSize) * textureSize);
    Image normals(colour.size());
    for (int y = 0; y < textureSize; ++y)
        for (int x = 0; x < textureSize; ++x) {
            const float h = layerHeight(seed, layer.roughness, x, y);
            const float shade = 0.75f + 0.5f * (h - 0.5f) * 2.0f * 0.5f + 0.25f * tiledNoise(seed + 7, 32, float(x), float(y));
            float band = 1.0f;
            if (layer.road) {
                const float edge = std::fabs(static_cast<float>(y) - textureSize / 2.0f) / (textureSize / 2.0f);
                band = edge < 0.7f ? 1.1f : 0.9f;
            }
            colour[static_cast<size_t>(y) * textureSize + x] = {clampByte(layer.colour[0] * shade * band),
                                                                  clampByte(layer.colour[1] * shade * band),
                                                                  clampByte(layer.colour[2] * shade * band), 255};
            const float hx = layerHeight(seed, layer.roughness, (x + 1) % textureSize, y) - h;
            const float hy = layerHeight(seed, layer.roughness, x, (y + 1) % textureSize) - h;
            const float nx = -hx * 8.0f, ny = -hy * 8.0f, nz = 1.0f;
            const float length = std::sqrt(nx * nx + ny * ny + nz * nz);
            normals[static_cast<size_t>(y) * textureSize + x] = {clampByte((nx / length * 0.5f + 0.5f) * 255.0f),
                                                                   clampByte((ny / length * 0.5f + 0.5f) * 255.0f),
                                                                   clampByte((nz / length * 0.5f + 0.5f) * 255.0f),
                                                                   clampByte(h * 255.0f)};
        }
    const fs::path base = folder / "landscape";
    if (!writeDds(base / (std::string(layer.name) + "-diff.DDS"), colour, false) ||
        !writeDds(base / (std::string(layer.name) + "-nma.DDS"), normals, true)) {
        std::cerr << "brk-gen-terrain: cannot write " << layer.name << "\n";
        std::exit(1);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: brk-gen-terrain <textures folder>\n";
        return 2;
    }
    const fs::path folder = argv[1];
    // In layer index order: the names the landscape's layer table opens.
    const Layer layers[] = {
        {"ground_sand_04", {214, 196, 150}, 0.3f, false},   {"ground_sand_02", {200, 180, 130}, 0.4f, false},
        {"ground_sand_03", {186, 170, 128}, 0.5f, false},   {"ground-grass02", {92, 128, 52}, 0.5f, false},
        {"ground-grass01", {80, 120, 46}, 0.5f, false},     {"ground_grass_01", {100, 140, 60}, 0.6f, false},
        {"ground_grass_02", {74, 110, 44}, 0.6f, false},    {"ground_grass_03", {110, 132, 58}, 0.6f, false},
        {"ground_grass_04", {88, 104, 50}, 0.6f, false},    {"ground-grass03", {120, 140, 70}, 0.5f, false},
        {"ground-rocks", {128, 122, 114}, 1.0f, false},     {"ground_pebbles_01", {150, 140, 126}, 0.8f, false},
        {"ground-rocks2", {110, 106, 100}, 1.0f, false},    {"ground-forest", {70, 80, 40}, 0.7f, false},
        {"ground-mud", {96, 76, 52}, 0.4f, false},          {"ground-dirt", {124, 98, 68}, 0.5f, false},
        {"Road01plan", {170, 150, 110}, 0.3f, true},        {"Road01", {140, 116, 80}, 0.4f, true},
        {"stoneroadplan", {170, 166, 156}, 0.3f, true},     {"stoneroad", {136, 132, 126}, 0.8f, true},
        {"ground_brown_03", {120, 90, 64}, 0.5f, false},
    };
    uint32_t seed = 1;
    for (const Layer& layer : layers)
        makeLayer(folder, layer, seed++ * 7919u);
    return 0;
}
