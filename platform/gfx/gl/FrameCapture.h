// Presented back buffers as 8-bit RGBA (float and 10-bit formats clamped), for the window
// and for PNG captures (BRK_D3D_CAPTURE=<folder>): each Present of a swap chain writes
// <folder>/frame-NNNNN.png, NNNNN counting that swap chain's presents from 00000.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat::gfx {
class ResourceCore;
}

namespace plat::gfx::gl {

class FrameCapture {
public:
    // The folder of BRK_D3D_CAPTURE, empty when captures are off.
    static std::string folder();
    // "frame-00042.png" in `folder`.
    static std::string path(const std::string& folder, unsigned long long frame);
    // Subresource 0 of `texture` from its CPU copy as tight RGBA8 rows, top row first; false
    // with *error for a format a back buffer cannot have.
    static bool rgba8(const ResourceCore& texture, std::vector<uint8_t>* pixels, std::string* error);
    static bool write(const std::string& path, const std::vector<uint8_t>& rgba, unsigned width, unsigned height,
                      std::string* error);
};

} // namespace plat::gfx::gl
