#include "texload/Dds.h"

#include "gfx/Formats.h"

#include <algorithm>
#include <cstring>

namespace plat::tex {

namespace {

constexpr uint32_t fourCC(char a, char b, char c, char d) {
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 |
           uint32_t(uint8_t(d)) << 24;
}

constexpr uint32_t kMagic = fourCC('D', 'D', 'S', ' ');
constexpr size_t kHeaderSize = 124;    // after the magic
constexpr size_t kDx10HeaderSize = 20; // after the header

// Header flags, pixel-format flags and caps.
constexpr uint32_t kFlagMipCount = 0x20000;
constexpr uint32_t kFlagDepth = 0x800000;
constexpr uint32_t kPfAlphaPixels = 0x1;
constexpr uint32_t kPfFourCC = 0x4;
constexpr uint32_t kPfRgb = 0x40;
constexpr uint32_t kCaps2Cube = 0x200;
constexpr uint32_t kCaps2AllFaces = 0xFC00;
constexpr uint32_t kCaps2Volume = 0x200000;
constexpr uint32_t kDx10MiscCube = 0x4;

uint32_t word(const uint8_t* p, size_t offset) {
    uint32_t v;
    std::memcpy(&v, p + offset, 4);
    return v;
}

struct PixelFormat {
    uint32_t flags, fourcc, bits, r, g, b, a;
};

DXGI_FORMAT legacyFormat(const PixelFormat& pf) {
    if (pf.flags & kPfFourCC) {
        switch (pf.fourcc) {
        case fourCC('D', 'X', 'T', '1'):
            return DXGI_FORMAT_BC1_UNORM;
        case fourCC('D', 'X', 'T', '3'):
            return DXGI_FORMAT_BC2_UNORM;
        case fourCC('D', 'X', 'T', '5'):
            return DXGI_FORMAT_BC3_UNORM;
        case fourCC('A', 'T', 'I', '1'):
        case fourCC('B', 'C', '4', 'U'):
            return DXGI_FORMAT_BC4_UNORM;
        case fourCC('A', 'T', 'I', '2'):
        case fourCC('B', 'C', '5', 'U'):
            return DXGI_FORMAT_BC5_UNORM;
        default:
            return DXGI_FORMAT_UNKNOWN;
        }
    }
    if ((pf.flags & kPfRgb) && pf.bits == 32) {
        const bool alpha = (pf.flags & kPfAlphaPixels) != 0;
        if (pf.r == 0x00FF0000 && pf.g == 0x0000FF00 && pf.b == 0x000000FF)
            return alpha && pf.a == 0xFF000000 ? DXGI_FORMAT_B8G8R8A8_UNORM
                   : !alpha && pf.a == 0       ? DXGI_FORMAT_B8G8R8X8_UNORM
                                               : DXGI_FORMAT_UNKNOWN;
        if (pf.r == 0x000000FF && pf.g == 0x0000FF00 && pf.b == 0x00FF0000 && alpha && pf.a == 0xFF000000)
            return DXGI_FORMAT_R8G8B8A8_UNORM;
    }
    return DXGI_FORMAT_UNKNOWN;
}

UINT fullChain(UINT w, UINT h, UINT d) {
    UINT largest = std::max({w, h, d});
    UINT levels = 1;
    while (largest > 1) {
        largest >>= 1;
        ++levels;
    }
    return levels;
}

} // namespace

bool isDds(const uint8_t* bytes, size_t size) {
    return bytes && size >= 4 && word(bytes, 0) == kMagic;
}

HRESULT parseDds(const uint8_t* bytes, size_t size, DdsImage* out) {
    if (!isDds(bytes, size) || size < 4 + kHeaderSize)
        return E_FAIL;
    const uint8_t* h = bytes + 4;
    if (word(h, 0) != kHeaderSize || word(h, 72) != 32)
        return E_FAIL;
    const uint32_t flags = word(h, 4);
    const uint32_t caps2 = word(h, 108);
    const PixelFormat pf{word(h, 76), word(h, 80), word(h, 84), word(h, 88),
                         word(h, 92), word(h, 96), word(h, 100)};

    DdsImage image;
    image.height = word(h, 8);
    image.width = word(h, 12);
    image.mipLevels = (flags & kFlagMipCount) && word(h, 24) ? word(h, 24) : 1;
    size_t offset = 4 + kHeaderSize;

    if (pf.flags == kPfFourCC && pf.fourcc == fourCC('D', 'X', '1', '0')) {
        if (size < offset + kDx10HeaderSize)
            return E_FAIL;
        const uint8_t* x = bytes + offset;
        offset += kDx10HeaderSize;
        image.format = static_cast<DXGI_FORMAT>(word(x, 0));
        const uint32_t dimension = word(x, 4);
        const uint32_t misc = word(x, 8);
        const uint32_t arraySize = word(x, 12);
        if (arraySize == 0)
            return E_FAIL;
        const gfx::FormatInfo info = gfx::formatInfo(image.format);
        if (!info.bytes || info.typeless || info.depth)
            return E_FAIL;
        switch (dimension) {
        case D3D11_RESOURCE_DIMENSION_TEXTURE1D:
            if (image.height > 1)
                return E_FAIL;
            image.height = 1;
            image.arraySize = arraySize;
            break;
        case D3D11_RESOURCE_DIMENSION_TEXTURE2D:
            image.arraySize = arraySize;
            if (misc & kDx10MiscCube) {
                if (arraySize > UINT(-1) / 6)
                    return E_FAIL;
                image.cube = true;
                image.arraySize = arraySize * 6;
            }
            break;
        case D3D11_RESOURCE_DIMENSION_TEXTURE3D:
            if (arraySize != 1)
                return E_FAIL;
            image.depth = word(h, 20);
            break;
        default:
            return E_FAIL;
        }
        image.dimension = static_cast<D3D11_RESOURCE_DIMENSION>(dimension);
    } else {
        image.format = legacyFormat(pf);
        if (image.format == DXGI_FORMAT_UNKNOWN)
            return E_FAIL;
        image.dimension = D3D11_RESOURCE_DIMENSION_TEXTURE2D;
        if ((caps2 & kCaps2Volume) && (flags & kFlagDepth)) {
            image.dimension = D3D11_RESOURCE_DIMENSION_TEXTURE3D;
            image.depth = word(h, 20);
        } else if (caps2 & kCaps2Cube) {
            if ((caps2 & kCaps2AllFaces) != kCaps2AllFaces)
                return E_FAIL; // partial cube maps are not supported
            image.cube = true;
            image.arraySize = 6;
        }
    }
    if (image.width == 0 || image.height == 0 || image.depth == 0)
        return E_FAIL;
    if (image.mipLevels > fullChain(image.width, image.height, image.depth))
        return E_FAIL;

    // Subresources follow each other: every slice holds its whole mip chain (a volume's mip
    // holds all of its depth slices). Sizes are checked against what is left, so no product
    // can overflow and a huge header stops at the end of the data.
    const gfx::FormatInfo info = gfx::formatInfo(image.format);
    size_t left = size - offset;
    const uint8_t* at = bytes + offset;
    for (UINT slice = 0; slice < image.arraySize; ++slice) {
        for (UINT mip = 0; mip < image.mipLevels; ++mip) {
            const uint64_t w = std::max(1u, image.width >> mip);
            const uint64_t hgt = std::max(1u, image.height >> mip);
            const uint64_t d = std::max(1u, image.depth >> mip);
            const uint64_t rowPitch = (w + info.block - 1) / info.block * info.bytes;
            const uint64_t rows = (hgt + info.block - 1) / info.block;
            if (rowPitch > left || rows > left / rowPitch)
                return E_FAIL;
            const uint64_t slicePitch = rowPitch * rows;
            if (d > left / slicePitch || slicePitch > UINT(-1))
                return E_FAIL;
            image.subresources.push_back({at, static_cast<UINT>(rowPitch), static_cast<UINT>(slicePitch)});
            at += slicePitch * d;
            left -= slicePitch * d;
        }
    }
    *out = std::move(image);
    return S_OK;
}

} // namespace plat::tex
