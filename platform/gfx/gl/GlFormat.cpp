#include "gfx/gl/GlFormat.h"

#include <epoxy/gl.h>

#include <cstdint>
#include <cstring>

namespace plat::gfx::gl {

namespace {

GlFormat plain(GLenum internal, GLenum format, GLenum type, bool integer = false) {
    GlFormat f;
    f.internal = internal;
    f.format = format;
    f.type = type;
    f.integer = integer;
    return f;
}

GlFormat compressed(GLenum internal) {
    GlFormat f;
    f.internal = internal;
    f.compressed = true;
    return f;
}

// Colour blocks kept as the 8-bit texels GL decodes them to at upload: sampling then reads
// texels instead of decoding blocks at every fetch.
GlFormat decoded(GLenum blocks, bool srgb) {
    GlFormat f = plain(srgb ? GL_SRGB8_ALPHA8 : GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
    f.compressed = true;
    f.blocks = blocks;
    return f;
}

GlFormat depthFormat(GLenum internal, GLenum format, GLenum type, bool stencil) {
    GlFormat f = plain(internal, format, type);
    f.depth = true;
    f.stencil = stencil;
    f.rotateDepthStencil = internal == GL_DEPTH24_STENCIL8;
    return f;
}

// The formats that bind for depth, by family member.
GlFormat depthMember(DXGI_FORMAT format) {
    switch (format) {
    case DXGI_FORMAT_R32G8X24_TYPELESS:
    case DXGI_FORMAT_D32_FLOAT_S8X24_UINT:
    case DXGI_FORMAT_R32_FLOAT_X8X24_TYPELESS:
    case DXGI_FORMAT_X32_TYPELESS_G8X24_UINT:
        return depthFormat(GL_DEPTH32F_STENCIL8, GL_DEPTH_STENCIL, GL_FLOAT_32_UNSIGNED_INT_24_8_REV, true);
    case DXGI_FORMAT_R32_TYPELESS:
    case DXGI_FORMAT_D32_FLOAT:
        return depthFormat(GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, false);
    case DXGI_FORMAT_R24G8_TYPELESS:
    case DXGI_FORMAT_D24_UNORM_S8_UINT:
    case DXGI_FORMAT_R24_UNORM_X8_TYPELESS:
    case DXGI_FORMAT_X24_TYPELESS_G8_UINT:
        return depthFormat(GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, true);
    case DXGI_FORMAT_R16_TYPELESS:
    case DXGI_FORMAT_D16_UNORM:
        return depthFormat(GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, false);
    default:
        return {};
    }
}

GlFormat colourFormat(DXGI_FORMAT format) {
    switch (format) {
    case DXGI_FORMAT_R32G32B32A32_TYPELESS:
    case DXGI_FORMAT_R32G32B32A32_FLOAT: return plain(GL_RGBA32F, GL_RGBA, GL_FLOAT);
    case DXGI_FORMAT_R32G32B32A32_UINT: return plain(GL_RGBA32UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT, true);
    case DXGI_FORMAT_R32G32B32A32_SINT: return plain(GL_RGBA32I, GL_RGBA_INTEGER, GL_INT, true);
    case DXGI_FORMAT_R32G32B32_TYPELESS:
    case DXGI_FORMAT_R32G32B32_FLOAT: return plain(GL_RGB32F, GL_RGB, GL_FLOAT);
    case DXGI_FORMAT_R32G32B32_UINT: return plain(GL_RGB32UI, GL_RGB_INTEGER, GL_UNSIGNED_INT, true);
    case DXGI_FORMAT_R32G32B32_SINT: return plain(GL_RGB32I, GL_RGB_INTEGER, GL_INT, true);
    case DXGI_FORMAT_R16G16B16A16_TYPELESS:
    case DXGI_FORMAT_R16G16B16A16_FLOAT: return plain(GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT);
    case DXGI_FORMAT_R16G16B16A16_UNORM: return plain(GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT);
    case DXGI_FORMAT_R16G16B16A16_UINT: return plain(GL_RGBA16UI, GL_RGBA_INTEGER, GL_UNSIGNED_SHORT, true);
    case DXGI_FORMAT_R16G16B16A16_SNORM: return plain(GL_RGBA16_SNORM, GL_RGBA, GL_SHORT);
    case DXGI_FORMAT_R16G16B16A16_SINT: return plain(GL_RGBA16I, GL_RGBA_INTEGER, GL_SHORT, true);
    case DXGI_FORMAT_R32G32_TYPELESS:
    case DXGI_FORMAT_R32G32_FLOAT: return plain(GL_RG32F, GL_RG, GL_FLOAT);
    case DXGI_FORMAT_R32G32_UINT: return plain(GL_RG32UI, GL_RG_INTEGER, GL_UNSIGNED_INT, true);
    case DXGI_FORMAT_R32G32_SINT: return plain(GL_RG32I, GL_RG_INTEGER, GL_INT, true);
    case DXGI_FORMAT_R10G10B10A2_TYPELESS:
    case DXGI_FORMAT_R10G10B10A2_UNORM: return plain(GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV);
    case DXGI_FORMAT_R10G10B10A2_UINT:
        return plain(GL_RGB10_A2UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT_2_10_10_10_REV, true);
    case DXGI_FORMAT_R11G11B10_FLOAT: return plain(GL_R11F_G11F_B10F, GL_RGB, GL_UNSIGNED_INT_10F_11F_11F_REV);
    case DXGI_FORMAT_R8G8B8A8_TYPELESS:
    case DXGI_FORMAT_R8G8B8A8_UNORM: return plain(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
    case DXGI_FORMAT_R8G8B8A8_UNORM_SRGB: return plain(GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE);
    case DXGI_FORMAT_R8G8B8A8_UINT: return plain(GL_RGBA8UI, GL_RGBA_INTEGER, GL_UNSIGNED_BYTE, true);
    case DXGI_FORMAT_R8G8B8A8_SNORM: return plain(GL_RGBA8_SNORM, GL_RGBA, GL_BYTE);
    case DXGI_FORMAT_R8G8B8A8_SINT: return plain(GL_RGBA8I, GL_RGBA_INTEGER, GL_BYTE, true);
    case DXGI_FORMAT_R16G16_TYPELESS:
    case DXGI_FORMAT_R16G16_FLOAT: return plain(GL_RG16F, GL_RG, GL_HALF_FLOAT);
    case DXGI_FORMAT_R16G16_UNORM: return plain(GL_RG16, GL_RG, GL_UNSIGNED_SHORT);
    case DXGI_FORMAT_R16G16_UINT: return plain(GL_RG16UI, GL_RG_INTEGER, GL_UNSIGNED_SHORT, true);
    case DXGI_FORMAT_R16G16_SNORM: return plain(GL_RG16_SNORM, GL_RG, GL_SHORT);
    case DXGI_FORMAT_R16G16_SINT: return plain(GL_RG16I, GL_RG_INTEGER, GL_SHORT, true);
    case DXGI_FORMAT_R32_TYPELESS:
    case DXGI_FORMAT_R32_FLOAT: return plain(GL_R32F, GL_RED, GL_FLOAT);
    case DXGI_FORMAT_R32_UINT: return plain(GL_R32UI, GL_RED_INTEGER, GL_UNSIGNED_INT, true);
    case DXGI_FORMAT_R32_SINT: return plain(GL_R32I, GL_RED_INTEGER, GL_INT, true);
    case DXGI_FORMAT_R8G8_TYPELESS:
    case DXGI_FORMAT_R8G8_UNORM: return plain(GL_RG8, GL_RG, GL_UNSIGNED_BYTE);
    case DXGI_FORMAT_R8G8_UINT: return plain(GL_RG8UI, GL_RG_INTEGER, GL_UNSIGNED_BYTE, true);
    case DXGI_FORMAT_R8G8_SNORM: return plain(GL_RG8_SNORM, GL_RG, GL_BYTE);
    case DXGI_FORMAT_R8G8_SINT: return plain(GL_RG8I, GL_RG_INTEGER, GL_BYTE, true);
    case DXGI_FORMAT_R16_TYPELESS:
    case DXGI_FORMAT_R16_FLOAT: return plain(GL_R16F, GL_RED, GL_HALF_FLOAT);
    case DXGI_FORMAT_R16_UNORM: return plain(GL_R16, GL_RED, GL_UNSIGNED_SHORT);
    case DXGI_FORMAT_R16_UINT: return plain(GL_R16UI, GL_RED_INTEGER, GL_UNSIGNED_SHORT, true);
    case DXGI_FORMAT_R16_SNORM: return plain(GL_R16_SNORM, GL_RED, GL_SHORT);
    case DXGI_FORMAT_R16_SINT: return plain(GL_R16I, GL_RED_INTEGER, GL_SHORT, true);
    case DXGI_FORMAT_R8_TYPELESS:
    case DXGI_FORMAT_R8_UNORM: return plain(GL_R8, GL_RED, GL_UNSIGNED_BYTE);
    case DXGI_FORMAT_R8_UINT: return plain(GL_R8UI, GL_RED_INTEGER, GL_UNSIGNED_BYTE, true);
    case DXGI_FORMAT_R8_SNORM: return plain(GL_R8_SNORM, GL_RED, GL_BYTE);
    case DXGI_FORMAT_R8_SINT: return plain(GL_R8I, GL_RED_INTEGER, GL_BYTE, true);
    // Alpha-only: stored in red, read through a swizzle.
    case DXGI_FORMAT_A8_UNORM: {
        GlFormat f = plain(GL_R8, GL_RED, GL_UNSIGNED_BYTE);
        f.read = GlRead::AlphaFromRed;
        return f;
    }
    case DXGI_FORMAT_R9G9B9E5_SHAREDEXP: return plain(GL_RGB9_E5, GL_RGB, GL_UNSIGNED_INT_5_9_9_9_REV);
    case DXGI_FORMAT_B5G6R5_UNORM: return plain(GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5);
    case DXGI_FORMAT_B5G5R5A1_UNORM: return plain(GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV);
    case DXGI_FORMAT_B4G4R4A4_UNORM: return plain(GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV);
    case DXGI_FORMAT_B8G8R8A8_TYPELESS:
    case DXGI_FORMAT_B8G8R8A8_UNORM:
    case DXGI_FORMAT_B8G8R8X8_TYPELESS:
    case DXGI_FORMAT_B8G8R8X8_UNORM: return plain(GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE);
    case DXGI_FORMAT_B8G8R8A8_UNORM_SRGB:
    case DXGI_FORMAT_B8G8R8X8_UNORM_SRGB: return plain(GL_SRGB8_ALPHA8, GL_BGRA, GL_UNSIGNED_BYTE);
    case DXGI_FORMAT_BC1_TYPELESS:
    case DXGI_FORMAT_BC1_UNORM: return decoded(GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, false);
    case DXGI_FORMAT_BC1_UNORM_SRGB: return decoded(GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT, true);
    case DXGI_FORMAT_BC2_TYPELESS:
    case DXGI_FORMAT_BC2_UNORM: return decoded(GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, false);
    case DXGI_FORMAT_BC2_UNORM_SRGB: return decoded(GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT, true);
    case DXGI_FORMAT_BC3_TYPELESS:
    case DXGI_FORMAT_BC3_UNORM: return decoded(GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, false);
    case DXGI_FORMAT_BC3_UNORM_SRGB: return decoded(GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT, true);
    case DXGI_FORMAT_BC4_TYPELESS:
    case DXGI_FORMAT_BC4_UNORM: return compressed(GL_COMPRESSED_RED_RGTC1);
    case DXGI_FORMAT_BC4_SNORM: return compressed(GL_COMPRESSED_SIGNED_RED_RGTC1);
    case DXGI_FORMAT_BC5_TYPELESS:
    case DXGI_FORMAT_BC5_UNORM: return compressed(GL_COMPRESSED_RG_RGTC2);
    case DXGI_FORMAT_BC5_SNORM: return compressed(GL_COMPRESSED_SIGNED_RG_RGTC2);
    case DXGI_FORMAT_BC6H_TYPELESS:
    case DXGI_FORMAT_BC6H_UF16: return compressed(GL_COMPRESSED_RGB_BPTC_UNSIGNED_FLOAT);
    case DXGI_FORMAT_BC6H_SF16: return compressed(GL_COMPRESSED_RGB_BPTC_SIGNED_FLOAT);
    case DXGI_FORMAT_BC7_TYPELESS:
    case DXGI_FORMAT_BC7_UNORM: return compressed(GL_COMPRESSED_RGBA_BPTC_UNORM);
    case DXGI_FORMAT_BC7_UNORM_SRGB: return compressed(GL_COMPRESSED_SRGB_ALPHA_BPTC_UNORM);
    default: return {};
    }
}

} // namespace

GlFormat storageFormat(DXGI_FORMAT format, bool depthBound) {
    GlFormat depth = depthMember(format);
    const bool typedDepth = format == DXGI_FORMAT_D32_FLOAT || format == DXGI_FORMAT_D24_UNORM_S8_UINT ||
                            format == DXGI_FORMAT_D16_UNORM || format == DXGI_FORMAT_D32_FLOAT_S8X24_UINT;
    if (depth.internal && (depthBound || typedDepth || format == DXGI_FORMAT_R24G8_TYPELESS ||
                           format == DXGI_FORMAT_R32G8X24_TYPELESS))
        return depth;
    return colourFormat(format);
}

GlFormat viewFormat(DXGI_FORMAT format, const GlFormat& storage) {
    if (storage.depth) {
        GlFormat view = storage;
        if (storage.stencil &&
            (format == DXGI_FORMAT_X24_TYPELESS_G8_UINT || format == DXGI_FORMAT_X32_TYPELESS_G8X24_UINT)) {
            view.read = GlRead::StencilInGreen;
            view.integer = true;
        }
        return view;
    }
    GlFormat view = colourFormat(format);
    return view.internal ? view : storage;
}

GlVertexFormat vertexFormat(DXGI_FORMAT format) {
    auto f = [](int size, GLenum type, bool normalized, bool integer) {
        GlVertexFormat v;
        v.size = size;
        v.type = type;
        v.normalized = normalized;
        v.integer = integer;
        return v;
    };
    switch (format) {
    case DXGI_FORMAT_R32G32B32A32_FLOAT: return f(4, GL_FLOAT, false, false);
    case DXGI_FORMAT_R32G32B32A32_UINT: return f(4, GL_UNSIGNED_INT, false, true);
    case DXGI_FORMAT_R32G32B32A32_SINT: return f(4, GL_INT, false, true);
    case DXGI_FORMAT_R32G32B32_FLOAT: return f(3, GL_FLOAT, false, false);
    case DXGI_FORMAT_R32G32B32_UINT: return f(3, GL_UNSIGNED_INT, false, true);
    case DXGI_FORMAT_R32G32B32_SINT: return f(3, GL_INT, false, true);
    case DXGI_FORMAT_R32G32_FLOAT: return f(2, GL_FLOAT, false, false);
    case DXGI_FORMAT_R32G32_UINT: return f(2, GL_UNSIGNED_INT, false, true);
    case DXGI_FORMAT_R32G32_SINT: return f(2, GL_INT, false, true);
    case DXGI_FORMAT_R32_FLOAT: return f(1, GL_FLOAT, false, false);
    case DXGI_FORMAT_R32_UINT: return f(1, GL_UNSIGNED_INT, false, true);
    case DXGI_FORMAT_R32_SINT: return f(1, GL_INT, false, true);
    case DXGI_FORMAT_R16G16B16A16_FLOAT: return f(4, GL_HALF_FLOAT, false, false);
    case DXGI_FORMAT_R16G16B16A16_UNORM: return f(4, GL_UNSIGNED_SHORT, true, false);
    case DXGI_FORMAT_R16G16B16A16_SNORM: return f(4, GL_SHORT, true, false);
    case DXGI_FORMAT_R16G16B16A16_UINT: return f(4, GL_UNSIGNED_SHORT, false, true);
    case DXGI_FORMAT_R16G16B16A16_SINT: return f(4, GL_SHORT, false, true);
    case DXGI_FORMAT_R16G16_FLOAT: return f(2, GL_HALF_FLOAT, false, false);
    case DXGI_FORMAT_R16G16_UNORM: return f(2, GL_UNSIGNED_SHORT, true, false);
    case DXGI_FORMAT_R16G16_SNORM: return f(2, GL_SHORT, true, false);
    case DXGI_FORMAT_R16G16_UINT: return f(2, GL_UNSIGNED_SHORT, false, true);
    case DXGI_FORMAT_R16G16_SINT: return f(2, GL_SHORT, false, true);
    case DXGI_FORMAT_R8G8B8A8_UNORM: return f(4, GL_UNSIGNED_BYTE, true, false);
    case DXGI_FORMAT_R8G8B8A8_SNORM: return f(4, GL_BYTE, true, false);
    case DXGI_FORMAT_R8G8B8A8_UINT: return f(4, GL_UNSIGNED_BYTE, false, true);
    case DXGI_FORMAT_R8G8B8A8_SINT: return f(4, GL_BYTE, false, true);
    case DXGI_FORMAT_B8G8R8A8_UNORM: return f(GL_BGRA, GL_UNSIGNED_BYTE, true, false);
    case DXGI_FORMAT_R10G10B10A2_UNORM: return f(4, GL_UNSIGNED_INT_2_10_10_10_REV, true, false);
    case DXGI_FORMAT_R11G11B10_FLOAT: return f(3, GL_UNSIGNED_INT_10F_11F_11F_REV, false, false);
    case DXGI_FORMAT_R8G8_UNORM: return f(2, GL_UNSIGNED_BYTE, true, false);
    case DXGI_FORMAT_R8G8_UINT: return f(2, GL_UNSIGNED_BYTE, false, true);
    case DXGI_FORMAT_R16_FLOAT: return f(1, GL_HALF_FLOAT, false, false);
    case DXGI_FORMAT_R16_UINT: return f(1, GL_UNSIGNED_SHORT, false, true);
    case DXGI_FORMAT_R8_UNORM: return f(1, GL_UNSIGNED_BYTE, true, false);
    case DXGI_FORMAT_R8_UINT: return f(1, GL_UNSIGNED_BYTE, false, true);
    default: return {};
    }
}

void depthStencilToGl(void* elements, size_t count) {
    auto* bytes = static_cast<uint8_t*>(elements);
    for (size_t i = 0; i < count; ++i) {
        uint32_t v;
        std::memcpy(&v, bytes + i * 4, 4);
        v = (v << 8) | (v >> 24);
        std::memcpy(bytes + i * 4, &v, 4);
    }
}

void depthStencilFromGl(void* elements, size_t count) {
    auto* bytes = static_cast<uint8_t*>(elements);
    for (size_t i = 0; i < count; ++i) {
        uint32_t v;
        std::memcpy(&v, bytes + i * 4, 4);
        v = (v >> 8) | (v << 24);
        std::memcpy(bytes + i * 4, &v, 4);
    }
}

} // namespace plat::gfx::gl
