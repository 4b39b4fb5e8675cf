#include "gfx/gl/FrameCapture.h"

#include "gfx/Objects.h"

#include "base/Config.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace plat::gfx::gl {

namespace {

float halfToFloat(uint16_t h) {
    const uint32_t sign = (h >> 15) & 1, exponent = (h >> 10) & 0x1F, mantissa = h & 0x3FF;
    float value;
    if (exponent == 0)
        value = std::ldexp(static_cast<float>(mantissa), -24);
    else if (exponent == 31)
        value = mantissa ? NAN : INFINITY;
    else
        value = std::ldexp(static_cast<float>(mantissa | 0x400), static_cast<int>(exponent) - 25);
    return sign ? -value : value;
}

uint8_t toByte(float v) {
    if (!(v > 0.0f))
        return 0;
    return v >= 1.0f ? 255 : static_cast<uint8_t>(std::lround(v * 255.0f));
}

// One texel of the back buffer as RGBA8; false for formats a back buffer cannot have.
bool toRgba8(DXGI_FORMAT format, const uint8_t* in, uint8_t* out) {
    switch (format) {
    case DXGI_FORMAT_R8G8B8A8_UNORM:
    case DXGI_FORMAT_R8G8B8A8_UNORM_SRGB:
        std::memcpy(out, in, 4);
        return true;
    case DXGI_FORMAT_B8G8R8A8_UNORM:
    case DXGI_FORMAT_B8G8R8A8_UNORM_SRGB:
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
        out[3] = in[3];
        return true;
    case DXGI_FORMAT_R10G10B10A2_UNORM: {
        uint32_t v;
        std::memcpy(&v, in, 4);
        for (int c = 0; c < 3; ++c)
            out[c] = static_cast<uint8_t>(((v >> (10 * c)) & 0x3FF) * 255 / 1023);
        out[3] = static_cast<uint8_t>((v >> 30) * 85);
        return true;
    }
    case DXGI_FORMAT_R16G16B16A16_FLOAT:
        for (int c = 0; c < 4; ++c) {
            uint16_t h;
            std::memcpy(&h, in + 2 * c, 2);
            out[c] = toByte(halfToFloat(h));
        }
        return true;
    default:
        return false;
    }
}

void putBigEndian(std::string& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

void putChunk(std::string& out, const char type[4], const uint8_t* data, size_t size) {
    putBigEndian(out, static_cast<uint32_t>(size));
    const size_t start = out.size();
    out.append(type, 4);
    // zlib takes a null buffer for a request of the initial value: an empty chunk adds nothing.
    uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(out.data() + start), 4);
    if (size > 0) {
        out.append(reinterpret_cast<const char*>(data), size);
        crc = crc32(crc, data, static_cast<uInt>(size));
    }
    putBigEndian(out, static_cast<uint32_t>(crc));
}

// An RGBA8 PNG of tight rows: each row takes the "sub" filter and the image is deflated at
// zlib's fastest level, a capture being written on every Present.
bool encodePng(const std::vector<uint8_t>& rgba, unsigned width, unsigned height, std::string* png) {
    const size_t rowBytes = size_t(width) * 4;
    std::vector<uint8_t> filtered(height * (rowBytes + 1));
    for (size_t y = 0; y < height; ++y) {
        const uint8_t* in = rgba.data() + y * rowBytes;
        uint8_t* out = filtered.data() + y * (rowBytes + 1);
        out[0] = 1;
        std::memcpy(out + 1, in, std::min<size_t>(rowBytes, 4));
        for (size_t x = 4; x < rowBytes; ++x)
            out[1 + x] = static_cast<uint8_t>(in[x] - in[x - 4]);
    }
    uLongf packed = compressBound(static_cast<uLong>(filtered.size()));
    std::vector<uint8_t> deflated(packed);
    if (compress2(deflated.data(), &packed, filtered.data(), static_cast<uLong>(filtered.size()), Z_BEST_SPEED) !=
        Z_OK)
        return false;
    static const char signature[] = "\x89PNG\r\n\x1a\n";
    png->assign(signature, 8);
    std::string header;
    putBigEndian(header, width);
    putBigEndian(header, height);
    header += std::string("\x08\x06\x00\x00\x00", 5); // 8-bit RGBA, deflate, no interlace
    putChunk(*png, "IHDR", reinterpret_cast<const uint8_t*>(header.data()), header.size());
    putChunk(*png, "IDAT", deflated.data(), packed);
    putChunk(*png, "IEND", nullptr, 0);
    return true;
}

} // namespace

std::string FrameCapture::folder() {
    return plat::base::config::cached([] { return plat::base::config::get("BRK_D3D_CAPTURE"); });
}

std::string FrameCapture::path(const std::string& folder, unsigned long long frame) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%05llu.png", frame);
    return folder + "/" + name;
}

bool FrameCapture::rgba8(const ResourceCore& texture, std::vector<uint8_t>* pixels, std::string* error) {
    const Subresource& sub = texture.subs.at(0);
    const UINT bytes = formatInfo(texture.format).bytes;
    std::vector<uint8_t>& rgba = *pixels;
    rgba.assign(size_t(sub.width) * sub.height * 4, 0);
    const uint8_t zero[16] = {};
    for (UINT y = 0; y < sub.height; ++y)
        for (UINT x = 0; x < sub.width; ++x) {
            const uint8_t* in =
                sub.allocated() ? sub.bytes.data() + size_t(y) * sub.rowPitch + size_t(x) * bytes : zero;
            if (!toRgba8(texture.format, in, rgba.data() + (size_t(y) * sub.width + x) * 4)) {
                if (error)
                    *error = "format " + std::to_string(texture.format) + " cannot be shown";
                return false;
            }
        }
    return true;
}

bool FrameCapture::write(const std::string& path, const std::vector<uint8_t>& rgba, unsigned width, unsigned height,
                         std::string* error) {
    // The folder is made on the first capture.
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    std::string png;
    if (rgba.size() < size_t(width) * height * 4 || !encodePng(rgba, width, height, &png)) {
        if (error)
            *error = "cannot encode " + path;
        return false;
    }
    std::ofstream file(path, std::ios::binary);
    file.write(png.data(), static_cast<std::streamsize>(png.size()));
    file.close();
    if (!file) {
        if (error)
            *error = "cannot write " + path;
        return false;
    }
    return true;
}

} // namespace plat::gfx::gl
