// The OpenGL back end with resources made on worker threads while the render thread works:
// every one is realised by the render thread with the bytes it was made with. Runs under
// ThreadSanitizer with the other threaded tests.
#include <plat/d3d11.h>
#include <plat/d3dcompiler.h>
#include <plat/testing/gfx.h>
#include <plat/win.h>

#include "platform/tests/support/ComRef.h"
#include "platform/tests/support/CompileHlsl.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace tg = plat::testing::gfx;

namespace {

template <class T> using Ref = testsupport::ComRef<T>;

LRESULT threadsTestProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

std::vector<uint8_t> threadsPattern(size_t bytes, unsigned seed) {
    std::vector<uint8_t> out(bytes);
    for (size_t i = 0; i < bytes; ++i)
        out[i] = static_cast<uint8_t>(i * 13 + seed * 101 + (seed >> 8));
    return out;
}

struct Made {
    ID3D11Resource* resource;
    unsigned seed;
    bool texture;
};

const char* const kThreadsVs = R"(
float4 main(uint id : SV_VertexID) : SV_Position {
    float2 p = float2((id << 1) & 2, id & 2);
    return float4(p * float2(2, -2) + float2(-1, 1), 0, 1);
})";
const char* const kThreadsPs = R"(
float4 main(float4 pos : SV_Position) : SV_Target { return float4(1, 0.5, 0, 1); })";

constexpr UINT kSide = 16;
constexpr UINT kBufferBytes = 256;

} // namespace

TEST(GfxGlThreads, ResourcesMadeOnWorkersAreRealisedWithTheirBytes) {
    tg::clearJournal();
    tg::setLatency(1);
    Ref<ID3D11Device> device;
    Ref<ID3D11DeviceContext> context;
    ASSERT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0, D3D11_SDK_VERSION,
                                device.out(), nullptr, context.out()),
              S_OK);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = threadsTestProc;
    windowClass.lpszClassName = L"GFXGLTHREADS";
    RegisterClassExW(&windowClass);
    HWND window = CreateWindowExW(0, L"GFXGLTHREADS", L"", WS_OVERLAPPEDWINDOW, 0, 0, 160, 120, nullptr, nullptr,
                                  nullptr, nullptr);
    Ref<IDXGIFactory> factory;
    ASSERT_EQ(CreateDXGIFactory(IID_IDXGIFactory, factory.outVoid()), S_OK);
    DXGI_SWAP_CHAIN_DESC chain{};
    chain.BufferDesc.Width = 64;
    chain.BufferDesc.Height = 64;
    chain.BufferDesc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    chain.SampleDesc = {1, 0};
    chain.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    chain.BufferCount = 1;
    chain.OutputWindow = window;
    chain.Windowed = TRUE;
    Ref<IDXGISwapChain> swapChain;
    ASSERT_EQ(factory->CreateSwapChain(device, &chain, swapChain.out()), S_OK);
    Ref<ID3D11Texture2D> backBuffer;
    ASSERT_EQ(swapChain->GetBuffer(0, IID_ID3D11Texture2D, backBuffer.outVoid()), S_OK);
    Ref<ID3D11RenderTargetView> backView;
    ASSERT_EQ(device->CreateRenderTargetView(backBuffer, nullptr, backView.out()), S_OK);

    const std::vector<uint8_t> vs = testsupport::compileHlsl(kThreadsVs, "vs_5_0");
    const std::vector<uint8_t> ps = testsupport::compileHlsl(kThreadsPs, "ps_5_0");
    Ref<ID3D11VertexShader> vertexShader;
    Ref<ID3D11PixelShader> pixelShader;
    ASSERT_EQ(device->CreateVertexShader(vs.data(), vs.size(), nullptr, vertexShader.out()), S_OK);
    ASSERT_EQ(device->CreatePixelShader(ps.data(), ps.size(), nullptr, pixelShader.out()), S_OK);

    std::mutex lock;
    std::vector<Made> made;
    std::atomic<int> working{4};
    std::vector<std::thread> workers;
    for (unsigned w = 0; w < 4; ++w) {
        workers.emplace_back([&, w] {
            for (unsigned i = 0; i < 24; ++i) {
                const unsigned seed = w * 1000 + i;
                const bool texture = i % 2 == 0;
                ID3D11Resource* resource = nullptr;
                std::vector<uint8_t> bytes = threadsPattern(texture ? kSide * kSide * 4 : kBufferBytes, seed);
                if (texture) {
                    D3D11_TEXTURE2D_DESC desc{kSide, kSide, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0},
                                              D3D11_USAGE_DEFAULT, D3D11_BIND_SHADER_RESOURCE, 0, 0};
                    D3D11_SUBRESOURCE_DATA data{bytes.data(), kSide * 4, 0};
                    ID3D11Texture2D* made2d = nullptr;
                    ASSERT_EQ(device->CreateTexture2D(&desc, &data, &made2d), S_OK);
                    resource = made2d;
                } else {
                    D3D11_BUFFER_DESC desc{kBufferBytes, D3D11_USAGE_DEFAULT, D3D11_BIND_VERTEX_BUFFER, 0, 0, 0};
                    D3D11_SUBRESOURCE_DATA data{bytes.data(), 0, 0};
                    ID3D11Buffer* buffer = nullptr;
                    ASSERT_EQ(device->CreateBuffer(&desc, &data, &buffer), S_OK);
                    resource = buffer;
                }
                // Some go again before the render thread gets to them.
                if (i % 5 == 4) {
                    resource->Release();
                    continue;
                }
                std::lock_guard<std::mutex> guard(lock);
                made.push_back({resource, seed, texture});
            }
            working.fetch_sub(1);
        });
    }
    // The render thread keeps drawing meanwhile; each draw and present realises what has been queued.
    const float colour[4] = {0.2f, 0.4f, 0.6f, 1.0f};
    const D3D11_VIEWPORT viewport{0, 0, 64, 64, 0, 1};
    int frames = 0;
    while (working.load() > 0 || frames == 0) {
        context->ClearRenderTargetView(backView, colour);
        ID3D11RenderTargetView* targets[] = {backView};
        context->OMSetRenderTargets(1, targets, nullptr);
        context->RSSetViewports(1, &viewport);
        context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        context->VSSetShader(vertexShader, nullptr, 0);
        context->PSSetShader(pixelShader, nullptr, 0);
        context->Draw(3, 0);
        context->OMSetRenderTargets(0, nullptr, nullptr);
        ASSERT_EQ(swapChain->Present(0, 0), S_OK);
        ++frames;
    }
    for (std::thread& worker : workers)
        worker.join();
    ASSERT_EQ(swapChain->Present(0, 0), S_OK);
    EXPECT_EQ(tg::pendingRealisations(device), 0u);

    // Each resource's GL copy holds its bytes: copied on the GPU into a twin, read back from there.
    for (const Made& m : made) {
        SCOPED_TRACE("seed " + std::to_string(m.seed));
        const std::vector<uint8_t> expected = threadsPattern(m.texture ? kSide * kSide * 4 : kBufferBytes, m.seed);
        std::vector<uint8_t> actual;
        if (m.texture) {
            D3D11_TEXTURE2D_DESC desc{kSide, kSide, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0},
                                      D3D11_USAGE_DEFAULT, D3D11_BIND_SHADER_RESOURCE, 0, 0};
            Ref<ID3D11Texture2D> twin, staging;
            ASSERT_EQ(device->CreateTexture2D(&desc, nullptr, twin.out()), S_OK);
            desc.Usage = D3D11_USAGE_STAGING;
            desc.BindFlags = 0;
            desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
            ASSERT_EQ(device->CreateTexture2D(&desc, nullptr, staging.out()), S_OK);
            context->CopyResource(twin, m.resource);
            context->CopyResource(staging, twin);
            D3D11_MAPPED_SUBRESOURCE mapped{};
            ASSERT_EQ(context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped), S_OK);
            for (UINT row = 0; row < kSide; ++row) {
                const auto* p = static_cast<const uint8_t*>(mapped.pData) + size_t(row) * mapped.RowPitch;
                actual.insert(actual.end(), p, p + kSide * 4);
            }
            context->Unmap(staging, 0);
        } else {
            D3D11_BUFFER_DESC desc{kBufferBytes, D3D11_USAGE_DEFAULT, D3D11_BIND_VERTEX_BUFFER, 0, 0, 0};
            Ref<ID3D11Buffer> twin, staging;
            ASSERT_EQ(device->CreateBuffer(&desc, nullptr, twin.out()), S_OK);
            desc = {kBufferBytes, D3D11_USAGE_STAGING, 0, D3D11_CPU_ACCESS_READ, 0, 0};
            ASSERT_EQ(device->CreateBuffer(&desc, nullptr, staging.out()), S_OK);
            context->CopyResource(twin, m.resource);
            context->CopyResource(staging, twin);
            D3D11_MAPPED_SUBRESOURCE mapped{};
            ASSERT_EQ(context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped), S_OK);
            const auto* p = static_cast<const uint8_t*>(mapped.pData);
            actual.assign(p, p + kBufferBytes);
            context->Unmap(staging, 0);
        }
        EXPECT_EQ(actual, expected);
    }
    // And the draws went to the back buffer.
    {
        D3D11_TEXTURE2D_DESC desc{64, 64, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D11_USAGE_STAGING, 0,
                                  D3D11_CPU_ACCESS_READ, 0};
        Ref<ID3D11Texture2D> staging;
        ASSERT_EQ(device->CreateTexture2D(&desc, nullptr, staging.out()), S_OK);
        context->CopyResource(staging, backBuffer);
        D3D11_MAPPED_SUBRESOURCE mapped{};
        ASSERT_EQ(context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped), S_OK);
        uint32_t corner;
        std::memcpy(&corner, static_cast<uint8_t*>(mapped.pData) + 63 * mapped.RowPitch + 63 * 4, 4);
        EXPECT_EQ(corner, 0xFF0080FFu);
        context->Unmap(staging, 0);
    }
    for (const Made& m : made)
        m.resource->Release();
    context->ClearState();
    vertexShader.reset();
    pixelShader.reset();
    backView.reset();
    backBuffer.reset();
    swapChain.reset();
    factory.reset();
    context.reset();
    device.reset();
    DestroyWindow(window);
    EXPECT_EQ(tg::liveObjects(), 0);
    EXPECT_TRUE(tg::journal().empty());
}
