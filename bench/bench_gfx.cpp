// The Direct3D device on its OpenGL back end (llvmpipe here): 1,000 textures and 1,000
// buffers made with initial data on four worker threads and realised by the render thread
// at the next present; draws per second of a small instanced mesh.
#include <plat/d3d11.h>
#include <plat/testing/gfx.h>
#include <plat/win.h>

#include <benchmark/benchmark.h>

#include <thread>
#include <vector>

namespace {

LRESULT benchWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

// A device, its context and a swap chain on a window-layer window.
struct BenchDevice {
    HWND window = nullptr;
    ID3D11Device* device = nullptr;
    ID3D11DeviceContext* context = nullptr;
    IDXGISwapChain* swapChain = nullptr;

    BenchDevice() {
        D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0, D3D11_SDK_VERSION, &device,
                          nullptr, &context);
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = benchWindowProc;
        windowClass.lpszClassName = L"BENCHGFX";
        RegisterClassExW(&windowClass);
        window = CreateWindowExW(0, L"BENCHGFX", L"", WS_OVERLAPPEDWINDOW, 0, 0, 160, 120, nullptr, nullptr, nullptr,
                                 nullptr);
        IDXGIFactory* factory = nullptr;
        CreateDXGIFactory(IID_IDXGIFactory, reinterpret_cast<void**>(&factory));
        DXGI_SWAP_CHAIN_DESC desc{};
        desc.BufferDesc.Width = 128;
        desc.BufferDesc.Height = 128;
        desc.BufferDesc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
        desc.SampleDesc = {1, 0};
        desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
        desc.BufferCount = 1;
        desc.OutputWindow = window;
        desc.Windowed = TRUE;
        if (device && factory)
            factory->CreateSwapChain(device, &desc, &swapChain);
        if (factory)
            factory->Release();
    }
    ~BenchDevice() {
        if (swapChain)
            swapChain->Release();
        if (context)
            context->Release();
        if (device)
            device->Release();
        DestroyWindow(window);
    }
    bool ok() const { return swapChain != nullptr; }
};

void createAndRealiseFromWorkers(benchmark::State& state) {
    BenchDevice bench;
    if (!bench.ok()) {
        state.SkipWithError("no device");
        return;
    }
    constexpr int kEach = 1000, kWorkers = 4;
    std::vector<uint8_t> texels(64 * 64 * 4, 0x5A), bytes(4096, 0xA5);
    for (auto _ : state) {
        std::vector<std::vector<ID3D11DeviceChild*>> made(kWorkers);
        std::vector<std::thread> workers;
        for (int w = 0; w < kWorkers; ++w) {
            workers.emplace_back([&, w] {
                for (int i = w; i < kEach; i += kWorkers) {
                    D3D11_TEXTURE2D_DESC td{64, 64, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D11_USAGE_DEFAULT,
                                            D3D11_BIND_SHADER_RESOURCE, 0, 0};
                    D3D11_SUBRESOURCE_DATA tdata{texels.data(), 64 * 4, 0};
                    ID3D11Texture2D* texture = nullptr;
                    bench.device->CreateTexture2D(&td, &tdata, &texture);
                    D3D11_BUFFER_DESC bd{4096, D3D11_USAGE_DEFAULT, D3D11_BIND_VERTEX_BUFFER, 0, 0, 0};
                    D3D11_SUBRESOURCE_DATA bdata{bytes.data(), 0, 0};
                    ID3D11Buffer* buffer = nullptr;
                    bench.device->CreateBuffer(&bd, &bdata, &buffer);
                    made[w].push_back(texture);
                    made[w].push_back(buffer);
                }
            });
        }
        for (std::thread& worker : workers)
            worker.join();
        bench.swapChain->Present(0, 0); // realises everything queued
        state.PauseTiming();
        for (auto& list : made)
            for (ID3D11DeviceChild* child : list)
                child->Release();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 2 * kEach);
}
BENCHMARK(createAndRealiseFromWorkers)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
