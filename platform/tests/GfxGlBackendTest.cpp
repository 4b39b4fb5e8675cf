// The OpenGL back end behind the Direct3D front: bytes survive upload, GPU copy and
// download in every format; CPU and GPU writes stay coherent; Present writes PNG captures.
#include <plat/d3d11.h>
#include <plat/testing/config.h>
#include <plat/testing/faults.h>
#include <plat/testing/gfx.h>
#include <plat/win.h>

#include "platform/tests/support/ComRef.h"
#include "platform/tests/support/GfxDeviceFixture.h"

#include <gtest/gtest.h>
#include <stb_image.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tg = plat::testing::gfx;

namespace {

template <class T> using GlRef = testsupport::ComRef<T>;

D3D11_TEXTURE2D_DESC glBackendTextureDesc(UINT w, UINT h, DXGI_FORMAT format, UINT mips, UINT bind,
                                          D3D11_USAGE usage = D3D11_USAGE_DEFAULT, UINT cpu = 0) {
    D3D11_TEXTURE2D_DESC desc{};
    desc.Width = w;
    desc.Height = h;
    desc.MipLevels = mips;
    desc.ArraySize = 1;
    desc.Format = format;
    desc.SampleDesc = {1, 0};
    desc.Usage = usage;
    desc.BindFlags = bind;
    desc.CPUAccessFlags = cpu;
    return desc;
}

// Bytes of one subresource, tight rows, varied but finite in every float format.
std::vector<uint8_t> glBackendPattern(size_t bytes, unsigned seed) {
    std::vector<uint8_t> out(bytes);
    for (size_t i = 0; i < bytes; ++i)
        out[i] = static_cast<uint8_t>((i * 37 + seed * 11 + 5) & 0x3B);
    return out;
}

class GfxGl : public testsupport::GfxDeviceFixture {
protected:
    void TearDown() override {
        GfxDeviceFixture::TearDown();
        EXPECT_TRUE(tg::journal().empty()) << tg::journal().front();
    }

    // Copies `texture` into a new staging texture and returns subresource `index`'s tight rows.
    std::vector<uint8_t> readBack(ID3D11Texture2D* texture, UINT index, UINT rowBytes, UINT rows) {
        D3D11_TEXTURE2D_DESC desc;
        texture->GetDesc(&desc);
        desc.Usage = D3D11_USAGE_STAGING;
        desc.BindFlags = 0;
        desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
        desc.MiscFlags = 0;
        GlRef<ID3D11Texture2D> staging;
        EXPECT_EQ(device->CreateTexture2D(&desc, nullptr, staging.out()), S_OK);
        context->CopyResource(staging, texture);
        D3D11_MAPPED_SUBRESOURCE mapped{};
        EXPECT_EQ(context->Map(staging, index, D3D11_MAP_READ, 0, &mapped), S_OK);
        std::vector<uint8_t> out(size_t(rowBytes) * rows);
        for (UINT row = 0; row < rows; ++row)
            std::memcpy(out.data() + size_t(row) * rowBytes, static_cast<uint8_t*>(mapped.pData) + size_t(row) * mapped.RowPitch,
                        rowBytes);
        context->Unmap(staging, index);
        return out;
    }

};

struct GlRoundTrip {
    DXGI_FORMAT format;
    UINT width, height, mips;
    UINT elementBytes, block;
    UINT bind;
};

} // namespace

TEST_F(GfxGl, BytesSurviveUploadGpuCopyAndDownloadInEveryFormat) {
    const UINT srv = D3D11_BIND_SHADER_RESOURCE;
    const GlRoundTrip cases[] = {
        {DXGI_FORMAT_R8G8B8A8_UNORM, 64, 64, 1, 4, 1, srv | D3D11_BIND_RENDER_TARGET},
        {DXGI_FORMAT_R8G8B8A8_UNORM_SRGB, 16, 8, 2, 4, 1, srv},
        {DXGI_FORMAT_B8G8R8A8_UNORM, 20, 12, 3, 4, 1, srv},
        {DXGI_FORMAT_B4G4R4A4_UNORM, 8, 8, 1, 2, 1, srv},
        {DXGI_FORMAT_R8_UNORM, 33, 7, 1, 1, 1, srv},
        {DXGI_FORMAT_A8_UNORM, 17, 9, 3, 1, 1, srv},
        {DXGI_FORMAT_R16_FLOAT, 64, 64, 7, 2, 1, srv},
        {DXGI_FORMAT_R16G16B16A16_FLOAT, 16, 16, 1, 8, 1, srv},
        {DXGI_FORMAT_R11G11B10_FLOAT, 16, 16, 1, 4, 1, srv},
        {DXGI_FORMAT_R32_UINT, 16, 4, 1, 4, 1, srv},
        {DXGI_FORMAT_R32G32B32_FLOAT, 12, 12, 1, 12, 1, srv},
        {DXGI_FORMAT_R32G32B32A32_FLOAT, 8, 8, 1, 16, 1, srv},
        {DXGI_FORMAT_BC1_UNORM, 16, 16, 5, 8, 4, srv},
        {DXGI_FORMAT_BC3_UNORM, 64, 64, 1, 16, 4, srv},
        {DXGI_FORMAT_BC5_UNORM, 8, 8, 1, 16, 4, srv},
        {DXGI_FORMAT_D24_UNORM_S8_UINT, 16, 16, 1, 4, 1, D3D11_BIND_DEPTH_STENCIL},
        {DXGI_FORMAT_D32_FLOAT, 16, 16, 1, 4, 1, D3D11_BIND_DEPTH_STENCIL},
    };
    for (const GlRoundTrip& c : cases) {
        SCOPED_TRACE("format " + std::to_string(c.format));
        std::vector<std::vector<uint8_t>> levels;
        std::vector<D3D11_SUBRESOURCE_DATA> data;
        for (UINT mip = 0; mip < c.mips; ++mip) {
            const UINT w = std::max(1u, c.width >> mip), h = std::max(1u, c.height >> mip);
            const UINT rowBytes = (w + c.block - 1) / c.block * c.elementBytes;
            const UINT rows = (h + c.block - 1) / c.block;
            levels.push_back(glBackendPattern(size_t(rowBytes) * rows, mip + c.format));
            data.push_back({levels.back().data(), rowBytes, 0});
        }
        auto desc = glBackendTextureDesc(c.width, c.height, c.format, c.mips, c.bind);
        GlRef<ID3D11Texture2D> source, copy;
        ASSERT_EQ(device->CreateTexture2D(&desc, data.data(), source.out()), S_OK);
        ASSERT_EQ(device->CreateTexture2D(&desc, nullptr, copy.out()), S_OK);
        // The source was uploaded at creation, so this copy runs on the GPU and the read-back
        // below downloads it (BC1 and BC3, kept decoded in GL: copied between their blocks).
        context->CopyResource(copy, source);
        for (UINT mip = 0; mip < c.mips; ++mip) {
            SCOPED_TRACE("mip " + std::to_string(mip));
            const UINT w = std::max(1u, c.width >> mip), h = std::max(1u, c.height >> mip);
            EXPECT_EQ(readBack(copy, mip, (w + c.block - 1) / c.block * c.elementBytes, (h + c.block - 1) / c.block),
                      levels[mip]);
        }
    }
}

TEST_F(GfxGl, CpuWritesIntoGpuWrittenTexturesKeepTheGpuBytes) {
    auto desc = glBackendTextureDesc(64, 64, DXGI_FORMAT_R8G8B8A8_UNORM, 1,
                                     D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE);
    GlRef<ID3D11Texture2D> target;
    GlRef<ID3D11RenderTargetView> view;
    ASSERT_EQ(device->CreateTexture2D(&desc, nullptr, target.out()), S_OK);
    ASSERT_EQ(device->CreateRenderTargetView(target, nullptr, view.out()), S_OK);
    const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    context->ClearRenderTargetView(view, red);
    // A box update after a GPU clear: the rest of the texture keeps the clear.
    std::vector<uint32_t> box(8 * 4, 0x11223344u);
    const D3D11_BOX where{4, 6, 0, 12, 10, 1};
    context->UpdateSubresource(target, 0, &where, box.data(), 8 * 4, 0);
    std::vector<uint8_t> bytes = readBack(target, 0, 64 * 4, 64);
    for (UINT y = 0; y < 64; ++y)
        for (UINT x = 0; x < 64; ++x) {
            uint32_t pixel;
            std::memcpy(&pixel, bytes.data() + (size_t(y) * 64 + x) * 4, 4);
            const bool inside = x >= 4 && x < 12 && y >= 6 && y < 10;
            ASSERT_EQ(pixel, inside ? 0x11223344u : 0xFF0000FFu) << x << "," << y;
        }
    // And a GPU copy of the updated texture carries both.
    GlRef<ID3D11Texture2D> copy;
    ASSERT_EQ(device->CreateTexture2D(&desc, nullptr, copy.out()), S_OK);
    context->ClearRenderTargetView(view, red);
    context->UpdateSubresource(target, 0, &where, box.data(), 8 * 4, 0);
    context->CopyResource(copy, target);
    EXPECT_EQ(readBack(copy, 0, 64 * 4, 64), bytes);
}

namespace {

LRESULT glCaptureProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

// A window for swap chains whose presents are captured into the test's folder.
HWND glCaptureWindow() {
    plat::testing::setConfig("BRK_D3D_CAPTURE", ".");
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = glCaptureProc;
    windowClass.lpszClassName = L"GFXGLCAPTURE";
    RegisterClassExW(&windowClass);
    return CreateWindowExW(0, L"GFXGLCAPTURE", L"", WS_OVERLAPPEDWINDOW, 0, 0, 320, 240, nullptr, nullptr, nullptr,
                           nullptr);
}

// A one-buffer windowed swap chain of the window.
DXGI_SWAP_CHAIN_DESC glCaptureChainDesc(HWND window, UINT width, UINT height, DXGI_FORMAT format) {
    DXGI_SWAP_CHAIN_DESC desc{};
    desc.BufferDesc.Width = width;
    desc.BufferDesc.Height = height;
    desc.BufferDesc.Format = format;
    desc.SampleDesc = {1, 0};
    desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    desc.BufferCount = 1;
    desc.OutputWindow = window;
    desc.Windowed = TRUE;
    return desc;
}

// The chunk types of a PNG file in order, each followed by "!" where its CRC is wrong.
std::string pngChunks(const char* path) {
    std::ifstream file(path, std::ios::binary);
    const std::string png((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::string chunks;
    const auto big32 = [&png](size_t at) {
        uint32_t value = 0;
        for (size_t i = 0; i < 4; ++i)
            value = value << 8 | static_cast<uint8_t>(png[at + i]);
        return value;
    };
    for (size_t at = 8; at + 12 <= png.size();) {
        const uint32_t size = big32(at);
        if (at + 12 + size > png.size())
            return chunks + " cut";
        const auto* body = reinterpret_cast<const Bytef*>(png.data() + at + 4);
        chunks += " " + png.substr(at + 4, 4);
        if (crc32(0L, body, 4 + size) != big32(at + 8 + size))
            chunks += "!";
        at += 12 + size;
    }
    return chunks;
}

} // namespace

TEST_F(GfxGl, ACaptureHoldsEveryPixelOfAVariedFrame) {
    HWND window = glCaptureWindow();
    ASSERT_NE(window, nullptr);
    GlRef<IDXGIFactory> factory;
    ASSERT_EQ(CreateDXGIFactory(IID_IDXGIFactory, factory.outVoid()), S_OK);
    // An odd width and every byte value in each channel, neighbours differing.
    const UINT width = 37, height = 23;
    DXGI_SWAP_CHAIN_DESC desc = glCaptureChainDesc(window, width, height, DXGI_FORMAT_R8G8B8A8_UNORM);
    GlRef<IDXGISwapChain> swapChain;
    ASSERT_EQ(factory->CreateSwapChain(device, &desc, swapChain.out()), S_OK);
    GlRef<ID3D11Texture2D> backBuffer;
    ASSERT_EQ(swapChain->GetBuffer(0, IID_ID3D11Texture2D, backBuffer.outVoid()), S_OK);
    std::vector<uint8_t> picture(size_t(width) * height * 4);
    for (size_t i = 0; i < picture.size(); ++i)
        picture[i] = static_cast<uint8_t>(i * 151 + (i / 4) * (i / 4) * 7);
    context->UpdateSubresource(backBuffer, 0, nullptr, picture.data(), width * 4, 0);
    ASSERT_EQ(swapChain->Present(0, 0), S_OK);
    int w = 0, h = 0, channels = 0;
    // Every chunk with its right CRC, also the empty end chunk: strict readers refuse others.
    EXPECT_EQ(pngChunks("./frame-00000.png"), " IHDR IDAT IEND");
    stbi_uc* pixels = stbi_load("./frame-00000.png", &w, &h, &channels, 4);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(w, int(width));
    EXPECT_EQ(h, int(height));
    EXPECT_EQ(channels, 4);
    if (w == int(width) && h == int(height)) {
        EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + picture.size()), picture);
    }
    stbi_image_free(pixels);
    backBuffer.reset();
    swapChain.reset();
    DestroyWindow(window);
}

TEST_F(GfxGl, PresentWritesEachFrameAsAPngWhenCapturing) {
    HWND window = glCaptureWindow();
    ASSERT_NE(window, nullptr);
    GlRef<IDXGIFactory> factory;
    ASSERT_EQ(CreateDXGIFactory(IID_IDXGIFactory, factory.outVoid()), S_OK);
    const struct {
        DXGI_FORMAT format;
        float colour[4];
        uint8_t expected[4];
    } frames[] = {
        {DXGI_FORMAT_R8G8B8A8_UNORM, {1.0f, 0.5f, 0.0f, 1.0f}, {255, 128, 0, 255}},
        {DXGI_FORMAT_B8G8R8A8_UNORM, {0.0f, 0.25f, 1.0f, 0.5f}, {0, 64, 255, 128}},
        {DXGI_FORMAT_R16G16B16A16_FLOAT, {0.0f, 1.0f, 0.5f, 1.0f}, {0, 255, 128, 255}},
    };
    int frame = 0;
    for (const auto& f : frames) {
        SCOPED_TRACE("format " + std::to_string(f.format));
        DXGI_SWAP_CHAIN_DESC desc = glCaptureChainDesc(window, 96, 64, f.format);
        GlRef<IDXGISwapChain> swapChain;
        ASSERT_EQ(factory->CreateSwapChain(device, &desc, swapChain.out()), S_OK);
        GlRef<ID3D11Texture2D> backBuffer;
        ASSERT_EQ(swapChain->GetBuffer(0, IID_ID3D11Texture2D, backBuffer.outVoid()), S_OK);
        GlRef<ID3D11RenderTargetView> view;
        ASSERT_EQ(device->CreateRenderTargetView(backBuffer, nullptr, view.out()), S_OK);
        context->ClearRenderTargetView(view, f.colour);
        // Each swap chain counts its own frames; the second present overwrites nothing.
        ASSERT_EQ(swapChain->Present(0, 0), S_OK);
        ASSERT_EQ(swapChain->Present(0, 0), S_OK);
        for (const char* name : {"./frame-00000.png", "./frame-00001.png"}) {
            int w = 0, h = 0, channels = 0;
            stbi_uc* pixels = stbi_load(name, &w, &h, &channels, 4);
            ASSERT_NE(pixels, nullptr) << name;
            EXPECT_EQ(w, 96);
            EXPECT_EQ(h, 64);
            size_t wrong = 0;
            for (int i = 0; i < w * h; ++i)
                wrong += std::memcmp(pixels + i * 4, f.expected, 4) != 0;
            EXPECT_EQ(wrong, 0u) << name << " first pixel " << int(pixels[0]) << "," << int(pixels[1]) << ","
                                 << int(pixels[2]) << "," << int(pixels[3]);
            stbi_image_free(pixels);
        }
        ++frame;
    }
    EXPECT_EQ(frame, 3);
    DestroyWindow(window);
}

namespace {

struct GlRegionCase {
    DXGI_FORMAT format;
    UINT elementBytes, block;
    bool sourceOnGpu; // made with its data (uploaded at once) or updated afterwards (CPU copy newer)
};

} // namespace

TEST_F(GfxGl, CopySubresourceRegionMovesTheBoxFromWhereTheBytesAre) {
    const GlRegionCase cases[] = {
        {DXGI_FORMAT_R8G8B8A8_UNORM, 4, 1, true}, {DXGI_FORMAT_R8G8B8A8_UNORM, 4, 1, false},
        {DXGI_FORMAT_R16_FLOAT, 2, 1, true},      {DXGI_FORMAT_BC1_UNORM, 8, 4, true},
        {DXGI_FORMAT_BC1_UNORM, 8, 4, false},
    };
    for (const GlRegionCase& c : cases) {
        SCOPED_TRACE("format " + std::to_string(c.format) + (c.sourceOnGpu ? " from the GPU" : " from the CPU"));
        const UINT rowBytes = 16 / c.block * c.elementBytes, rows = 16 / c.block;
        const std::vector<uint8_t> sourceBytes = glBackendPattern(size_t(rowBytes) * rows, 3);
        const std::vector<uint8_t> targetBytes = glBackendPattern(size_t(rowBytes) * rows, 4);
        auto desc = glBackendTextureDesc(16, 16, c.format, 1, D3D11_BIND_SHADER_RESOURCE);
        const D3D11_SUBRESOURCE_DATA sourceData{sourceBytes.data(), rowBytes, 0};
        const D3D11_SUBRESOURCE_DATA targetData{targetBytes.data(), rowBytes, 0};
        const std::vector<uint8_t> zeros(sourceBytes.size(), 0);
        const D3D11_SUBRESOURCE_DATA zeroData{zeros.data(), rowBytes, 0};
        GlRef<ID3D11Texture2D> source, target;
        ASSERT_EQ(device->CreateTexture2D(&desc, c.sourceOnGpu ? &sourceData : &zeroData, source.out()), S_OK);
        if (!c.sourceOnGpu)
            context->UpdateSubresource(source, 0, nullptr, sourceBytes.data(), rowBytes, 0);
        ASSERT_EQ(device->CreateTexture2D(&desc, &targetData, target.out()), S_OK);
        // The box (4, 8)-(12, 16) lands at (8, 0).
        const D3D11_BOX box{4, 8, 0, 12, 16, 1};
        context->CopySubresourceRegion(target, 0, 8, 0, 0, source, 0, &box);
        std::vector<uint8_t> expected = targetBytes;
        const UINT boxRowBytes = 8 / c.block * c.elementBytes;
        for (UINT r = 0; r < 8 / c.block; ++r)
            std::memcpy(&expected[r * rowBytes + 8 / c.block * c.elementBytes],
                        &sourceBytes[(8 / c.block + r) * rowBytes + 4 / c.block * c.elementBytes], boxRowBytes);
        EXPECT_EQ(readBack(target, 0, rowBytes, rows), expected);
    }
    // Buffers: a byte range.
    std::vector<uint8_t> from(64), to(64, 0xEE);
    for (size_t i = 0; i < from.size(); ++i)
        from[i] = static_cast<uint8_t>(i);
    D3D11_BUFFER_DESC bufferDesc{64, D3D11_USAGE_DEFAULT, D3D11_BIND_VERTEX_BUFFER, 0, 0, 0};
    const D3D11_SUBRESOURCE_DATA fromData{from.data(), 0, 0}, toData{to.data(), 0, 0};
    GlRef<ID3D11Buffer> fromBuffer, toBuffer, staging;
    ASSERT_EQ(device->CreateBuffer(&bufferDesc, &fromData, fromBuffer.out()), S_OK);
    ASSERT_EQ(device->CreateBuffer(&bufferDesc, &toData, toBuffer.out()), S_OK);
    const D3D11_BOX range{8, 0, 0, 24, 1, 1};
    context->CopySubresourceRegion(toBuffer, 0, 40, 0, 0, fromBuffer, 0, &range);
    bufferDesc = {64, D3D11_USAGE_STAGING, 0, D3D11_CPU_ACCESS_READ, 0, 0};
    ASSERT_EQ(device->CreateBuffer(&bufferDesc, nullptr, staging.out()), S_OK);
    context->CopyResource(staging, toBuffer);
    D3D11_MAPPED_SUBRESOURCE mapped{};
    ASSERT_EQ(context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped), S_OK);
    std::vector<uint8_t> expected = to;
    std::memcpy(&expected[40], &from[8], 16);
    EXPECT_EQ(std::vector<uint8_t>(static_cast<uint8_t*>(mapped.pData), static_cast<uint8_t*>(mapped.pData) + 64),
              expected);
    context->Unmap(staging, 0);
}

TEST_F(GfxGl, ABoxOfAGpuWrittenTextureLandsInStagingMemoryWhereTheCopySaysAndNothingElseChanges) {
    // Staging rows are padded (16 texels hold less than the row pitch): the box's rows land
    // at their offset in each padded row, the rest of the staging bytes stay.
    const GlRegionCase cases[] = {
        {DXGI_FORMAT_R8G8B8A8_UNORM, 4, 1, true},
        {DXGI_FORMAT_R16_FLOAT, 2, 1, true},
        {DXGI_FORMAT_R32G32B32A32_FLOAT, 16, 1, true},
        {DXGI_FORMAT_R32G32B32_FLOAT, 12, 1, true}, // rows of a pitch GL cannot step in elements
    };
    for (const GlRegionCase& c : cases) {
        SCOPED_TRACE("format " + std::to_string(c.format));
        const UINT rowBytes = 16 * c.elementBytes, rows = 16;
        const std::vector<uint8_t> sourceBytes = glBackendPattern(size_t(rowBytes) * rows, 5);
        const std::vector<uint8_t> stagingBytes = glBackendPattern(size_t(rowBytes) * rows, 6);
        auto desc = glBackendTextureDesc(16, 16, c.format, 1, D3D11_BIND_SHADER_RESOURCE);
        const D3D11_SUBRESOURCE_DATA sourceData{sourceBytes.data(), rowBytes, 0};
        GlRef<ID3D11Texture2D> source, gpuCopy, staging;
        ASSERT_EQ(device->CreateTexture2D(&desc, &sourceData, source.out()), S_OK);
        ASSERT_EQ(device->CreateTexture2D(&desc, nullptr, gpuCopy.out()), S_OK);
        context->CopyResource(gpuCopy, source); // on the GPU: the copy's bytes are there only
        desc = glBackendTextureDesc(16, 16, c.format, 1, 0, D3D11_USAGE_STAGING,
                                    D3D11_CPU_ACCESS_READ | D3D11_CPU_ACCESS_WRITE);
        const D3D11_SUBRESOURCE_DATA stagingData{stagingBytes.data(), rowBytes, 0};
        ASSERT_EQ(device->CreateTexture2D(&desc, &stagingData, staging.out()), S_OK);
        // The box (2, 3)-(9, 7) lands at (6, 10).
        const D3D11_BOX box{2, 3, 0, 9, 7, 1};
        context->CopySubresourceRegion(staging, 0, 6, 10, 0, gpuCopy, 0, &box);
        std::vector<uint8_t> expected = stagingBytes;
        for (UINT r = 0; r < 4; ++r)
            std::memcpy(&expected[(10 + r) * rowBytes + 6 * c.elementBytes],
                        &sourceBytes[(3 + r) * rowBytes + 2 * c.elementBytes], 7 * c.elementBytes);
        D3D11_MAPPED_SUBRESOURCE mapped{};
        ASSERT_EQ(context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped), S_OK);
        ASSERT_GE(mapped.RowPitch, rowBytes);
        std::vector<uint8_t> read(size_t(rowBytes) * rows);
        for (UINT row = 0; row < rows; ++row)
            std::memcpy(&read[size_t(row) * rowBytes], static_cast<uint8_t*>(mapped.pData) + size_t(row) * mapped.RowPitch,
                        rowBytes);
        context->Unmap(staging, 0);
        EXPECT_EQ(read, expected);
        // The GPU-written texture still reads back whole.
        EXPECT_EQ(readBack(gpuCopy, 0, rowBytes, rows), sourceBytes);
    }
}

TEST_F(GfxGl, UnorderedAccessClearsWriteTheirValues) {
    auto desc = glBackendTextureDesc(16, 16, DXGI_FORMAT_R32_UINT, 1, D3D11_BIND_UNORDERED_ACCESS);
    GlRef<ID3D11Texture2D> uints;
    GlRef<ID3D11UnorderedAccessView> uintView;
    ASSERT_EQ(device->CreateTexture2D(&desc, nullptr, uints.out()), S_OK);
    ASSERT_EQ(device->CreateUnorderedAccessView(uints, nullptr, uintView.out()), S_OK);
    const UINT values[4] = {0xDEADBEEFu, 1, 2, 3};
    context->ClearUnorderedAccessViewUint(uintView, values);
    std::vector<uint8_t> expected(16 * 16 * 4);
    for (size_t i = 0; i < expected.size(); i += 4)
        std::memcpy(&expected[i], &values[0], 4);
    EXPECT_EQ(readBack(uints, 0, 16 * 4, 16), expected);

    desc = glBackendTextureDesc(8, 8, DXGI_FORMAT_R16G16B16A16_FLOAT, 1, D3D11_BIND_UNORDERED_ACCESS);
    GlRef<ID3D11Texture2D> halves;
    GlRef<ID3D11UnorderedAccessView> halfView;
    ASSERT_EQ(device->CreateTexture2D(&desc, nullptr, halves.out()), S_OK);
    ASSERT_EQ(device->CreateUnorderedAccessView(halves, nullptr, halfView.out()), S_OK);
    const FLOAT floats[4] = {1.0f, -2.0f, 0.5f, 0.0f};
    context->ClearUnorderedAccessViewFloat(halfView, floats);
    const uint16_t texel[4] = {0x3C00, 0xC000, 0x3800, 0x0000};
    expected.assign(8 * 8 * 8, 0);
    for (size_t i = 0; i < expected.size(); i += 8)
        std::memcpy(&expected[i], texel, 8);
    EXPECT_EQ(readBack(halves, 0, 8 * 8, 8), expected);

    // A raw buffer takes the first value in every word of the view's range.
    D3D11_BUFFER_DESC bufferDesc{64, D3D11_USAGE_DEFAULT, D3D11_BIND_UNORDERED_ACCESS, 0,
                                 D3D11_RESOURCE_MISC_BUFFER_ALLOW_RAW_VIEWS, 0};
    GlRef<ID3D11Buffer> raw, staging;
    ASSERT_EQ(device->CreateBuffer(&bufferDesc, nullptr, raw.out()), S_OK);
    D3D11_UNORDERED_ACCESS_VIEW_DESC viewDesc{};
    viewDesc.Format = DXGI_FORMAT_R32_TYPELESS;
    viewDesc.ViewDimension = D3D11_UAV_DIMENSION_BUFFER;
    viewDesc.Buffer = {4, 8, D3D11_BUFFER_UAV_FLAG_RAW};
    GlRef<ID3D11UnorderedAccessView> rawView;
    ASSERT_EQ(device->CreateUnorderedAccessView(raw, &viewDesc, rawView.out()), S_OK);
    context->ClearUnorderedAccessViewUint(rawView, values);
    bufferDesc = {64, D3D11_USAGE_STAGING, 0, D3D11_CPU_ACCESS_READ, 0, 0};
    ASSERT_EQ(device->CreateBuffer(&bufferDesc, nullptr, staging.out()), S_OK);
    context->CopyResource(staging, raw);
    D3D11_MAPPED_SUBRESOURCE mapped{};
    ASSERT_EQ(context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped), S_OK);
    for (UINT word = 0; word < 16; ++word) {
        uint32_t v;
        std::memcpy(&v, static_cast<uint8_t*>(mapped.pData) + word * 4, 4);
        EXPECT_EQ(v, word >= 4 && word < 12 ? values[0] : 0u) << "word " << word;
    }
    context->Unmap(staging, 0);
}

TEST_F(GfxGl, WithoutAnOpenGl45ContextNoDeviceIsMade) {
    for (const char* step : {"eglInitialize", "eglCreateContext", "eglMakeCurrent"}) {
        SCOPED_TRACE(step);
        plat::testing::failNext(step, 0x3009); // EGL_BAD_MATCH
        GlRef<ID3D11Device> refused;
        GlRef<ID3D11DeviceContext> refusedContext;
        EXPECT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0, D3D11_SDK_VERSION,
                                    refused.out(), nullptr, refusedContext.out()),
                  DXGI_ERROR_UNSUPPORTED);
        EXPECT_EQ(refused.p, nullptr);
        EXPECT_EQ(refusedContext.p, nullptr);
        ASSERT_EQ(tg::journal().size(), 1u);
        EXPECT_NE(tg::journal()[0].find("no OpenGL 4.5 core context"), std::string::npos) << tg::journal()[0];
        tg::clearJournal();
    }
    plat::testing::clearFaults();
}

TEST_F(GfxGl, OneAndThreeDimensionalTexturesRoundTripThroughTheGpu) {
    // 1D array: 2 slices of 3 mips, 16 texels of R16G16B16A16_FLOAT wide.
    {
        D3D11_TEXTURE1D_DESC desc{16, 3, 2, DXGI_FORMAT_R16G16B16A16_FLOAT, D3D11_USAGE_DEFAULT,
                                  D3D11_BIND_SHADER_RESOURCE, 0, 0};
        std::vector<std::vector<uint8_t>> bytes;
        std::vector<D3D11_SUBRESOURCE_DATA> data;
        for (UINT index = 0; index < 6; ++index) {
            bytes.push_back(glBackendPattern(size_t(16 >> (index % 3)) * 8, index));
            data.push_back({bytes.back().data(), 0, 0});
        }
        GlRef<ID3D11Texture1D> source, copy, staging;
        ASSERT_EQ(device->CreateTexture1D(&desc, data.data(), source.out()), S_OK);
        ASSERT_EQ(device->CreateTexture1D(&desc, nullptr, copy.out()), S_OK);
        context->CopyResource(copy, source); // on the GPU: the source was uploaded at creation
        desc.Usage = D3D11_USAGE_STAGING;
        desc.BindFlags = 0;
        desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
        ASSERT_EQ(device->CreateTexture1D(&desc, nullptr, staging.out()), S_OK);
        context->CopyResource(staging, copy);
        for (UINT index = 0; index < 6; ++index) {
            D3D11_MAPPED_SUBRESOURCE mapped{};
            ASSERT_EQ(context->Map(staging, index, D3D11_MAP_READ, 0, &mapped), S_OK);
            const auto* p = static_cast<const uint8_t*>(mapped.pData);
            EXPECT_EQ(std::vector<uint8_t>(p, p + bytes[index].size()), bytes[index]) << "subresource " << index;
            context->Unmap(staging, index);
        }
    }
    // 3D: 8x4x4 R8G8B8A8_UNORM with 2 mips; each mip holds its depth slices.
    {
        D3D11_TEXTURE3D_DESC desc{8, 4, 4, 2, DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_USAGE_DEFAULT,
                                  D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_RENDER_TARGET, 0, 0};
        const std::vector<uint8_t> mip0 = glBackendPattern(8 * 4 * 4 * 4, 1), mip1 = glBackendPattern(4 * 2 * 2 * 4, 2);
        const D3D11_SUBRESOURCE_DATA data[] = {{mip0.data(), 8 * 4, 8 * 4 * 4}, {mip1.data(), 4 * 4, 4 * 4 * 2}};
        GlRef<ID3D11Texture3D> source, copy, staging;
        ASSERT_EQ(device->CreateTexture3D(&desc, data, source.out()), S_OK);
        ASSERT_EQ(device->CreateTexture3D(&desc, nullptr, copy.out()), S_OK);
        context->CopyResource(copy, source);
        desc.Usage = D3D11_USAGE_STAGING;
        desc.BindFlags = 0;
        desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
        ASSERT_EQ(device->CreateTexture3D(&desc, nullptr, staging.out()), S_OK);
        context->CopyResource(staging, copy);
        const std::vector<uint8_t>* expected[] = {&mip0, &mip1};
        for (UINT mip = 0; mip < 2; ++mip) {
            const UINT w = 8 >> mip, h = 4 >> mip, d = 4 >> mip;
            D3D11_MAPPED_SUBRESOURCE mapped{};
            ASSERT_EQ(context->Map(staging, mip, D3D11_MAP_READ, 0, &mapped), S_OK);
            std::vector<uint8_t> tight;
            for (UINT z = 0; z < d; ++z)
                for (UINT y = 0; y < h; ++y) {
                    const auto* p = static_cast<const uint8_t*>(mapped.pData) + z * mapped.DepthPitch + y * mapped.RowPitch;
                    tight.insert(tight.end(), p, p + w * 4);
                }
            EXPECT_EQ(tight, *expected[mip]) << "mip " << mip;
            context->Unmap(staging, mip);
        }
        // A CPU write of the first depth slice of the GPU-written copy keeps the other slices.
        const std::vector<uint8_t> slice(8 * 4 * 4, 0x5A);
        const D3D11_BOX first{0, 0, 0, 8, 4, 1};
        context->UpdateSubresource(copy, 0, &first, slice.data(), 8 * 4, 8 * 4 * 4);
        context->CopyResource(staging, copy);
        D3D11_MAPPED_SUBRESOURCE mapped{};
        ASSERT_EQ(context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped), S_OK);
        for (UINT z = 0; z < 4; ++z)
            for (UINT y = 0; y < 4; ++y) {
                const auto* p = static_cast<const uint8_t*>(mapped.pData) + z * mapped.DepthPitch + y * mapped.RowPitch;
                const auto* want = z == 0 ? slice.data() : mip0.data() + (z * 4 + y) * 8 * 4;
                EXPECT_EQ(std::vector<uint8_t>(p, p + 8 * 4), std::vector<uint8_t>(want, want + 8 * 4))
                    << "slice " << z << " row " << y;
            }
        context->Unmap(staging, 0);
    }
}
