// PNG captures of presented back buffers (BRK_D3D_CAPTURE=<folder>): each Present of a
// swap chain writes <folder>/frame-NNNNN.png, NNNNN counting that swap chain's presents
// from 00000. Colours are written as 8-bit RGBA; float and 10-bit formats are clamped.
// The same pixels are what a window of the SDL backend shows at each Present.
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
    // Writes subresource 0 of `texture` from its CPU copy; false with *error on failure.
    static bool write(const std::string& path, const ResourceCore& texture, std::string* error);
    // Subresource 0 of `texture` from its CPU copy as 8-bit RGBA, top row first.
    static bool pixels(const ResourceCore& texture, std::vector<uint8_t>& rgba, std::string* error);
};

} // namespace plat::gfx::gl
