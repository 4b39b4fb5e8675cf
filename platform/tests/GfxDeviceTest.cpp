// Direct3D 11 front: creation checks, data movement byte for byte, clears, queries and the
// latency model, private data, and the leak report.
#include <plat/d3d11.h>
#include <plat/testing/clock.h>
#include <plat/testing/config.h>
#include <plat/testing/faults.h>
#include <plat/testing/gfx.h>

#include "platform/tests/support/ComRef.h"
#include "platform/tests/support/GfxDeviceFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace tg = plat::testing::gfx;

namespace {

template <class T> using Ref = testsupport::ComRef<T>;

bool journalHas(const std::string& part) {
    for (const std::string& line : tg::journal())
        if (line.find(part) != std::string::npos)
            return true;
    return false;
}

class GfxDevice : public testsupport::GfxDeviceFixture {
protected:

    D3D11_TEXTURE2D_DESC textureDesc(UINT w, UINT h, DXGI_FORMAT format, D3D11_USAGE usage, UINT bind,
                                     UINT cpu = 0, UINT mips = 1, UINT slices = 1) {
        D3D11_TEXTURE2D_DESC desc{};
        desc.Width = w;
        desc.Height = h;
        desc.MipLevels = mips;
        desc.ArraySize = slices;
        desc.Format = format;
        desc.SampleDesc = {1, 0};
        desc.Usage = usage;
        desc.BindFlags = bind;
        desc.CPUAccessFlags = cpu;
        return desc;
    }

    // Each present of the latency model, without a swap chain: a window is not needed here.
    void present();

};

} // namespace

// Presents come from a swap chain; a window-layer window is made once per use.
#include <plat/win.h>

namespace {

LRESULT quietProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

struct PresentingWindow {
    HWND window = nullptr;
    Ref<IDXGISwapChain> swapChain;
    explicit PresentingWindow(ID3D11Device* device) {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = quietProc;
        windowClass.lpszClassName = L"GFXDEVICETEST";
        RegisterClassExW(&windowClass);
        window = CreateWindowExW(0, L"GFXDEVICETEST", L"", WS_OVERLAPPEDWINDOW, 0, 0, 320, 240, nullptr, nullptr,
                                 nullptr, nullptr);
        Ref<IDXGIDevice> dxgiDevice;
        Ref<IDXGIAdapter> adapter;
        Ref<IDXGIFactory> factory;
        device->QueryInterface(IID_IDXGIDevice, reinterpret_cast<void**>(dxgiDevice.out()));
        dxgiDevice->GetAdapter(adapter.out());
        adapter->GetParent(IID_IDXGIFactory, reinterpret_cast<void**>(factory.out()));
        DXGI_SWAP_CHAIN_DESC desc{};
        desc.BufferDesc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
        desc.SampleDesc = {1, 0};
        desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
        desc.BufferCount = 1;
        desc.OutputWindow = window;
        desc.Windowed = TRUE;
        EXPECT_EQ(factory->CreateSwapChain(device, &desc, swapChain.out()), S_OK);
    }
    ~PresentingWindow() {
        swapChain.reset();
        DestroyWindow(window);
    }
};

} // namespace

TEST_F(GfxDevice, EventQueryIsPendingUntilTheLatencyInPresentsHasPassed) {
    PresentingWindow output(device);
    for (unsigned latency : {0u, 1u, 2u, 3u}) {
        SCOPED_TRACE("latency " + std::to_string(latency));
        tg::setLatency(latency);
        Ref<ID3D11Query> query;
        D3D11_QUERY_DESC desc{D3D11_QUERY_EVENT, 0};
        ASSERT_EQ(device->CreateQuery(&desc, query.out()), S_OK);
        context->End(query);
        for (unsigned presented = 0; presented < latency; ++presented) {
            BOOL done = 7;
            EXPECT_EQ(context->GetData(query, &done, sizeof done, 0), S_FALSE);
            EXPECT_EQ(done, 7) << "pending data must stay untouched";
            EXPECT_EQ(output.swapChain->Present(0, 0), S_OK);
        }
        BOOL done = FALSE;
        EXPECT_EQ(context->GetData(query, &done, sizeof done, 0), S_OK);
        EXPECT_EQ(done, TRUE);
        // Ending it again starts a new wait, as the frame loop does each frame.
        context->End(query);
        EXPECT_EQ(context->GetData(query, nullptr, 0, 0), latency ? S_FALSE : S_OK);
    }
    EXPECT_TRUE(tg::journal().empty());
}

// The setting is asked at every draw and kept between them, but a changed setting counts
// from the next call on.
TEST_F(GfxDevice, TheLatencySettingIsFollowedWhenItChanges) {
    PresentingWindow output(device);
    tg::useLatencySetting();
    for (const char* setting : {"2", "0", "3"}) {
        SCOPED_TRACE(std::string("BRK_D3D_LATENCY ") + setting);
        plat::testing::setConfig("BRK_D3D_LATENCY", setting);
        Ref<ID3D11Query> query;
        D3D11_QUERY_DESC desc{D3D11_QUERY_EVENT, 0};
        ASSERT_EQ(device->CreateQuery(&desc, query.out()), S_OK);
        context->End(query);
        const int latency = std::stoi(setting);
        for (int presented = 0; presented < latency; ++presented) {
            EXPECT_EQ(context->GetData(query, nullptr, 0, 0), S_FALSE);
            output.swapChain->Present(0, 0);
        }
        EXPECT_EQ(context->GetData(query, nullptr, 0, 0), S_OK);
    }
    plat::testing::resetConfig();
    tg::setLatency(1);
}

TEST_F(GfxDevice, QueryMisuseIsRefusedAndJournalled) {
    Ref<ID3D11Query> event;
    D3D11_QUERY_DESC desc{D3D11_QUERY_EVENT, 0};
    ASSERT_EQ(device->CreateQuery(&desc, event.out()), S_OK);
    BOOL done = FALSE;
    EXPECT_EQ(context->GetData(event, &done, sizeof done, 0), DXGI_ERROR_INVALID_CALL); // never ended
    context->End(event);
    EXPECT_EQ(context->GetData(event, &done, 8, 0), E_INVALIDARG);     // wrong size
    EXPECT_EQ(context->GetData(event, nullptr, 4, 0), E_INVALIDARG);   // size without data
    context->Begin(event);                                             // events have no Begin
    EXPECT_TRUE(journalHas("has not been ended"));
    EXPECT_TRUE(journalHas("Begin: not valid for a EVENT query"));

    Ref<ID3D11Query> disjoint;
    desc.Query = D3D11_QUERY_TIMESTAMP_DISJOINT;
    ASSERT_EQ(device->CreateQuery(&desc, disjoint.out()), S_OK);
    tg::clearJournal();
    context->End(disjoint); // End without Begin
    EXPECT_TRUE(journalHas("was not begun"));
    D3D11_QUERY_DATA_TIMESTAMP_DISJOINT data{};
    EXPECT_EQ(context->GetData(disjoint, &data, sizeof data, 0), DXGI_ERROR_INVALID_CALL);
    tg::clearJournal();
}

// Timestamps are the GPU's: taken where it executes the End, in nanoseconds of the clock that
// paces the work, so a span around real work is positive and no longer than the wall time.
TEST_F(GfxDevice, TimestampsComeFromTheGpuInNanosecondsAndAreNeverDisjoint) {
    tg::setLatency(0);
    Ref<ID3D11Query> disjoint, before, after;
    D3D11_QUERY_DESC desc{D3D11_QUERY_TIMESTAMP_DISJOINT, 0};
    ASSERT_EQ(device->CreateQuery(&desc, disjoint.out()), S_OK);
    desc.Query = D3D11_QUERY_TIMESTAMP;
    ASSERT_EQ(device->CreateQuery(&desc, before.out()), S_OK);
    ASSERT_EQ(device->CreateQuery(&desc, after.out()), S_OK);
    D3D11_TEXTURE2D_DESC big{1024, 1024, 1, 1, DXGI_FORMAT_R32G32B32A32_FLOAT, {1, 0}, D3D11_USAGE_DEFAULT,
                             D3D11_BIND_RENDER_TARGET, 0, 0};
    Ref<ID3D11Texture2D> target;
    ASSERT_EQ(device->CreateTexture2D(&big, nullptr, target.out()), S_OK);
    Ref<ID3D11RenderTargetView> view;
    ASSERT_EQ(device->CreateRenderTargetView(target, nullptr, view.out()), S_OK);

    const auto wallStart = std::chrono::steady_clock::now();
    context->Begin(disjoint);
    context->End(before);
    const float colour[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    for (int i = 0; i < 8; ++i)
        context->ClearRenderTargetView(view, colour);
    context->End(after);
    context->End(disjoint);
    UINT64 first = 0, second = 0;
    ASSERT_EQ(before->GetDataSize(), sizeof first);
    EXPECT_EQ(context->GetData(before, &first, sizeof first, 0), S_OK);
    EXPECT_EQ(context->GetData(after, &second, sizeof second, 0), S_OK);
    const auto wall = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() -
                                                                          wallStart).count();
    EXPECT_GT(first, 0u);
    EXPECT_GT(second, first);
    EXPECT_LE(second - first, static_cast<UINT64>(wall));
    D3D11_QUERY_DATA_TIMESTAMP_DISJOINT data{0, TRUE};
    EXPECT_EQ(context->GetData(disjoint, &data, sizeof data, 0), S_OK);
    EXPECT_EQ(data.Frequency, 1000000000u);
    EXPECT_EQ(data.Disjoint, FALSE);
}

namespace {

struct RoundTrip {
    const char* name;
    DXGI_FORMAT format;
    UINT width, height, mips, slices;
    const char* pitchAlign; // BRK_D3D_PITCH_ALIGN, or null for the default
    UINT blockBytes, block;
};

} // namespace

TEST_F(GfxDevice, UpdateCopyAndStagingReadAreByteExactWithPaddedRows) {
    const RoundTrip cases[] = {
        {"rgba8 odd size", DXGI_FORMAT_R8G8B8A8_UNORM, 5, 3, 1, 1, nullptr, 4, 1},
        {"r32 float with mips", DXGI_FORMAT_R32_FLOAT, 70, 9, 3, 1, nullptr, 4, 1},
        {"rgba16f array", DXGI_FORMAT_R16G16B16A16_FLOAT, 3, 2, 1, 3, nullptr, 8, 1},
        {"bc1 blocks", DXGI_FORMAT_BC1_UNORM, 8, 12, 2, 1, nullptr, 8, 4},
        {"bc3 blocks", DXGI_FORMAT_BC3_UNORM, 16, 4, 1, 1, nullptr, 16, 4},
        {"r8 with 64-byte rows", DXGI_FORMAT_R8_UNORM, 100, 2, 1, 1, "64", 1, 1},
        {"wide rows need no padding", DXGI_FORMAT_R8G8B8A8_UNORM, 64, 2, 1, 1, nullptr, 4, 1},
    };
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.pitchAlign)
            plat::testing::setConfig("BRK_D3D_PITCH_ALIGN", c.pitchAlign);
        const UINT align = c.pitchAlign ? static_cast<UINT>(std::stoul(c.pitchAlign)) : 256u;
        Ref<ID3D11Texture2D> source, staging;
        auto sourceDesc = textureDesc(c.width, c.height, c.format, D3D11_USAGE_DEFAULT, D3D11_BIND_SHADER_RESOURCE, 0,
                                      c.mips, c.slices);
        auto stagingDesc =
            textureDesc(c.width, c.height, c.format, D3D11_USAGE_STAGING, 0, D3D11_CPU_ACCESS_READ, c.mips, c.slices);
        ASSERT_EQ(device->CreateTexture2D(&sourceDesc, nullptr, source.out()), S_OK);
        ASSERT_EQ(device->CreateTexture2D(&stagingDesc, nullptr, staging.out()), S_OK);
        // Each subresource gets its own pattern, uploaded from rows with a pitch of our own.
        std::vector<std::vector<uint8_t>> expected;
        for (UINT slice = 0; slice < c.slices; ++slice) {
            for (UINT mip = 0; mip < c.mips; ++mip) {
                const UINT w = std::max(1u, c.width >> mip), h = std::max(1u, c.height >> mip);
                const UINT rowBytes = (w + c.block - 1) / c.block * c.blockBytes;
                const UINT rows = (h + c.block - 1) / c.block;
                const UINT srcPitch = rowBytes + 3;
                std::vector<uint8_t> upload(size_t(srcPitch) * rows, 0xEE), tight;
                for (UINT row = 0; row < rows; ++row)
                    for (UINT x = 0; x < rowBytes; ++x) {
                        uint8_t value = static_cast<uint8_t>(row * 31 + x * 7 + mip * 13 + slice * 101 + 1);
                        upload[size_t(row) * srcPitch + x] = value;
                        tight.push_back(value);
                    }
                expected.push_back(tight);
                context->UpdateSubresource(source, D3D11CalcSubresource(mip, slice, c.mips), nullptr, upload.data(),
                                           srcPitch, 0);
            }
        }
        context->CopyResource(staging, source);
        size_t index = 0;
        for (UINT slice = 0; slice < c.slices; ++slice) {
            for (UINT mip = 0; mip < c.mips; ++mip, ++index) {
                const UINT h = std::max(1u, c.height >> mip);
                const UINT rows = (h + c.block - 1) / c.block;
                const UINT rowBytes = static_cast<UINT>(expected[index].size() / rows);
                D3D11_MAPPED_SUBRESOURCE mapped{};
                const UINT sub = D3D11CalcSubresource(mip, slice, c.mips);
                ASSERT_EQ(context->Map(staging, sub, D3D11_MAP_READ, 0, &mapped), S_OK);
                EXPECT_EQ(mapped.RowPitch, (rowBytes + align - 1) / align * align);
                EXPECT_EQ(mapped.DepthPitch, mapped.RowPitch * rows);
                std::vector<uint8_t> read;
                for (UINT row = 0; row < rows; ++row) {
                    const auto* start = static_cast<const uint8_t*>(mapped.pData) + size_t(row) * mapped.RowPitch;
                    read.insert(read.end(), start, start + rowBytes);
                }
                context->Unmap(staging, sub);
                EXPECT_EQ(read, expected[index]) << "mip " << mip << " slice " << slice;
            }
        }
        plat::testing::resetConfig();
    }
    EXPECT_TRUE(tg::journal().empty());
}

TEST_F(GfxDevice, BoxUpdatesTouchOnlyTheBoxAndBuffersRoundTrip) {
    Ref<ID3D11Texture2D> texture, staging;
    auto desc = textureDesc(4, 4, DXGI_FORMAT_R8_UNORM, D3D11_USAGE_DEFAULT, D3D11_BIND_SHADER_RESOURCE);
    auto readable = textureDesc(4, 4, DXGI_FORMAT_R8_UNORM, D3D11_USAGE_STAGING, 0, D3D11_CPU_ACCESS_READ);
    const uint8_t initial[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    D3D11_SUBRESOURCE_DATA data{initial, 4, 0};
    ASSERT_EQ(device->CreateTexture2D(&desc, &data, texture.out()), S_OK);
    ASSERT_EQ(device->CreateTexture2D(&readable, nullptr, staging.out()), S_OK);
    const uint8_t patch[4] = {90, 91, 92, 93};
    D3D11_BOX box{1, 2, 0, 3, 4, 1};
    context->UpdateSubresource(texture, 0, &box, patch, 2, 0);
    context->CopyResource(staging, texture);
    D3D11_MAPPED_SUBRESOURCE mapped{};
    ASSERT_EQ(context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped), S_OK);
    std::vector<uint8_t> read;
    for (int row = 0; row < 4; ++row)
        for (int x = 0; x < 4; ++x)
            read.push_back(static_cast<const uint8_t*>(mapped.pData)[row * mapped.RowPitch + x]);
    context->Unmap(staging, 0);
    EXPECT_EQ(read, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 90, 91, 12, 13, 92, 93, 16}));

    // Buffers: default -> staging copy, dynamic WRITE_DISCARD.
    D3D11_BUFFER_DESC bufferDesc{12, D3D11_USAGE_DEFAULT, D3D11_BIND_VERTEX_BUFFER, 0, 0, 0};
    Ref<ID3D11Buffer> buffer, readBack, dynamic;
    ASSERT_EQ(device->CreateBuffer(&bufferDesc, nullptr, buffer.out()), S_OK);
    const uint8_t bytes[12] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 255, 128};
    context->UpdateSubresource(buffer, 0, nullptr, bytes, 0, 0);
    bufferDesc = {12, D3D11_USAGE_STAGING, 0, D3D11_CPU_ACCESS_READ, 0, 0};
    ASSERT_EQ(device->CreateBuffer(&bufferDesc, nullptr, readBack.out()), S_OK);
    context->CopyResource(readBack, buffer);
    ASSERT_EQ(context->Map(readBack, 0, D3D11_MAP_READ, 0, &mapped), S_OK);
    EXPECT_EQ(mapped.RowPitch, 12u);
    EXPECT_EQ(std::memcmp(mapped.pData, bytes, 12), 0);
    context->Unmap(readBack, 0);
    bufferDesc = {64, D3D11_USAGE_DYNAMIC, D3D11_BIND_CONSTANT_BUFFER, D3D11_CPU_ACCESS_WRITE, 0, 0};
    ASSERT_EQ(device->CreateBuffer(&bufferDesc, nullptr, dynamic.out()), S_OK);
    ASSERT_EQ(context->Map(dynamic, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped), S_OK);
    std::memset(mapped.pData, 0x5A, 64);
    context->Unmap(dynamic, 0);
    EXPECT_TRUE(tg::journal().empty());
}

TEST_F(GfxDevice, MapWithoutWaitIsBusyUntilTheWorkIsDone) {
    PresentingWindow output(device);
    tg::setLatency(2);
    Ref<ID3D11Texture2D> source, staging;
    auto desc = textureDesc(2, 2, DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_USAGE_DEFAULT, D3D11_BIND_SHADER_RESOURCE);
    auto readable = textureDesc(2, 2, DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_USAGE_STAGING, 0, D3D11_CPU_ACCESS_READ);
    ASSERT_EQ(device->CreateTexture2D(&desc, nullptr, source.out()), S_OK);
    ASSERT_EQ(device->CreateTexture2D(&readable, nullptr, staging.out()), S_OK);
    D3D11_MAPPED_SUBRESOURCE mapped{};
    EXPECT_EQ(context->Map(staging, 0, D3D11_MAP_READ, D3D11_MAP_FLAG_DO_NOT_WAIT, &mapped), S_OK); // idle
    context->Unmap(staging, 0);

    context->CopyResource(staging, source);
    for (int presented = 0; presented < 2; ++presented) {
        EXPECT_EQ(context->Map(staging, 0, D3D11_MAP_READ, D3D11_MAP_FLAG_DO_NOT_WAIT, &mapped),
                  DXGI_ERROR_WAS_STILL_DRAWING);
        EXPECT_EQ(mapped.pData, nullptr);
        output.swapChain->Present(0, 0);
    }
    EXPECT_EQ(context->Map(staging, 0, D3D11_MAP_READ, D3D11_MAP_FLAG_DO_NOT_WAIT, &mapped), S_OK);
    context->Unmap(staging, 0);

    // Without the flag the work is completed first.
    context->CopyResource(staging, source);
    EXPECT_EQ(context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped), S_OK);
    context->Unmap(staging, 0);
    EXPECT_EQ(context->Map(staging, 0, D3D11_MAP_READ, D3D11_MAP_FLAG_DO_NOT_WAIT, &mapped), S_OK);
    context->Unmap(staging, 0);
    EXPECT_TRUE(tg::journal().empty());
}

namespace {

struct InvalidCreate {
    const char* name;
    std::function<HRESULT(ID3D11Device*)> create;
};

D3D11_TEXTURE2D_DESC tex(UINT w, UINT h, DXGI_FORMAT format, D3D11_USAGE usage, UINT bind, UINT cpu = 0,
                         UINT mips = 1, UINT slices = 1, UINT misc = 0) {
    D3D11_TEXTURE2D_DESC desc{w, h, mips, slices, format, {1, 0}, usage, bind, cpu, misc};
    return desc;
}

HRESULT makeTexture(ID3D11Device* device, const D3D11_TEXTURE2D_DESC& desc, const D3D11_SUBRESOURCE_DATA* data = nullptr) {
    ID3D11Texture2D* texture = nullptr;
    HRESULT hr = device->CreateTexture2D(&desc, data, &texture);
    if (texture)
        texture->Release();
    return hr;
}

HRESULT makeBuffer(ID3D11Device* device, const D3D11_BUFFER_DESC& desc, const D3D11_SUBRESOURCE_DATA* data = nullptr) {
    ID3D11Buffer* buffer = nullptr;
    HRESULT hr = device->CreateBuffer(&desc, data, &buffer);
    if (buffer)
        buffer->Release();
    return hr;
}

// Makes a texture, then a view of it with the given call.
template <class View, class Desc>
HRESULT makeView(ID3D11Device* device, const D3D11_TEXTURE2D_DESC& desc, const Desc* viewDesc,
                 HRESULT (ID3D11Device::*create)(ID3D11Resource*, const Desc*, View**)) {
    ID3D11Texture2D* texture = nullptr;
    if (FAILED(device->CreateTexture2D(&desc, nullptr, &texture)))
        return S_FALSE; // the table wants the view to be what fails
    View* view = nullptr;
    HRESULT hr = (device->*create)(texture, viewDesc, &view);
    if (view)
        view->Release();
    texture->Release();
    return hr;
}

} // namespace

TEST_F(GfxDevice, InvalidDescriptionsAreRefusedWithInvalidArg) {
    const uint8_t bytes[64] = {};
    const D3D11_SUBRESOURCE_DATA data{bytes, 16, 0};
    const D3D11_RENDER_TARGET_VIEW_DESC rtvMip1{DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_RTV_DIMENSION_TEXTURE2D, {}};
    D3D11_RENDER_TARGET_VIEW_DESC rtvBadMip = rtvMip1;
    rtvBadMip.Texture2D.MipSlice = 1;
    D3D11_RENDER_TARGET_VIEW_DESC rtvWrongFamily = rtvMip1;
    rtvWrongFamily.Format = DXGI_FORMAT_R32_FLOAT;
    const D3D11_DEPTH_STENCIL_VIEW_DESC dsvColour{DXGI_FORMAT_R24_UNORM_X8_TYPELESS, D3D11_DSV_DIMENSION_TEXTURE2D, 0, {}};
    const D3D11_SHADER_RESOURCE_VIEW_DESC srvTypeless{DXGI_FORMAT_R24G8_TYPELESS, D3D11_SRV_DIMENSION_TEXTURE2D, {}};
    const auto rt = D3D11_BIND_RENDER_TARGET;
    const auto sr = D3D11_BIND_SHADER_RESOURCE;
    const auto ds = D3D11_BIND_DEPTH_STENCIL;
    const auto rgba = DXGI_FORMAT_R8G8B8A8_UNORM;
    const InvalidCreate cases[] = {
        {"texture without description", [](ID3D11Device* d) { return d->CreateTexture2D(nullptr, nullptr, nullptr); }},
        {"zero width", [&](ID3D11Device* d) { return makeTexture(d, tex(0, 4, rgba, D3D11_USAGE_DEFAULT, sr)); }},
        {"too wide", [&](ID3D11Device* d) { return makeTexture(d, tex(16385, 4, rgba, D3D11_USAGE_DEFAULT, sr)); }},
        {"too many slices",
         [&](ID3D11Device* d) { return makeTexture(d, tex(4, 4, rgba, D3D11_USAGE_DEFAULT, sr, 0, 1, 2049)); }},
        {"too many mips", [&](ID3D11Device* d) { return makeTexture(d, tex(4, 4, rgba, D3D11_USAGE_DEFAULT, sr, 0, 4)); }},
        {"unknown format",
         [&](ID3D11Device* d) { return makeTexture(d, tex(4, 4, DXGI_FORMAT_UNKNOWN, D3D11_USAGE_DEFAULT, sr)); }},
        {"bc1 not a multiple of 4",
         [&](ID3D11Device* d) { return makeTexture(d, tex(6, 4, DXGI_FORMAT_BC1_UNORM, D3D11_USAGE_DEFAULT, sr)); }},
        {"immutable without data",
         [&](ID3D11Device* d) { return makeTexture(d, tex(4, 4, rgba, D3D11_USAGE_IMMUTABLE, sr)); }},
        {"dynamic without CPU write",
         [&](ID3D11Device* d) { return makeTexture(d, tex(4, 4, rgba, D3D11_USAGE_DYNAMIC, sr)); }},
        {"dynamic render target",
         [&](ID3D11Device* d) {
             return makeTexture(d, tex(4, 4, rgba, D3D11_USAGE_DYNAMIC, sr | rt, D3D11_CPU_ACCESS_WRITE));
         }},
        {"staging with bind flags",
         [&](ID3D11Device* d) { return makeTexture(d, tex(4, 4, rgba, D3D11_USAGE_STAGING, sr, D3D11_CPU_ACCESS_READ)); }},
        {"default with CPU access",
         [&](ID3D11Device* d) { return makeTexture(d, tex(4, 4, rgba, D3D11_USAGE_DEFAULT, sr, D3D11_CPU_ACCESS_READ)); }},
        {"colour format as depth stencil",
         [&](ID3D11Device* d) { return makeTexture(d, tex(4, 4, rgba, D3D11_USAGE_DEFAULT, ds)); }},
        {"typed depth read by shaders",
         [&](ID3D11Device* d) {
             return makeTexture(d, tex(4, 4, DXGI_FORMAT_D24_UNORM_S8_UINT, D3D11_USAGE_DEFAULT, ds | sr));
         }},
        {"cube with 5 slices",
         [&](ID3D11Device* d) {
             return makeTexture(d, tex(4, 4, rgba, D3D11_USAGE_DEFAULT, sr, 0, 1, 5, D3D11_RESOURCE_MISC_TEXTURECUBE));
         }},
        {"initial data pitch too small",
         [&](ID3D11Device* d) {
             D3D11_SUBRESOURCE_DATA narrow{bytes, 8, 0};
             return makeTexture(d, tex(4, 4, rgba, D3D11_USAGE_IMMUTABLE, sr), &narrow);
         }},
        {"empty buffer",
         [&](ID3D11Device* d) { return makeBuffer(d, {0, D3D11_USAGE_DEFAULT, D3D11_BIND_VERTEX_BUFFER, 0, 0, 0}); }},
        {"constant buffer of 20 bytes",
         [&](ID3D11Device* d) { return makeBuffer(d, {20, D3D11_USAGE_DEFAULT, D3D11_BIND_CONSTANT_BUFFER, 0, 0, 0}); }},
        {"constant buffer also a vertex buffer",
         [&](ID3D11Device* d) {
             return makeBuffer(d, {16, D3D11_USAGE_DEFAULT, D3D11_BIND_CONSTANT_BUFFER | D3D11_BIND_VERTEX_BUFFER, 0, 0, 0});
         }},
        {"structured buffer without stride",
         [&](ID3D11Device* d) {
             return makeBuffer(d, {64, D3D11_USAGE_DEFAULT, sr, 0, D3D11_RESOURCE_MISC_BUFFER_STRUCTURED, 0});
         }},
        {"buffer bound as render target",
         [&](ID3D11Device* d) { return makeBuffer(d, {64, D3D11_USAGE_DEFAULT, rt, 0, 0, 0}); }},
        {"immutable buffer without data",
         [&](ID3D11Device* d) { return makeBuffer(d, {64, D3D11_USAGE_IMMUTABLE, D3D11_BIND_INDEX_BUFFER, 0, 0, 0}); }},
        {"render target view without the bind flag",
         [&](ID3D11Device* d) {
             return makeView<ID3D11RenderTargetView, D3D11_RENDER_TARGET_VIEW_DESC>(
                 d, tex(4, 4, rgba, D3D11_USAGE_DEFAULT, sr), nullptr, &ID3D11Device::CreateRenderTargetView);
         }},
        {"render target view of a missing mip",
         [&](ID3D11Device* d) {
             return makeView<ID3D11RenderTargetView, D3D11_RENDER_TARGET_VIEW_DESC>(
                 d, tex(4, 4, rgba, D3D11_USAGE_DEFAULT, rt), &rtvBadMip, &ID3D11Device::CreateRenderTargetView);
         }},
        {"render target view in another format family",
         [&](ID3D11Device* d) {
             return makeView<ID3D11RenderTargetView, D3D11_RENDER_TARGET_VIEW_DESC>(
                 d, tex(4, 4, rgba, D3D11_USAGE_DEFAULT, rt), &rtvWrongFamily, &ID3D11Device::CreateRenderTargetView);
         }},
        {"depth view in a colour format",
         [&](ID3D11Device* d) {
             return makeView<ID3D11DepthStencilView, D3D11_DEPTH_STENCIL_VIEW_DESC>(
                 d, tex(4, 4, DXGI_FORMAT_R24G8_TYPELESS, D3D11_USAGE_DEFAULT, ds | sr), &dsvColour,
                 &ID3D11Device::CreateDepthStencilView);
         }},
        {"shader view in a typeless format",
         [&](ID3D11Device* d) {
             return makeView<ID3D11ShaderResourceView, D3D11_SHADER_RESOURCE_VIEW_DESC>(
                 d, tex(4, 4, DXGI_FORMAT_R24G8_TYPELESS, D3D11_USAGE_DEFAULT, ds | sr), &srvTypeless,
                 &ID3D11Device::CreateShaderResourceView);
         }},
        {"query of unknown type",
         [](ID3D11Device* d) {
             D3D11_QUERY_DESC desc{static_cast<D3D11_QUERY>(9), 0};
             ID3D11Query* query = nullptr;
             return d->CreateQuery(&desc, &query);
         }},
    };
    for (const InvalidCreate& c : cases) {
        tg::clearJournal();
        EXPECT_EQ(c.create(device), E_INVALIDARG) << c.name;
        EXPECT_EQ(tg::journal().size(), 1u) << c.name;
    }
    // The valid neighbours pass, and a null output only validates.
    auto good = tex(4, 4, rgba, D3D11_USAGE_IMMUTABLE, sr);
    EXPECT_EQ(makeTexture(device, good, &data), S_OK);
    EXPECT_EQ(device->CreateTexture2D(&good, &data, nullptr), S_FALSE);
    D3D11_DEPTH_STENCIL_VIEW_DESC dsv{DXGI_FORMAT_D24_UNORM_S8_UINT, D3D11_DSV_DIMENSION_TEXTURE2D, 0, {}};
    EXPECT_EQ((makeView<ID3D11DepthStencilView, D3D11_DEPTH_STENCIL_VIEW_DESC>(
                  device, tex(4, 4, DXGI_FORMAT_R24G8_TYPELESS, D3D11_USAGE_DEFAULT, ds | sr), &dsv,
                  &ID3D11Device::CreateDepthStencilView)),
              S_OK);
    D3D11_SHADER_RESOURCE_VIEW_DESC srv{DXGI_FORMAT_R24_UNORM_X8_TYPELESS, D3D11_SRV_DIMENSION_TEXTURE2D, {}};
    srv.Texture2D = {0, 1};
    EXPECT_EQ((makeView<ID3D11ShaderResourceView, D3D11_SHADER_RESOURCE_VIEW_DESC>(
                  device, tex(4, 4, DXGI_FORMAT_R24G8_TYPELESS, D3D11_USAGE_DEFAULT, ds | sr), &srv,
                  &ID3D11Device::CreateShaderResourceView)),
              S_OK);
    tg::clearJournal();
}

TEST_F(GfxDevice, InvalidMapsAreRefused) {
    Ref<ID3D11Texture2D> gpuOnly, staging;
    auto desc = textureDesc(4, 4, DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_USAGE_DEFAULT, D3D11_BIND_SHADER_RESOURCE);
    auto readable = textureDesc(4, 4, DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_USAGE_STAGING, 0, D3D11_CPU_ACCESS_READ);
    ASSERT_EQ(device->CreateTexture2D(&desc, nullptr, gpuOnly.out()), S_OK);
    ASSERT_EQ(device->CreateTexture2D(&readable, nullptr, staging.out()), S_OK);
    D3D11_MAPPED_SUBRESOURCE mapped{};
    EXPECT_EQ(context->Map(gpuOnly, 0, D3D11_MAP_READ, 0, &mapped), E_INVALIDARG);
    EXPECT_EQ(context->Map(staging, 0, D3D11_MAP_WRITE, 0, &mapped), E_INVALIDARG);
    EXPECT_EQ(context->Map(staging, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped), E_INVALIDARG);
    EXPECT_EQ(context->Map(staging, 1, D3D11_MAP_READ, 0, &mapped), E_INVALIDARG);
    ASSERT_EQ(context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped), S_OK);
    EXPECT_EQ(context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped), E_INVALIDARG); // already mapped
    context->Unmap(staging, 0);
    EXPECT_EQ(tg::journal().size(), 5u);
    context->Unmap(staging, 0); // not mapped
    EXPECT_EQ(tg::journal().size(), 6u);
    tg::clearJournal();
}

TEST_F(GfxDevice, AWarningRepeatedEveryFrameKeepsTheJournalBounded) {
    Ref<ID3D11Texture2D> staging;
    auto readable = textureDesc(4, 4, DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_USAGE_STAGING, 0, D3D11_CPU_ACCESS_READ);
    ASSERT_EQ(device->CreateTexture2D(&readable, nullptr, staging.out()), S_OK);
    D3D11_MAPPED_SUBRESOURCE mapped{};
    EXPECT_EQ(context->Map(staging, 0, D3D11_MAP_WRITE, 0, &mapped), E_INVALIDARG);
    for (int i = 0; i < 5000; ++i)
        context->Unmap(staging, 0); // not mapped
    const std::vector<std::string> lines = tg::journal();
    EXPECT_EQ(lines.size(), 4096u);
    EXPECT_EQ(lines.front().find("Unmap"), std::string::npos) << lines.front(); // the first fault stays
    tg::clearJournal();
    context->Unmap(staging, 0);
    EXPECT_EQ(tg::journal().size(), 1u);
    tg::clearJournal();
}

namespace {

struct ClearCase {
    const char* name;
    DXGI_FORMAT format;
    float color[4];
    std::vector<uint8_t> element;
};

} // namespace

TEST_F(GfxDevice, ClearsWriteTheColourEncodedInTheViewFormat) {
    const ClearCase cases[] = {
        {"rgba8 unorm", DXGI_FORMAT_R8G8B8A8_UNORM, {1.0f, 0.5f, 0.0f, 1.0f}, {0xFF, 0x80, 0x00, 0xFF}},
        {"rgba8 srgb", DXGI_FORMAT_R8G8B8A8_UNORM_SRGB, {0.5f, 0.0f, 1.0f, 0.5f}, {0xBC, 0x00, 0xFF, 0x80}},
        {"bgra8", DXGI_FORMAT_B8G8R8A8_UNORM, {1.0f, 0.0f, 0.2f, 1.0f}, {0x33, 0x00, 0xFF, 0xFF}},
        {"r16 float", DXGI_FORMAT_R16_FLOAT, {1.0f, 0, 0, 0}, {0x00, 0x3C}},
        {"rgba16 float", DXGI_FORMAT_R16G16B16A16_FLOAT, {-2.0f, 0.5f, 65504.0f, 1e9f},
         {0x00, 0xC0, 0x00, 0x38, 0xFF, 0x7B, 0x00, 0x7C}},
        {"r11g11b10", DXGI_FORMAT_R11G11B10_FLOAT, {1.0f, 1.0f, 1.0f, 0}, {0xC0, 0x03, 0x1E, 0x78}},
        {"r32 float", DXGI_FORMAT_R32_FLOAT, {0.25f, 0, 0, 0}, {0x00, 0x00, 0x80, 0x3E}},
        {"b4g4r4a4", DXGI_FORMAT_B4G4R4A4_UNORM, {1.0f, 0.0f, 0.0f, 1.0f}, {0x00, 0xFF}},
    };
    for (const ClearCase& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<ID3D11Texture2D> target, staging;
        Ref<ID3D11RenderTargetView> view;
        auto desc = textureDesc(3, 2, c.format, D3D11_USAGE_DEFAULT, D3D11_BIND_RENDER_TARGET);
        auto readable = textureDesc(3, 2, c.format, D3D11_USAGE_STAGING, 0, D3D11_CPU_ACCESS_READ);
        ASSERT_EQ(device->CreateTexture2D(&desc, nullptr, target.out()), S_OK);
        ASSERT_EQ(device->CreateTexture2D(&readable, nullptr, staging.out()), S_OK);
        ASSERT_EQ(device->CreateRenderTargetView(target, nullptr, view.out()), S_OK);
        context->ClearRenderTargetView(view, c.color);
        context->CopyResource(staging, target);
        D3D11_MAPPED_SUBRESOURCE mapped{};
        ASSERT_EQ(context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped), S_OK);
        const auto* last = static_cast<const uint8_t*>(mapped.pData) + mapped.RowPitch + 2 * c.element.size();
        EXPECT_EQ(std::vector<uint8_t>(last, last + c.element.size()), c.element);
        context->Unmap(staging, 0);
    }
    // Depth and stencil: only the parts asked for are written.
    Ref<ID3D11Texture2D> depth, staging;
    Ref<ID3D11DepthStencilView> view;
    auto desc = textureDesc(2, 2, DXGI_FORMAT_D24_UNORM_S8_UINT, D3D11_USAGE_DEFAULT, D3D11_BIND_DEPTH_STENCIL);
    auto readable = textureDesc(2, 2, DXGI_FORMAT_D24_UNORM_S8_UINT, D3D11_USAGE_STAGING, 0, D3D11_CPU_ACCESS_READ);
    ASSERT_EQ(device->CreateTexture2D(&desc, nullptr, depth.out()), S_OK);
    ASSERT_EQ(device->CreateTexture2D(&readable, nullptr, staging.out()), S_OK);
    ASSERT_EQ(device->CreateDepthStencilView(depth, nullptr, view.out()), S_OK);
    context->ClearDepthStencilView(view, D3D11_CLEAR_DEPTH | D3D11_CLEAR_STENCIL, 1.0f, 0x7F);
    context->ClearDepthStencilView(view, D3D11_CLEAR_DEPTH, 0.0f, 0);
    context->CopyResource(staging, depth);
    D3D11_MAPPED_SUBRESOURCE mapped{};
    ASSERT_EQ(context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped), S_OK);
    uint32_t word = 0;
    std::memcpy(&word, mapped.pData, 4);
    EXPECT_EQ(word, 0x7F000000u);
    context->Unmap(staging, 0);
    EXPECT_TRUE(tg::journal().empty());
}

TEST_F(GfxDevice, BindingForOutputUnbindsShaderReadsOfTheSameResource) {
    Ref<ID3D11Texture2D> texture;
    Ref<ID3D11RenderTargetView> target;
    Ref<ID3D11ShaderResourceView> resource;
    auto desc = textureDesc(4, 4, DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_USAGE_DEFAULT,
                            D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE);
    ASSERT_EQ(device->CreateTexture2D(&desc, nullptr, texture.out()), S_OK);
    ASSERT_EQ(device->CreateRenderTargetView(texture, nullptr, target.out()), S_OK);
    ASSERT_EQ(device->CreateShaderResourceView(texture, nullptr, resource.out()), S_OK);
    ID3D11ShaderResourceView* views[] = {resource};
    context->PSSetShaderResources(3, 1, views);
    ID3D11RenderTargetView* targets[] = {target};
    context->OMSetRenderTargets(1, targets, nullptr);
    Ref<ID3D11ShaderResourceView> bound;
    context->PSGetShaderResources(3, 1, bound.out());
    EXPECT_EQ(bound.p, nullptr);
    context->VSSetShaderResources(0, 1, views); // bound for output: null instead
    context->VSGetShaderResources(0, 1, bound.out());
    EXPECT_EQ(bound.p, nullptr);
    EXPECT_EQ(tg::journal().size(), 2u);
    Ref<ID3D11RenderTargetView> got;
    context->OMGetRenderTargets(1, got.out(), nullptr);
    EXPECT_EQ(got.p, target.p);
    context->ClearState();
    context->OMGetRenderTargets(1, got.out(), nullptr);
    EXPECT_EQ(got.p, nullptr);
    tg::clearJournal();
}

TEST_F(GfxDevice, DebugNamesRoundTripAndNameTheLeakReport) {
    Ref<ID3D11Texture2D> texture;
    auto desc = textureDesc(4, 4, DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_USAGE_DEFAULT, D3D11_BIND_SHADER_RESOURCE);
    ASSERT_EQ(device->CreateTexture2D(&desc, nullptr, texture.out()), S_OK);
    const char name[] = "Shadow map";
    UINT size = 0;
    EXPECT_EQ(texture->GetPrivateData(WKPDID_D3DDebugObjectName, &size, nullptr), DXGI_ERROR_NOT_FOUND);
    ASSERT_EQ(texture->SetPrivateData(WKPDID_D3DDebugObjectName, sizeof name - 1, name), S_OK);
    EXPECT_EQ(texture->GetPrivateData(WKPDID_D3DDebugObjectName, &size, nullptr), S_OK);
    EXPECT_EQ(size, sizeof name - 1);
    char small[4];
    size = sizeof small;
    EXPECT_EQ(texture->GetPrivateData(WKPDID_D3DDebugObjectName, &size, small), DXGI_ERROR_MORE_DATA);
    char read[32] = {};
    size = sizeof read;
    EXPECT_EQ(texture->GetPrivateData(WKPDID_D3DDebugObjectName, &size, read), S_OK);
    EXPECT_STREQ(read, name);

    Ref<ID3D11Device> owner;
    texture->GetDevice(owner.out());
    EXPECT_EQ(owner.p, device.p);
    owner.reset();
    context.reset();
    device.reset(); // the texture outlives its device
    std::vector<std::string> lines = tg::journal();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("ID3D11Texture2D \"Shadow map\" refcount 1"), std::string::npos) << lines[0];
    texture->GetDevice(owner.out());
    EXPECT_EQ(owner.p, nullptr);
    EXPECT_EQ(tg::liveObjects("ID3D11Texture2D"), 1);
    texture.reset();
    tg::clearJournal();
}

TEST_F(GfxDevice, CreationChecksItsArgumentsAndItsFaultPoint) {
    const D3D_FEATURE_LEVEL tenOnly[] = {D3D_FEATURE_LEVEL_10_1, D3D_FEATURE_LEVEL_10_0};
    const D3D_FEATURE_LEVEL withEleven[] = {D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_0};
    Ref<ID3D11Device> other;
    D3D_FEATURE_LEVEL level{};
    EXPECT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, tenOnly, 2, D3D11_SDK_VERSION,
                                other.out(), &level, nullptr),
              DXGI_ERROR_UNSUPPORTED);
    EXPECT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, withEleven, 2, 6, other.out(), &level,
                                nullptr),
              E_INVALIDARG);
    EXPECT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_UNKNOWN, nullptr, 0, withEleven, 2, D3D11_SDK_VERSION,
                                other.out(), &level, nullptr),
              E_INVALIDARG);
    plat::testing::failNext("D3D11CreateDevice", E_FAIL);
    EXPECT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, withEleven, 2, D3D11_SDK_VERSION,
                                other.out(), &level, nullptr),
              E_FAIL);
    EXPECT_EQ(other.p, nullptr);
    ASSERT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, withEleven, 2, D3D11_SDK_VERSION,
                                other.out(), &level, nullptr),
              S_OK);
    EXPECT_EQ(level, D3D_FEATURE_LEVEL_11_0);
    EXPECT_EQ(other->GetFeatureLevel(), D3D_FEATURE_LEVEL_11_0);
    // The device's DXGI side leads to the adapter and its factory.
    Ref<IDXGIDevice> dxgi;
    Ref<IDXGIAdapter> adapter;
    Ref<IDXGIFactory> factory;
    ASSERT_EQ(other->QueryInterface(IID_IDXGIDevice, reinterpret_cast<void**>(dxgi.out())), S_OK);
    ASSERT_EQ(dxgi->GetParent(IID_IDXGIAdapter, reinterpret_cast<void**>(adapter.out())), S_OK);
    ASSERT_EQ(adapter->GetParent(IID_IDXGIFactory, reinterpret_cast<void**>(factory.out())), S_OK);
    DXGI_ADAPTER_DESC desc{};
    ASSERT_EQ(adapter->GetDesc(&desc), S_OK);
    EXPECT_EQ(std::wstring(desc.Description), L"Brackenmoor Headless Adapter");
    EXPECT_EQ(desc.DedicatedVideoMemory, SIZE_T(2) << 30);
    Ref<IDXGIAdapter> second;
    EXPECT_EQ(factory->EnumAdapters(1, second.out()), DXGI_ERROR_NOT_FOUND);
    void* none = nullptr;
    EXPECT_EQ(other->QueryInterface(IID_IDXGISwapChain, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
}

TEST_F(GfxDevice, StrictModeStopsAtTheFirstError) {
    D3D11_TEXTURE2D_DESC desc = textureDesc(0, 4, DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_USAGE_DEFAULT, 0);
    EXPECT_DEATH(
        {
            plat::testing::setConfig("BRK_D3D_STRICT", "1");
            ID3D11Texture2D* texture = nullptr;
            device->CreateTexture2D(&desc, nullptr, &texture);
        },
        "CreateTexture2D: size 0x4 out of range");
    tg::clearJournal();
}

TEST_F(GfxDevice, ResourcesMayBeCreatedAndNamedFromManyThreads) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([this, t] {
            for (int i = 0; i < 50; ++i) {
                ID3D11Texture2D* texture = nullptr;
                auto desc = textureDesc(8, 8, DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_USAGE_DEFAULT,
                                        D3D11_BIND_SHADER_RESOURCE);
                ASSERT_EQ(device->CreateTexture2D(&desc, nullptr, &texture), S_OK);
                const std::string name = "t" + std::to_string(t) + "." + std::to_string(i);
                texture->SetPrivateData(WKPDID_D3DDebugObjectName, static_cast<UINT>(name.size()), name.data());
                ID3D11ShaderResourceView* view = nullptr;
                ASSERT_EQ(device->CreateShaderResourceView(texture, nullptr, &view), S_OK);
                texture->Release();
                view->Release();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(tg::liveObjects("ID3D11Texture2D"), 0);
    EXPECT_TRUE(tg::journal().empty());
}
