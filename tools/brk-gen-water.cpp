// Makes the water's textures at build time, tileable, as block-compressed DDS files with the
// whole mip chain down to 1 x 1 (BC3 with alpha, BC1 for the ice):
//   brk-gen-water <textures folder>
//     WaterFoam-diff.DDS  white foam bubbles, their cover in alpha
//     Ice-diff.DDS        pale ice with darker cracks
//     water-nma.DDS       ripple normals (xy in red and green, z in blue), height in alpha
#include "BlockCompress.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int waterSize = 256;
constexpr double twoPi = 6.283185307179586;

struct Image {
    int size;
    std::vector<uint8_t> rgba; // row by row

    explicit Image(int side) : size(side), rgba(size_t(side) * side * 4) {}
    uint8_t* at(int x, int y) { return &rgba[(size_t(y) * size + size_t(x)) * 4]; }
};

uint8_t toByte(double v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
}

// A field that wraps at the image's edges: sines of whole periods with seeded phases.
std::function<double(int, int)> tileableWaves(unsigned seed, int waves, double sharpness) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> period(1, 9);
    std::uniform_real_distribution<double> phase(0.0, twoPi);
    struct Wave {
        int fx, fy;
        double phase, amplitude;
    };
    std::vector<Wave> list;
    for (int i = 0; i < waves; ++i) {
        const int fx = period(random) * (i % 2 ? 1 : -1), fy = period(random);
        list.push_back({fx, fy, phase(random), 1.0 / std::pow(std::hypot(fx, fy), sharpness)});
    }
    return [list](int x, int y) {
        double sum = 0.0, total = 0.0;
        for (const Wave& w : list) {
            sum += w.amplitude * std::sin(twoPi * (w.fx * x + w.fy * y) / waterSize + w.phase);
            total += w.amplitude;
        }
        return sum / total; // -1 .. 1
    };
}

// Distance to the nearest of a set of points, wrapping around the edges (cells of foam and
// ice).
std::function<double(int, int)> tileableCells(unsigned seed, int count) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> place(0.0, waterSize);
    std::vector<std::pair<double, double>> points;
    for (int i = 0; i < count; ++i)
        points.emplace_back(place(random), place(random));
    return [points](int x, int y) {
        double nearest = 1e9, second = 1e9;
        for (const auto& [px, py] : points) {
            double dx = std::fabs(x + 0.5 - px), dy = std::fabs(y + 0.5 - py);
            dx = std::min(dx, waterSize - dx);
            dy = std::min(dy, waterSize - dy);
            const double d = std::hypot(dx, dy);
            if (d < nearest) {
                second = nearest;
                nearest = d;
            } else if (d < second) {
                second = d;
            }
        }
        return second - nearest; // 0 on a cell border
    };
}

Image foam() {
    Image image(waterSize);
    const auto cells = tileableCells(11, 90);
    const auto waves = tileableWaves(12, 14, 0.7);
    for (int y = 0; y < waterSize; ++y)
        for (int x = 0; x < waterSize; ++x) {
            const double border = std::exp(-cells(x, y) * 0.45);
            const double cover = std::clamp(border * (0.7 + 0.3 * waves(x, y)), 0.0, 1.0);
            uint8_t* p = image.at(x, y);
            p[0] = toByte(0.85 + 0.15 * cover);
            p[1] = toByte(0.90 + 0.10 * cover);
            p[2] = toByte(0.93 + 0.07 * cover);
            p[3] = toByte(cover);
        }
    return image;
}

Image ice() {
    Image image(waterSize);
    const auto cells = tileableCells(21, 40);
    const auto frost = tileableWaves(22, 24, 0.5);
    for (int y = 0; y < waterSize; ++y)
        for (int x = 0; x < waterSize; ++x) {
            const double crack = std::exp(-cells(x, y) * 0.8);
            const double shade = 0.82 + 0.08 * frost(x, y) - 0.35 * crack;
            uint8_t* p = image.at(x, y);
            p[0] = toByte(shade * 0.86);
            p[1] = toByte(shade * 0.94);
            p[2] = toByte(shade);
            p[3] = 255;
        }
    return image;
}

Image ripples() {
    Image image(waterSize);
    const auto height = tileableWaves(31, 32, 1.2);
    auto h = [&](int x, int y) { return height((x + waterSize) % waterSize, (y + waterSize) % waterSize); };
    for (int y = 0; y < waterSize; ++y)
        for (int x = 0; x < waterSize; ++x) {
            const double dx = (h(x + 1, y) - h(x - 1, y)) * 6.0, dy = (h(x, y + 1) - h(x, y - 1)) * 6.0;
            const double length = std::sqrt(dx * dx + dy * dy + 1.0);
            uint8_t* p = image.at(x, y);
            p[0] = toByte(-dx / length * 0.5 + 0.5);
            p[1] = toByte(-dy / length * 0.5 + 0.5);
            p[2] = toByte(1.0 / length * 0.5 + 0.5);
            p[3] = toByte(h(x, y) * 0.5 + 0.5);
        }
    return image;
}

// The picture through the shared block encoder: 256 .. 1, nine levels.
bool writeDds(const fs::path& path, const Image& image, bool withAlpha) {
    blockcompress::Image texels(size_t(image.size) * image.size);
    for (size_t i = 0; i < texels.size(); ++i)
        texels[i] = {image.rgba[i * 4], image.rgba[i * 4 + 1], image.rgba[i * 4 + 2], image.rgba[i * 4 + 3]};
    return blockcompress::writeDds(path, texels, image.size, blockcompress::fullMipChain(image.size), withAlpha);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: brk-gen-water <textures folder>\n";
        return 2;
    }
    const fs::path folder = argv[1];
    fs::create_directories(folder);
    const bool written = writeDds(folder / "WaterFoam-diff.DDS", foam(), true) &&
                         writeDds(folder / "Ice-diff.DDS", ice(), false) && writeDds(folder / "water-nma.DDS", ripples(), true);
    if (!written)
        std::cerr << "brk-gen-water: cannot write into " << folder << "\n";
    return written ? 0 : 1;
}
