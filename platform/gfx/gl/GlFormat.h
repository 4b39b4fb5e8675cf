// How a DXGI format is stored in OpenGL: the internal format of the storage and the
// client (format, type) pair that moves its bytes unchanged. GL enums are kept as plain
// integers here so the front's headers need no GL header.
#pragma once

#include "plat/dxgi.h"

namespace plat::gfx::gl {

// What shaders read from a texture or view beside its stored channels.
enum class GlRead : unsigned char {
    Stored,
    AlphaFromRed,   // A8_UNORM, stored in red: reads (0, 0, 0, a)
    StencilInGreen, // the stencil of a depth-stencil texture, as an unsigned integer in green
};

struct GlFormat {
    unsigned internal = 0; // 0: no GL storage for this format
    unsigned format = 0;   // client format of uploads, downloads and clears
    unsigned type = 0;     // client type; 0 for compressed formats
    bool compressed = false; // the resource's bytes are 4x4 blocks
    // Non-zero: the GL format of the blocks, which the storage holds decoded to `internal`
    // texels (moved as `format`/`type`). Never GPU-written: the CPU copy stays current.
    unsigned blocks = 0;
    bool depth = false;
    bool stencil = false;
    // D24_UNORM_S8_UINT keeps depth in the low 24 bits, GL's packing in the high ones.
    bool rotateDepthStencil = false;
    bool integer = false;
    GlRead read = GlRead::Stored;
};

// The storage of a resource of `format`; typeless formats bound for depth take the depth
// member of their family.
GlFormat storageFormat(DXGI_FORMAT format, bool depthBound);
// The format of a view of a resource stored as `storage`: depth storage keeps its own, read
// as stencil through the stencil formats (X24_TYPELESS_G8_UINT, X32_TYPELESS_G8X24_UINT).
GlFormat viewFormat(DXGI_FORMAT format, const GlFormat& storage);

// A vertex attribute of a DXGI format: components, GL type, normalised, integer.
struct GlVertexFormat {
    int size = 0; // 0: not a vertex format
    unsigned type = 0;
    bool normalized = false;
    bool integer = false;
};
GlVertexFormat vertexFormat(DXGI_FORMAT format);

// Rotates D24S8 elements between the D3D and the GL packing, in place.
void depthStencilToGl(void* elements, size_t count);
void depthStencilFromGl(void* elements, size_t count);

} // namespace plat::gfx::gl
