// The Direct3D device on its OpenGL back end (llvmpipe here): 1,000 textures and 1,000
// buffers made with initial data on four worker threads and realised by the render thread
// at the next present; draws per second of a small instanced mesh.
#include <plat/d3d11.h>
#include <plat/d3dcompiler.h>
#include <plat/testing/gfx.h>
#include <plat/win.h>

#include <benchmark/benchmark.h>

#include <cstring>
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

const char* const kMeshVs = R"(
struct In { float2 corner : POSITION; float2 offset : INSTANCEPOS; };
float4 main(In i) : SV_Position { return float4((i.corner + i.offset) / 64 - 1, 0.5, 1); })";
const char* const kMeshPs = R"(
float4 main(float4 pos : SV_Position) : SV_Target { return float4(0.2, 0.6, 1, 1); })";

ID3DBlob* benchCompile(const char* source, const char* profile) {
    ID3DBlob* code = nullptr;
    D3DCompile(source, std::strlen(source), "bench.hlsl", nullptr, nullptr, "main", profile, 0, 0, &code, nullptr);
    return code;
}

// Draws per second of a 2-triangle mesh with N instances into a 128x128 target; each batch
// of 16 draws ends with a one-texel read-back, so the GPU work is inside the time.
void instancedDraws(benchmark::State& state) {
    BenchDevice bench;
    if (!bench.ok()) {
        state.SkipWithError("no device");
        return;
    }
    const UINT instances = static_cast<UINT>(state.range(0));
    ID3DBlob* vs = benchCompile(kMeshVs, "vs_5_0");
    ID3DBlob* ps = benchCompile(kMeshPs, "ps_5_0");
    ID3D11VertexShader* vertexShader = nullptr;
    ID3D11PixelShader* pixelShader = nullptr;
    ID3D11InputLayout* layout = nullptr;
    const D3D11_INPUT_ELEMENT_DESC elements[] = {
        {"POSITION", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
        {"INSTANCEPOS", 0, DXGI_FORMAT_R32G32_FLOAT, 1, 0, D3D11_INPUT_PER_INSTANCE_DATA, 1},
    };
    bench.device->CreateVertexShader(vs->GetBufferPointer(), vs->GetBufferSize(), nullptr, &vertexShader);
    bench.device->CreatePixelShader(ps->GetBufferPointer(), ps->GetBufferSize(), nullptr, &pixelShader);
    bench.device->CreateInputLayout(elements, 2, vs->GetBufferPointer(), vs->GetBufferSize(), &layout);
    const float corners[] = {0, 0, 2, 0, 0, 2, 2, 0, 2, 2, 0, 2};
    std::vector<float> offsets;
    for (UINT i = 0; i < instances; ++i) {
        offsets.push_back(float(i % 64) * 2);
        offsets.push_back(float(i / 64 % 64) * 2);
    }
    ID3D11Buffer* cornerBuffer = nullptr;
    ID3D11Buffer* offsetBuffer = nullptr;
    D3D11_BUFFER_DESC bd{sizeof corners, D3D11_USAGE_IMMUTABLE, D3D11_BIND_VERTEX_BUFFER, 0, 0, 0};
    D3D11_SUBRESOURCE_DATA data{corners, 0, 0};
    bench.device->CreateBuffer(&bd, &data, &cornerBuffer);
    bd.ByteWidth = static_cast<UINT>(offsets.size() * sizeof(float));
    data.pSysMem = offsets.data();
    bench.device->CreateBuffer(&bd, &data, &offsetBuffer);
    D3D11_TEXTURE2D_DESC td{128, 128, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D11_USAGE_DEFAULT,
                            D3D11_BIND_RENDER_TARGET, 0, 0};
    ID3D11Texture2D* target = nullptr;
    ID3D11RenderTargetView* targetView = nullptr;
    bench.device->CreateTexture2D(&td, nullptr, &target);
    bench.device->CreateRenderTargetView(target, nullptr, &targetView);
    td = {1, 1, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D11_USAGE_STAGING, 0, D3D11_CPU_ACCESS_READ, 0};
    ID3D11Texture2D* staging = nullptr;
    bench.device->CreateTexture2D(&td, nullptr, &staging);

    ID3D11DeviceContext* c = bench.context;
    c->OMSetRenderTargets(1, &targetView, nullptr);
    const D3D11_VIEWPORT viewport{0, 0, 128, 128, 0, 1};
    c->RSSetViewports(1, &viewport);
    c->IASetInputLayout(layout);
    ID3D11Buffer* vbs[] = {cornerBuffer, offsetBuffer};
    const UINT strides[] = {8, 8}, vbOffsets[] = {0, 0};
    c->IASetVertexBuffers(0, 2, vbs, strides, vbOffsets);
    c->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    c->VSSetShader(vertexShader, nullptr, 0);
    c->PSSetShader(pixelShader, nullptr, 0);
    const D3D11_BOX texel{0, 0, 0, 1, 1, 1};
    for (auto _ : state) {
        for (int i = 0; i < 16; ++i)
            c->DrawInstanced(6, instances, 0, 0);
        c->CopySubresourceRegion(staging, 0, 0, 0, 0, target, 0, &texel);
        D3D11_MAPPED_SUBRESOURCE mapped{};
        c->Map(staging, 0, D3D11_MAP_READ, 0, &mapped);
        c->Unmap(staging, 0);
    }
    state.SetItemsProcessed(state.iterations() * 16);
    c->ClearState();
    for (IUnknown* object : std::initializer_list<IUnknown*>{staging, targetView, target, offsetBuffer, cornerBuffer,
                                                             layout, pixelShader, vertexShader, ps, vs})
        if (object)
            object->Release();
}
BENCHMARK(instancedDraws)->Arg(1)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
