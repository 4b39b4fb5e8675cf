// Texture loaders and image information: DDS files written here (block-compressed and
// 32-bit layouts, DX10 headers, mip chains, cubes, volumes, broken files) and images written
// with stb_image_write, read back through the device byte for byte.
#include <plat/d3d11.h>
#include <plat/d3dx.h>
#include <plat/testing/gfx.h>
#include <plat/texload.h>

#include "platform/tests/support/ComRef.h"

#include <stb_image_write.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

namespace ttg = plat::testing::gfx;
template <class T> using TexRef = testsupport::ComRef<T>;
using TexBytes = std::vector<uint8_t>;

constexpr uint32_t texFourCC(const char (&s)[5]) {
    return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
           uint32_t(uint8_t(s[3])) << 24;
}

// What a DDS file declares; the writer fills in the flags that go with it.
struct TexDds {
    uint32_t width = 8, height = 8, depth = 0;
    uint32_t mips = 0; // 0: no mip count in the header
    uint32_t pfFlags = 0x4, fourcc = 0, bits = 0, r = 0, g = 0, b = 0, a = 0;
    uint32_t caps2 = 0;
    bool dx10 = false;
    uint32_t dxgiFormat = 0, dimension = 3, misc = 0, arraySize = 1;
};

TexDds texFourCCFile(const char (&code)[5], uint32_t w, uint32_t h, uint32_t mips = 0) {
    TexDds d;
    d.width = w;
    d.height = h;
    d.mips = mips;
    d.fourcc = texFourCC(code);
    return d;
}

TexDds texMaskFile(uint32_t r, uint32_t g, uint32_t b, uint32_t a, uint32_t w, uint32_t h,
                   uint32_t mips = 0) {
    TexDds d;
    d.width = w;
    d.height = h;
    d.mips = mips;
    d.pfFlags = 0x40 | (a ? 0x1 : 0);
    d.bits = 32;
    d.r = r;
    d.g = g;
    d.b = b;
    d.a = a;
    return d;
}

TexDds texDx10File(DXGI_FORMAT format, uint32_t w, uint32_t h, uint32_t mips, uint32_t arraySize,
                   uint32_t misc = 0) {
    TexDds d;
    d.width = w;
    d.height = h;
    d.mips = mips;
    d.fourcc = texFourCC("DX10");
    d.dx10 = true;
    d.dxgiFormat = format;
    d.arraySize = arraySize;
    d.misc = misc;
    return d;
}

void texPut(TexBytes& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

// Magic, 124-byte header, the DX10 header when asked for, then the pixel bytes.
TexBytes texWriteDds(const TexDds& d, const TexBytes& pixels) {
    TexBytes f;
    texPut(f, texFourCC("DDS "));
    uint32_t flags = 0x1 | 0x2 | 0x4 | 0x1000;
    if (d.mips)
        flags |= 0x20000;
    if (d.depth)
        flags |= 0x800000;
    const uint32_t header[31] = {
        124, flags, d.height,  d.width,  0,      d.depth, d.mips, 0,   0,   0,      0,       0, 0, 0, 0, 0, 0,
        0,   32,    d.pfFlags, d.fourcc, d.bits, d.r,     d.g,    d.b, d.a, 0x1000, d.caps2, 0, 0, 0};
    for (uint32_t v : header)
        texPut(f, v);
    if (d.dx10)
        for (uint32_t v : {d.dxgiFormat, d.dimension, d.misc, d.arraySize, 0u})
            texPut(f, v);
    f.insert(f.end(), pixels.begin(), pixels.end());
    return f;
}

TexBytes texPattern(size_t n, uint32_t seed) {
    TexBytes out(n);
    uint32_t x = seed * 2654435761u + 12345u;
    for (auto& v : out) {
        x = x * 1103515245u + 12345u;
        v = uint8_t(x >> 16);
    }
    return out;
}

// One subresource as the file stores it: rows of pixels or 4x4 blocks, tightly packed.
struct TexSub {
    UINT rowBytes, rows;
};

std::vector<TexSub> texLayout(UINT w, UINT h, UINT mips, UINT slices, UINT elementBytes, UINT block) {
    std::vector<TexSub> subs;
    for (UINT s = 0; s < slices; ++s)
        for (UINT m = 0; m < mips; ++m) {
            const UINT mw = std::max(1u, w >> m), mh = std::max(1u, h >> m);
            subs.push_back({(mw + block - 1) / block * elementBytes, (mh + block - 1) / block});
        }
    return subs;
}

size_t texTotal(const std::vector<TexSub>& subs) {
    size_t n = 0;
    for (const TexSub& s : subs)
        n += size_t(s.rowBytes) * s.rows;
    return n;
}

class TextureLoad : public ::testing::Test {
protected:
    void SetUp() override {
        ttg::clearJournal();
        ASSERT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0,
                                    D3D11_SDK_VERSION, device.out(), nullptr, context.out()),
                  S_OK);
    }
    void TearDown() override {
        context.reset();
        device.reset();
        EXPECT_EQ(ttg::liveObjects(), 0);
    }

    // The texture's subresources through a staging copy and Map(READ), rows unpadded, in
    // subresource order.
    std::vector<TexBytes> readBack(ID3D11Resource* resource, const std::vector<TexSub>& subs) {
        TexRef<ID3D11Texture2D> texture;
        EXPECT_EQ(resource->QueryInterface(IID_ID3D11Texture2D, texture.outVoid()), S_OK);
        D3D11_TEXTURE2D_DESC desc{};
        texture->GetDesc(&desc);
        desc.Usage = D3D11_USAGE_STAGING;
        desc.BindFlags = 0;
        desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
        desc.MiscFlags = 0;
        TexRef<ID3D11Texture2D> staging;
        EXPECT_EQ(device->CreateTexture2D(&desc, nullptr, staging.out()), S_OK);
        std::vector<TexBytes> out;
        if (!staging)
            return out;
        context->CopyResource(staging, resource);
        for (UINT i = 0; i < subs.size(); ++i) {
            D3D11_MAPPED_SUBRESOURCE mapped{};
            EXPECT_EQ(context->Map(staging, i, D3D11_MAP_READ, 0, &mapped), S_OK);
            TexBytes bytes;
            for (UINT row = 0; row < subs[i].rows && mapped.pData; ++row) {
                const auto* p = static_cast<const uint8_t*>(mapped.pData) + size_t(row) * mapped.RowPitch;
                bytes.insert(bytes.end(), p, p + subs[i].rowBytes);
            }
            context->Unmap(staging, i);
            out.push_back(bytes);
        }
        return out;
    }

    TexRef<ID3D11Device> device;
    TexRef<ID3D11DeviceContext> context;
};

struct TexDdsCase {
    const char* name;
    TexDds file;
    DXGI_FORMAT format;
    UINT mips, slices, elementBytes, block;
    bool cube;
};

TEST_F(TextureLoad, DdsFilesLoadWithTheirDescriptionAndBytes) {
    const TexDdsCase cases[] = {
        {"DXT1", texFourCCFile("DXT1", 8, 8), DXGI_FORMAT_BC1_UNORM, 1, 1, 8, 4, false},
        {"DXT3", texFourCCFile("DXT3", 8, 4), DXGI_FORMAT_BC2_UNORM, 1, 1, 16, 4, false},
        {"DXT5 mips", texFourCCFile("DXT5", 8, 8, 4), DXGI_FORMAT_BC3_UNORM, 4, 1, 16, 4, false},
        {"ATI1", texFourCCFile("ATI1", 4, 4), DXGI_FORMAT_BC4_UNORM, 1, 1, 8, 4, false},
        {"BC4U", texFourCCFile("BC4U", 4, 8, 2), DXGI_FORMAT_BC4_UNORM, 2, 1, 8, 4, false},
        {"ATI2", texFourCCFile("ATI2", 12, 4), DXGI_FORMAT_BC5_UNORM, 1, 1, 16, 4, false},
        {"BC5U", texFourCCFile("BC5U", 4, 4), DXGI_FORMAT_BC5_UNORM, 1, 1, 16, 4, false},
        {"A8R8G8B8", texMaskFile(0xFF0000, 0xFF00, 0xFF, 0xFF000000, 5, 3, 3), DXGI_FORMAT_B8G8R8A8_UNORM, 3,
         1, 4, 1, false},
        {"A8B8G8R8 full chain", texMaskFile(0xFF, 0xFF00, 0xFF0000, 0xFF000000, 16, 12, 5),
         DXGI_FORMAT_R8G8B8A8_UNORM, 5, 1, 4, 1, false},
        {"X8R8G8B8", texMaskFile(0xFF0000, 0xFF00, 0xFF, 0, 7, 2), DXGI_FORMAT_B8G8R8X8_UNORM, 1, 1, 4, 1,
         false},
        {"A8B8G8R8", texMaskFile(0xFF, 0xFF00, 0xFF0000, 0xFF000000, 3, 5, 0), DXGI_FORMAT_R8G8B8A8_UNORM, 1,
         1, 4, 1, false},
        {"DX10 float16 array", texDx10File(DXGI_FORMAT_R16G16B16A16_FLOAT, 4, 4, 2, 3),
         DXGI_FORMAT_R16G16B16A16_FLOAT, 2, 3, 8, 1, false},
        {"DX10 BC1 sRGB", texDx10File(DXGI_FORMAT_BC1_UNORM_SRGB, 8, 8, 0, 1), DXGI_FORMAT_BC1_UNORM_SRGB, 1,
         1, 8, 4, false},
        {"DX10 cube", texDx10File(DXGI_FORMAT_R8G8B8A8_UNORM, 4, 4, 3, 1, 0x4), DXGI_FORMAT_R8G8B8A8_UNORM, 3,
         6, 4, 1, true},
        {"legacy cube",
         [] {
             TexDds d = texMaskFile(0xFF, 0xFF00, 0xFF0000, 0xFF000000, 2, 2, 2);
             d.caps2 = 0x200 | 0xFC00;
             return d;
         }(),
         DXGI_FORMAT_R8G8B8A8_UNORM, 2, 6, 4, 1, true},
    };
    uint32_t seed = 1;
    for (const TexDdsCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto subs = texLayout(c.file.width, c.file.height, c.mips, c.slices, c.elementBytes, c.block);
        const TexBytes pixels = texPattern(texTotal(subs), seed++);
        const TexBytes file = texWriteDds(c.file, pixels);

        D3DX11_IMAGE_INFO info{};
        HRESULT result = E_OUTOFMEMORY;
        ASSERT_EQ(D3DX11GetImageInfoFromMemory(file.data(), file.size(), nullptr, &info, &result), S_OK);
        EXPECT_EQ(result, S_OK);
        EXPECT_EQ(info.Width, c.file.width);
        EXPECT_EQ(info.Height, c.file.height);
        EXPECT_EQ(info.Depth, 1u);
        EXPECT_EQ(info.ArraySize, c.slices);
        EXPECT_EQ(info.MipLevels, c.mips);
        EXPECT_EQ(info.MiscFlags, c.cube ? UINT(D3D11_RESOURCE_MISC_TEXTURECUBE) : 0u);
        EXPECT_EQ(info.Format, c.format);
        EXPECT_EQ(info.ResourceDimension, D3D11_RESOURCE_DIMENSION_TEXTURE2D);
        EXPECT_EQ(info.ImageFileFormat, D3DX11_IFF_DDS);

        TexRef<ID3D11Resource> resource;
        TexRef<ID3D11ShaderResourceView> view;
        ASSERT_EQ(
            DirectX::CreateDDSTextureFromMemory(device, file.data(), file.size(), resource.out(), view.out()),
            S_OK);
        ASSERT_TRUE(resource && view);
        TexRef<ID3D11Texture2D> texture;
        ASSERT_EQ(resource->QueryInterface(IID_ID3D11Texture2D, texture.outVoid()), S_OK);
        D3D11_TEXTURE2D_DESC desc{};
        texture->GetDesc(&desc);
        EXPECT_EQ(desc.Width, c.file.width);
        EXPECT_EQ(desc.Height, c.file.height);
        EXPECT_EQ(desc.MipLevels, c.mips);
        EXPECT_EQ(desc.ArraySize, c.slices);
        EXPECT_EQ(desc.Format, c.format);
        EXPECT_EQ(desc.Usage, D3D11_USAGE_IMMUTABLE);
        EXPECT_EQ(desc.BindFlags, UINT(D3D11_BIND_SHADER_RESOURCE));
        EXPECT_EQ(desc.CPUAccessFlags, 0u);
        EXPECT_EQ(desc.MiscFlags, c.cube ? UINT(D3D11_RESOURCE_MISC_TEXTURECUBE) : 0u);
        D3D11_SHADER_RESOURCE_VIEW_DESC viewDesc{};
        view->GetDesc(&viewDesc);
        EXPECT_EQ(viewDesc.Format, c.format);
        EXPECT_EQ(viewDesc.ViewDimension, c.cube         ? D3D11_SRV_DIMENSION_TEXTURECUBE
                                          : c.slices > 1 ? D3D11_SRV_DIMENSION_TEXTURE2DARRAY
                                                         : D3D11_SRV_DIMENSION_TEXTURE2D);

        const auto read = readBack(resource, subs);
        ASSERT_EQ(read.size(), subs.size());
        size_t offset = 0;
        for (size_t i = 0; i < subs.size(); ++i) {
            const size_t n = size_t(subs[i].rowBytes) * subs[i].rows;
            EXPECT_EQ(read[i], TexBytes(pixels.begin() + offset, pixels.begin() + offset + n))
                << "subresource " << i;
            offset += n;
        }
    }
    EXPECT_TRUE(ttg::journal().empty());
}

TEST_F(TextureLoad, ResourceOnlyOrViewOnly) {
    const TexBytes file = texWriteDds(texFourCCFile("DXT1", 4, 4), texPattern(8, 3));
    TexRef<ID3D11Resource> resource;
    ASSERT_EQ(DirectX::CreateDDSTextureFromMemory(device, file.data(), file.size(), resource.out(), nullptr),
              S_OK);
    D3D11_RESOURCE_DIMENSION type = D3D11_RESOURCE_DIMENSION_UNKNOWN;
    resource->GetType(&type);
    EXPECT_EQ(type, D3D11_RESOURCE_DIMENSION_TEXTURE2D);
    resource.reset();
    EXPECT_EQ(ttg::liveObjects("ID3D11Texture2D"), 0);

    TexRef<ID3D11ShaderResourceView> view;
    ASSERT_EQ(DirectX::CreateDDSTextureFromMemory(device, file.data(), file.size(), nullptr, view.out()),
              S_OK);
    TexRef<ID3D11Resource> viewed;
    view->GetResource(viewed.out());
    EXPECT_TRUE(viewed);

    EXPECT_EQ(DirectX::CreateDDSTextureFromMemory(nullptr, file.data(), file.size(), resource.out(), nullptr),
              E_INVALIDARG);
    EXPECT_EQ(resource.p, nullptr);
}

TEST_F(TextureLoad, VolumesLoadAsThreeDimensionalTexturesWithTheirBytes) {
    TexDds volume = texMaskFile(0xFF, 0xFF00, 0xFF0000, 0xFF000000, 4, 2, 2);
    volume.depth = 3;
    volume.caps2 = 0x200000;
    // Mip 0: 4x2x3, mip 1: 2x1x1.
    const TexBytes legacyPixels = texPattern(4 * 2 * 3 * 4 + 2 * 1 * 1 * 4, 5);
    const TexBytes legacy = texWriteDds(volume, legacyPixels);
    TexDds dx10 = texDx10File(DXGI_FORMAT_BC1_UNORM, 8, 8, 1, 1);
    dx10.dimension = 4;
    dx10.depth = 2;
    const TexBytes dx10Pixels = texPattern(4 * 8 * 2, 6);
    const TexBytes withDx10 = texWriteDds(dx10, dx10Pixels);

    const struct {
        const char* name;
        const TexBytes& file;
        const TexBytes& pixels;
        UINT width, height, depth, mips;
        DXGI_FORMAT format;
        UINT rowBytes, rows; // of mip 0
    } cases[] = {
        {"legacy", legacy, legacyPixels, 4, 2, 3, 2, DXGI_FORMAT_R8G8B8A8_UNORM, 16, 2},
        {"DX10", withDx10, dx10Pixels, 8, 8, 2, 1, DXGI_FORMAT_BC1_UNORM, 16, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        D3DX11_IMAGE_INFO info{};
        ASSERT_EQ(D3DX11GetImageInfoFromMemory(c.file.data(), c.file.size(), nullptr, &info, nullptr), S_OK);
        EXPECT_EQ(info.Width, c.width);
        EXPECT_EQ(info.Height, c.height);
        EXPECT_EQ(info.Depth, c.depth);
        EXPECT_EQ(info.ArraySize, 1u);
        EXPECT_EQ(info.MipLevels, c.mips);
        EXPECT_EQ(info.Format, c.format);
        EXPECT_EQ(info.ResourceDimension, D3D11_RESOURCE_DIMENSION_TEXTURE3D);

        // One byte short of the last depth slice is a truncated file.
        EXPECT_EQ(D3DX11GetImageInfoFromMemory(c.file.data(), c.file.size() - 1, nullptr, &info, nullptr),
                  E_FAIL);
        TexRef<ID3D11Resource> cut;
        EXPECT_EQ(DirectX::CreateDDSTextureFromMemory(device, c.file.data(), c.file.size() - 1, cut.out(), nullptr),
                  E_FAIL);
        EXPECT_EQ(cut.p, nullptr);

        TexRef<ID3D11Resource> resource;
        TexRef<ID3D11ShaderResourceView> view;
        ASSERT_EQ(DirectX::CreateDDSTextureFromMemory(device, c.file.data(), c.file.size(), resource.out(),
                                                      view.out()),
                  S_OK);
        D3D11_RESOURCE_DIMENSION type = D3D11_RESOURCE_DIMENSION_UNKNOWN;
        resource->GetType(&type);
        ASSERT_EQ(type, D3D11_RESOURCE_DIMENSION_TEXTURE3D);
        D3D11_SHADER_RESOURCE_VIEW_DESC viewDesc{};
        view->GetDesc(&viewDesc);
        EXPECT_EQ(viewDesc.ViewDimension, D3D11_SRV_DIMENSION_TEXTURE3D);

        // Mip 0 read back through a staging volume, slice by slice.
        auto* texture = static_cast<ID3D11Texture3D*>(resource.p);
        D3D11_TEXTURE3D_DESC desc{};
        texture->GetDesc(&desc);
        EXPECT_EQ(desc.Width, c.width);
        EXPECT_EQ(desc.Depth, c.depth);
        EXPECT_EQ(desc.MipLevels, c.mips);
        desc.Usage = D3D11_USAGE_STAGING;
        desc.BindFlags = 0;
        desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
        TexRef<ID3D11Texture3D> staging;
        ASSERT_EQ(device->CreateTexture3D(&desc, nullptr, staging.out()), S_OK);
        context->CopyResource(staging.p, texture);
        D3D11_MAPPED_SUBRESOURCE mapped{};
        ASSERT_EQ(context->Map(staging.p, 0, D3D11_MAP_READ, 0, &mapped), S_OK);
        const auto* bytes = static_cast<const uint8_t*>(mapped.pData);
        for (UINT z = 0; z < c.depth; ++z)
            for (UINT row = 0; row < c.rows; ++row)
                EXPECT_EQ(0, std::memcmp(bytes + size_t(z) * mapped.DepthPitch + size_t(row) * mapped.RowPitch,
                                         c.pixels.data() + (size_t(z) * c.rows + row) * c.rowBytes, c.rowBytes))
                    << "slice " << z << " row " << row;
        context->Unmap(staging.p, 0);
    }
}

TEST_F(TextureLoad, OneDimensionalArraysLoadAsOneDimensionalTextures) {
    TexDds line = texDx10File(DXGI_FORMAT_R8G8B8A8_UNORM, 8, 1, 1, 2);
    line.dimension = 2;
    const TexBytes file = texWriteDds(line, texPattern(8 * 4 * 2, 7));
    TexRef<ID3D11Resource> resource;
    TexRef<ID3D11ShaderResourceView> view;
    ASSERT_EQ(DirectX::CreateDDSTextureFromMemory(device, file.data(), file.size(), resource.out(), view.out()), S_OK);
    D3D11_RESOURCE_DIMENSION type = D3D11_RESOURCE_DIMENSION_UNKNOWN;
    resource->GetType(&type);
    ASSERT_EQ(type, D3D11_RESOURCE_DIMENSION_TEXTURE1D);
    D3D11_TEXTURE1D_DESC desc{};
    static_cast<ID3D11Texture1D*>(resource.p)->GetDesc(&desc);
    EXPECT_EQ(desc.Width, 8u);
    EXPECT_EQ(desc.ArraySize, 2u);
    EXPECT_EQ(desc.Format, DXGI_FORMAT_R8G8B8A8_UNORM);
}

TEST_F(TextureLoad, BrokenDdsFilesFail) {
    const TexBytes bc1 = texWriteDds(texFourCCFile("DXT1", 8, 8, 4), texPattern(4 * 8 + 8 + 8 + 8, 7));
    const TexBytes dx10 = texWriteDds(texDx10File(DXGI_FORMAT_R8G8B8A8_UNORM, 2, 2, 1, 2), texPattern(32, 8));
    auto prefix = [](const TexBytes& f, size_t n) { return TexBytes(f.begin(), f.begin() + n); };
    auto patched = [](TexBytes f, size_t offset, uint32_t v) {
        std::memcpy(f.data() + offset, &v, 4);
        return f;
    };
    const TexBytes partialCube = [] {
        TexDds d = texMaskFile(0xFF, 0xFF00, 0xFF0000, 0xFF000000, 2, 2);
        d.caps2 = 0x200 | 0x400 | 0x800; // two faces only
        return texWriteDds(d, texPattern(2 * 2 * 4 * 2, 9));
    }();

    const struct {
        const char* name;
        TexBytes file;
    } cases[] = {
        {"empty", {}},
        {"magic only", prefix(bc1, 4)},
        {"header cut", prefix(bc1, 127)},
        {"no pixels", prefix(bc1, 128)},
        {"first mip cut", prefix(bc1, 128 + 20)},
        {"last mip cut", prefix(bc1, bc1.size() - 1)},
        {"DX10 header cut", prefix(dx10, 140)},
        {"DX10 second slice cut", prefix(dx10, dx10.size() - 4)},
        {"bad magic", patched(bc1, 0, texFourCC("DDT "))},
        {"bad header size", patched(bc1, 4, 100)},
        {"bad pixel-format size", patched(bc1, 4 + 72, 24)},
        {"unknown FourCC", patched(bc1, 4 + 80, texFourCC("ABCD"))},
        {"DXT2", patched(bc1, 4 + 80, texFourCC("DXT2"))},
        {"16-bit masks", texWriteDds(
                             [] {
                                 TexDds d = texMaskFile(0xF800, 0x7E0, 0x1F, 0, 2, 2);
                                 d.bits = 16;
                                 return d;
                             }(),
                             texPattern(8, 1))},
        {"BGR masks without alpha flag",
         patched(texWriteDds(texMaskFile(0xFF, 0xFF00, 0xFF0000, 0, 2, 2), texPattern(16, 2)), 4 + 100,
                 0xFF000000)},
        {"zero width", patched(bc1, 4 + 12, 0)},
        {"too many mips", patched(bc1, 4 + 24, 5)},
        {"partial cube", partialCube},
        {"DX10 unknown format", patched(dx10, 128, 200)},
        {"DX10 typeless", patched(dx10, 128, DXGI_FORMAT_R8G8B8A8_TYPELESS)},
        {"DX10 depth format", patched(dx10, 128, DXGI_FORMAT_D32_FLOAT)},
        {"DX10 bad dimension", patched(dx10, 132, 1)},
        {"DX10 zero array", patched(dx10, 140, 0)},
        {"DX10 huge array", patched(dx10, 140, 0xFFFFFFFFu)},
        {"huge size", patched(patched(bc1, 4 + 8, 0x40000000), 4 + 12, 0x40000000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        D3DX11_IMAGE_INFO info;
        std::memset(&info, 0xAB, sizeof info);
        D3DX11_IMAGE_INFO untouched = info;
        HRESULT result = S_OK;
        EXPECT_EQ(D3DX11GetImageInfoFromMemory(c.file.data(), c.file.size(), nullptr, &info, &result),
                  E_FAIL);
        EXPECT_EQ(result, E_FAIL);
        EXPECT_EQ(std::memcmp(&info, &untouched, sizeof info), 0);

        TexRef<ID3D11Resource> resource;
        TexRef<ID3D11ShaderResourceView> view;
        const uint8_t* data = c.file.empty() ? nullptr : c.file.data();
        const HRESULT hr =
            DirectX::CreateDDSTextureFromMemory(device, data, c.file.size(), resource.out(), view.out());
        EXPECT_EQ(hr, c.file.empty() ? E_INVALIDARG : E_FAIL);
        EXPECT_EQ(resource.p, nullptr);
        EXPECT_EQ(view.p, nullptr);
    }
    EXPECT_TRUE(ttg::journal().empty());
}

TEST_F(TextureLoad, EveryCutOfADdsFileFails) {
    const TexBytes files[] = {
        texWriteDds(texDx10File(DXGI_FORMAT_BC3_UNORM, 8, 4, 2, 2), texPattern((2 * 16 + 16) * 2, 10)),
        texWriteDds(texDx10File(DXGI_FORMAT_R8G8B8A8_UNORM, 2, 2, 2, 1, 0x4), texPattern((16 + 4) * 6, 11)),
    };
    for (const TexBytes& file : files) {
        for (size_t n = 0; n < file.size(); ++n) {
            const TexBytes cut(file.begin(), file.begin() + n);
            D3DX11_IMAGE_INFO info{};
            EXPECT_EQ(D3DX11GetImageInfoFromMemory(cut.data(), n, nullptr, &info, nullptr), E_FAIL) << n;
            TexRef<ID3D11Resource> resource;
            EXPECT_EQ(DirectX::CreateDDSTextureFromMemory(device, n ? cut.data() : nullptr, n, resource.out(),
                                                          nullptr),
                      n ? E_FAIL : E_INVALIDARG)
                << n;
        }
        TexRef<ID3D11Resource> resource;
        EXPECT_EQ(
            DirectX::CreateDDSTextureFromMemory(device, file.data(), file.size(), resource.out(), nullptr),
            S_OK);
    }
    EXPECT_TRUE(ttg::journal().empty());
}

TEST_F(TextureLoad, SizesBeyondTheDeviceLimitsAreRefusedByTheDevice) {
    const struct {
        const char* name;
        TexDds file;
        size_t bytes;
    } cases[] = {
        {"width 16388", texMaskFile(0xFF, 0xFF00, 0xFF0000, 0xFF000000, 16388, 1), 16388 * 4},
        {"2049 slices", texDx10File(DXGI_FORMAT_BC1_UNORM, 4, 4, 1, 2049), 2049 * 8},
        {"BC1 6x4", texFourCCFile("DXT1", 6, 4), 2 * 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TexBytes file = texWriteDds(c.file, texPattern(c.bytes, 4));
        D3DX11_IMAGE_INFO info{};
        EXPECT_EQ(D3DX11GetImageInfoFromMemory(file.data(), file.size(), nullptr, &info, nullptr), S_OK);
        TexRef<ID3D11Resource> resource;
        EXPECT_EQ(
            DirectX::CreateDDSTextureFromMemory(device, file.data(), file.size(), resource.out(), nullptr),
            E_INVALIDARG);
        EXPECT_EQ(resource.p, nullptr);
        EXPECT_FALSE(ttg::journal().empty());
        ttg::clearJournal();
    }
}

void texAppend(void* context, void* data, int size) {
    auto* out = static_cast<TexBytes*>(context);
    const auto* p = static_cast<const uint8_t*>(data);
    out->insert(out->end(), p, p + size);
}

enum class TexKind { Png, Bmp, Tga, Jpg };

TexBytes texEncode(TexKind kind, int w, int h, int comp, const TexBytes& pixels) {
    TexBytes out;
    switch (kind) {
    case TexKind::Png:
        stbi_write_png_to_func(texAppend, &out, w, h, comp, pixels.data(), w * comp);
        break;
    case TexKind::Bmp:
        stbi_write_bmp_to_func(texAppend, &out, w, h, comp, pixels.data());
        break;
    case TexKind::Tga:
        stbi_write_tga_to_func(texAppend, &out, w, h, comp, pixels.data());
        break;
    case TexKind::Jpg:
        stbi_write_jpg_to_func(texAppend, &out, w, h, comp, pixels.data(), 95);
        break;
    }
    return out;
}

TEST_F(TextureLoad, ImagesDecodeToRgba8) {
    const struct {
        const char* name;
        TexKind kind;
        int w, h, comp;
        D3DX11_IMAGE_FILE_FORMAT fileFormat;
        bool exact;
    } cases[] = {
        {"PNG RGBA", TexKind::Png, 5, 3, 4, D3DX11_IFF_PNG, true},
        {"PNG RGB", TexKind::Png, 3, 4, 3, D3DX11_IFF_PNG, true},
        {"PNG grey", TexKind::Png, 2, 2, 1, D3DX11_IFF_PNG, true},
        {"BMP", TexKind::Bmp, 3, 2, 3, D3DX11_IFF_BMP, true},
        {"JPEG", TexKind::Jpg, 16, 8, 3, D3DX11_IFF_JPG, false},
    };
    uint32_t seed = 20;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TexBytes pixels = texPattern(size_t(c.w) * c.h * c.comp, seed++);
        const TexBytes file = texEncode(c.kind, c.w, c.h, c.comp, pixels);
        ASSERT_FALSE(file.empty());

        D3DX11_IMAGE_INFO info{};
        ASSERT_EQ(D3DX11GetImageInfoFromMemory(file.data(), file.size(), nullptr, &info, nullptr), S_OK);
        EXPECT_EQ(info.Width, UINT(c.w));
        EXPECT_EQ(info.Height, UINT(c.h));
        EXPECT_EQ(info.Depth, 1u);
        EXPECT_EQ(info.ArraySize, 1u);
        EXPECT_EQ(info.MipLevels, 1u);
        EXPECT_EQ(info.MiscFlags, 0u);
        EXPECT_EQ(info.Format, DXGI_FORMAT_R8G8B8A8_UNORM);
        EXPECT_EQ(info.ResourceDimension, D3D11_RESOURCE_DIMENSION_TEXTURE2D);
        EXPECT_EQ(info.ImageFileFormat, c.fileFormat);

        TexRef<ID3D11Resource> resource;
        ASSERT_EQ(
            DirectX::CreateWICTextureFromMemory(device, file.data(), file.size(), resource.out(), nullptr),
            S_OK);
        TexRef<ID3D11Texture2D> texture;
        ASSERT_EQ(resource->QueryInterface(IID_ID3D11Texture2D, texture.outVoid()), S_OK);
        D3D11_TEXTURE2D_DESC desc{};
        texture->GetDesc(&desc);
        EXPECT_EQ(desc.Width, UINT(c.w));
        EXPECT_EQ(desc.Height, UINT(c.h));
        EXPECT_EQ(desc.MipLevels, 1u);
        EXPECT_EQ(desc.ArraySize, 1u);
        EXPECT_EQ(desc.Format, DXGI_FORMAT_R8G8B8A8_UNORM);
        EXPECT_EQ(desc.Usage, D3D11_USAGE_IMMUTABLE);
        EXPECT_EQ(desc.BindFlags, UINT(D3D11_BIND_SHADER_RESOURCE));

        const auto read = readBack(resource, {{UINT(c.w) * 4, UINT(c.h)}});
        ASSERT_EQ(read.size(), 1u);
        ASSERT_EQ(read[0].size(), size_t(c.w) * c.h * 4);
        if (!c.exact)
            continue;
        TexBytes expected;
        for (size_t i = 0; i < size_t(c.w) * c.h; ++i) {
            const uint8_t* p = &pixels[i * c.comp];
            if (c.comp == 1)
                expected.insert(expected.end(), {p[0], p[0], p[0], 255});
            else
                expected.insert(expected.end(), {p[0], p[1], p[2], uint8_t(c.comp == 4 ? p[3] : 255)});
        }
        EXPECT_EQ(read[0], expected);
    }
    EXPECT_TRUE(ttg::journal().empty());
}

TEST_F(TextureLoad, ImageWiderThanTheDeviceLimitIsRefusedByTheDevice) {
    const TexBytes png = texEncode(TexKind::Png, 16385, 1, 1, TexBytes(16385, 0x80));
    D3DX11_IMAGE_INFO info{};
    ASSERT_EQ(D3DX11GetImageInfoFromMemory(png.data(), png.size(), nullptr, &info, nullptr), S_OK);
    EXPECT_EQ(info.Width, 16385u);
    TexRef<ID3D11Resource> resource;
    EXPECT_EQ(DirectX::CreateWICTextureFromMemory(device, png.data(), png.size(), resource.out(), nullptr),
              E_INVALIDARG);
    EXPECT_EQ(resource.p, nullptr);
    EXPECT_FALSE(ttg::journal().empty());
    ttg::clearJournal();
}

TexBytes texFromBase64(const std::string& text) {
    static const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    TexBytes out;
    uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        const size_t value = digits.find(c);
        if (value == std::string::npos)
            continue;
        bits = bits << 6 | static_cast<uint32_t>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out.push_back(static_cast<uint8_t>(bits >> count));
        }
    }
    return out;
}

// A progressive grey JPEG: its first DC scan, then `refinements` DC refinement scans, each a
// dozen bytes; the decoder walks every block of the image once per scan.
TexBytes texProgressiveJpeg(uint16_t side, int refinements) {
    TexBytes j = {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00};
    j.insert(j.end(), 64, 1);
    const uint8_t hi = static_cast<uint8_t>(side >> 8), lo = static_cast<uint8_t>(side);
    j.insert(j.end(), {0xFF, 0xC2, 0x00, 0x0B, 0x08, hi, lo, hi, lo, 0x01, 0x01, 0x11, 0x00});
    j.insert(j.end(), {0xFF, 0xC4, 0x00, 0x14, 0x00, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00});
    j.insert(j.end(), {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00});
    for (int i = 0; i < refinements; ++i)
        j.insert(j.end(), {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x00, 0x10, 0x00});
    j.insert(j.end(), {0xFF, 0xD9});
    return j;
}

TEST_F(TextureLoad, OnlyPngJpegAndBmpAreDecodedAndOnlyWithinTheirSize) {
    const TexBytes tga = texEncode(TexKind::Tga, 4, 3, 4, texPattern(4 * 3 * 4, 50));
    TexBytes bmpShort = texEncode(TexKind::Bmp, 8, 8, 3, texPattern(8 * 8 * 3, 51));
    bmpShort.resize(bmpShort.size() - 1);
    // A JPEG whose frame claims 8193x8193, past the pixels one file may decode.
    TexBytes jpgHuge = texEncode(TexKind::Jpg, 16, 16, 3, texPattern(16 * 16 * 3, 52));
    for (size_t i = 2; i + 9 < jpgHuge.size(); ++i)
        if (jpgHuge[i] == 0xFF && jpgHuge[i + 1] == 0xC0) {
            for (size_t at : {i + 5, i + 7}) {
                jpgHuge[at] = 0x20;
                jpgHuge[at + 1] = 0x01;
            }
            break;
        }
    const TexBytes pngLongChunk = texFromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAABAAAAAICAAAAADVHSBLAAAAJ0lEQVR4XmNk4EUFjBAAAAAICAAAAADVHSBLAAAAJ0lEQVR4XmNk4EUFjBcX"
        "0ARYQALIJ0lEQVR4XmNk4EUFjBfQBFhAAsiCLDAOjGZ0giwwDoxmdEA3QwBd4AG6wAbgAQBWVQv9flFOmAAAAABJRU5EYII=");
    const struct {
        const char* name;
        TexBytes file;
        bool infoFails;
    } cases[] = {
        {"TGA", tga, true},
        // The fuzzer's inputs for stb_image's other readers.
        {"PNM of 10 bytes", {'P', '6', ' ', '2', ' ', '2', ' ', '6', '2', '6'}, true},
        {"PNM with a size past int", {'P', '5', ' ', '9', '9', '9', '9', '9', '9', '9', '9', '9', '9'}, true},
        {"run-length TGA of 13878x13579", {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x36, 0x36, 0x0B, 0x35, 24}, true},
        {"BMP one byte short of its rows", bmpShort, true},
        {"JPEG of 8193x8193", jpgHuge, false},
        // The fuzzer's 152-byte PNG of 16x8 whose chunk claims 134 MB: stb_image grew its
        // buffer to 2 GB for it.
        {"PNG with a chunk past the file's end", pngLongChunk, true},
        // 101 scans: of 8192x8192, a 1 MB file of them kept the decoder busy for minutes.
        {"progressive JPEG of 101 scans", texProgressiveJpeg(64, 100), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        D3DX11_IMAGE_INFO info{};
        EXPECT_EQ(D3DX11GetImageInfoFromMemory(c.file.data(), c.file.size(), nullptr, &info, nullptr),
                  c.infoFails ? E_FAIL : S_OK);
        TexRef<ID3D11Resource> resource;
        EXPECT_EQ(DirectX::CreateWICTextureFromMemory(device, c.file.data(), c.file.size(), resource.out(), nullptr),
                  E_FAIL);
        EXPECT_EQ(resource.p, nullptr);
    }
    // A hundred scans still decode.
    const TexBytes hundred = texProgressiveJpeg(64, 99);
    TexRef<ID3D11Resource> decoded;
    EXPECT_EQ(DirectX::CreateWICTextureFromMemory(device, hundred.data(), hundred.size(), decoded.out(), nullptr), S_OK);
    EXPECT_NE(decoded.p, nullptr);
    EXPECT_TRUE(ttg::journal().empty());
}

TEST_F(TextureLoad, GarbageAndTruncatedImagesFail) {
    const TexBytes png = texEncode(TexKind::Png, 8, 8, 4, texPattern(8 * 8 * 4, 40));
    const TexBytes jpg = texEncode(TexKind::Jpg, 16, 16, 3, texPattern(16 * 16 * 3, 41));
    const TexBytes gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0};
    // The fuzzer's progressive JPEG of 64x64 with bad scans, on which an image decoder once
    // read out of bounds.
    const TexBytes badScans = texFromBase64(
        "/9j/2wBDAAEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQH//v7+AQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQH/"
        "wgALCABAAEABAREA/9oACAEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEB//7+/gEBAQEBAQEBAQEBAQEBAQEBAQEB"
        "AQEBAQEBAQEB/8IACwgAQABAAQEBAAAAAP/aAO/+/v//7/8A2gAIAQAAABAA/9oACAEBAP//AP/Z");
    const struct {
        const char* name;
        TexBytes file;
        bool infoFails; // a cut after the size fields still gives the size
    } cases[] = {
        {"garbage", texPattern(300, 42), true},
        {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}, true},
        {"PNG signature only", TexBytes(png.begin(), png.begin() + 8), true},
        {"PNG cut in its header", TexBytes(png.begin(), png.begin() + 20), true},
        {"PNG cut in its data", TexBytes(png.begin(), png.begin() + png.size() / 2), false},
        {"JPEG cut early", TexBytes(jpg.begin(), jpg.begin() + 20), true},
        {"progressive JPEG with bad scans", badScans, false},
        {"GIF", gif, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.infoFails) {
            D3DX11_IMAGE_INFO info;
            std::memset(&info, 0x5A, sizeof info);
            const D3DX11_IMAGE_INFO untouched = info;
            EXPECT_EQ(D3DX11GetImageInfoFromMemory(c.file.data(), c.file.size(), nullptr, &info, nullptr),
                      E_FAIL);
            EXPECT_EQ(std::memcmp(&info, &untouched, sizeof info), 0);
        }
        TexRef<ID3D11Resource> resource;
        EXPECT_EQ(DirectX::CreateWICTextureFromMemory(device, c.file.data(), c.file.size(), resource.out(),
                                                      nullptr),
                  E_FAIL);
        EXPECT_EQ(resource.p, nullptr);
    }
    TexRef<ID3D11Resource> resource;
    EXPECT_EQ(DirectX::CreateWICTextureFromMemory(device, png.data(), 0, resource.out(), nullptr),
              E_INVALIDARG);
    D3DX11_IMAGE_INFO info{};
    EXPECT_EQ(D3DX11GetImageInfoFromMemory(nullptr, 0, nullptr, &info, nullptr), E_FAIL);
    EXPECT_TRUE(ttg::journal().empty());
}

} // namespace
