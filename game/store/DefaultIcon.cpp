#include "game/store/DefaultIcon.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

namespace QNL {

namespace {

constexpr uint32_t iconSide = 256;

uint32_t pngCrc(const uint8_t* data, size_t size, uint32_t crc = 0) {
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void putBigEndian(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

void pngChunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data) {
    putBigEndian(png, static_cast<uint32_t>(data.size()));
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    png.insert(png.end(), body.begin(), body.end());
    putBigEndian(png, pngCrc(body.data(), body.size()));
}

// A green field with a light dome in the middle.
std::vector<uint8_t> iconRows() {
    std::vector<uint8_t> raw;
    raw.reserve(iconSide * (iconSide * 4 + 1));
    for (uint32_t y = 0; y < iconSide; ++y) {
        raw.push_back(0);
        for (uint32_t x = 0; x < iconSide; ++x) {
            const double dx = static_cast<double>(x) - 127.5;
            const double dy = static_cast<double>(y) - 127.5;
            const double d = std::sqrt(dx * dx + dy * dy) / 128.0;
            const double light = d < 0.7 ? 1.0 - d * 0.6 : 0.45;
            raw.push_back(static_cast<uint8_t>(70 * light + 30));
            raw.push_back(static_cast<uint8_t>(150 * light + 40));
            raw.push_back(static_cast<uint8_t>(60 * light + 20));
            raw.push_back(255);
        }
    }
    return raw;
}

std::vector<uint8_t> makeIconPng() {
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    putBigEndian(header, iconSide);
    putBigEndian(header, iconSide);
    header.insert(header.end(), {8, 6, 0, 0, 0});
    pngChunk(png, "IHDR", header);
    const std::vector<uint8_t> raw = iconRows();
    std::vector<uint8_t> z = {0x78, 0x01};
    for (size_t at = 0; at < raw.size(); at += 65535) {
        const size_t n = std::min<size_t>(65535, raw.size() - at);
        z.push_back(at + n == raw.size() ? 1 : 0);
        z.push_back(static_cast<uint8_t>(n));
        z.push_back(static_cast<uint8_t>(n >> 8));
        z.push_back(static_cast<uint8_t>(~n));
        z.push_back(static_cast<uint8_t>(~n >> 8));
        z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                 raw.begin() + static_cast<std::ptrdiff_t>(at + n));
    }
    uint32_t a = 1;
    uint32_t b = 0;
    for (uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    putBigEndian(z, (b << 16) | a);
    pngChunk(png, "IDAT", z);
    pngChunk(png, "IEND", {});
    return png;
}

} // namespace

const std::vector<uint8_t>& getDefaultIconPng() {
    static const std::vector<uint8_t> png = makeIconPng();
    return png;
}

} // namespace QNL
