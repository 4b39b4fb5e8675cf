// Writes the terrain's layer textures: for each of the 21 ground layers a colour texture
// (BC1) and a normal texture with its height in alpha (BC3), 128 x 128 with the whole mip
// chain down to 1 x 1, under <folder>/landscape/; and the eight grass-blade images (BC3, the
// blade cut out by alpha, 64 x 64 with the whole mip chain) under <folder>/foliage/.
// Deterministic: the same files on every build.
//
//   brk-gen-terrain <textures folder>
#include "BlockCompress.h"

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

using blockcompress::Image;
using blockcompress::Texel;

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
    if (!blockcompress::writeDds(base / (std::string(layer.name) + "-diff.DDS"), colour, textureSize, blockcompress::fullMipChain(textureSize), false) ||
        !blockcompress::writeDds(base / (std::string(layer.name) + "-nma.DDS"), normals, textureSize, blockcompress::fullMipChain(textureSize), true)) {
        std::cerr << "brk-gen-terrain: cannot write " << layer.name << "\n";
        std::exit(1);
    }
}

constexpr int bladeSize = 64;

// One grass-blade image: u across the blade, v from the tip (0) to the root (1). A few blades
// that taper to their tips; the rest is cut out (alpha 0). The colour is a tint of the ground's
// own (the shader multiplies it by the pigment map), a little darker at the root, and fills
// the cut-out texels too: the blades that are drawn without the cut-out and every mip level
// then keep the blade's colour instead of darkening toward black.
void makeBlade(const fs::path& folder, int index) {
    Image image(static_cast<size_t>(bladeSize) * bladeSize);
    const int blades = 1 + index % 4;
    for (int y = 0; y < bladeSize; ++y)
        for (int x = 0; x < bladeSize; ++x) {
            const float u = (x + 0.5f) / bladeSize, v = (y + 0.5f) / bladeSize;
            const float shade = 0.8f + 0.2f * (1.0f - v) + 0.03f * static_cast<float>(index % 3);
            uint8_t alpha = 0;
            for (int b = 0; b < blades; ++b) {
                const float centre = (b + 0.5f) / blades + 0.1f * (v - 1.0f) * ((b + index) % 2 ? 1.0f : -1.0f);
                const float halfWidth = 0.5f / blades * v;
                if (std::fabs(u - centre) < halfWidth)
                    alpha = 255;
            }
            image[static_cast<size_t>(y) * bladeSize + x] = {clampByte(235.0f * shade), clampByte(250.0f * shade),
                                                              clampByte(215.0f * shade), alpha};
        }
    const fs::path path = folder / "foliage" / ("grassBlade" + std::to_string(index) + "-diff.dds");
    if (!blockcompress::writeDds(path, image, bladeSize, blockcompress::fullMipChain(bladeSize), true)) {
        std::cerr << "brk-gen-terrain: cannot write " << path << "\n";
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
    for (int blade = 0; blade < 8; ++blade)
        makeBlade(folder, blade);
    return 0;
}
