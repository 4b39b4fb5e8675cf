#include "gfx/gl/FrameCapture.h"

#include "gfx/Objects.h"

#include "base/Config.h"

#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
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

} // namespace

std::string FrameCapture::folder() {
    return plat::base::config::get("BRK_D3D_CAPTURE");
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
    if (!stbi_write_png(path.c_str(), static_cast<int>(width), static_cast<int>(height), 4, rgba.data(),
                        static_cast<int>(width * 4))) {
        if (error)
            *error = "cannot write " + path;
        return false;
    }
    return true;
}

} // namespace plat::gfx::gl
