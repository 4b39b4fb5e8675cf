// Texture streaming: 200 small DDS files loaded from a pack on the "TexLoader" pool while the
// main thread draws frames (clear and present); files per second and the frame time during
// the load, against the frame time with nothing loading.
#include "bench/BenchWorkFolder.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/RenderView.h"
#include "engine/render/Texture.h"

#include <plat/testing/vfs.h>
#include <plat/trove.h>
#include <plat/win.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kFiles = 200;

LRESULT benchTexWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

// A 32x32 DXT1 file with its mip chain.
std::string benchDds() {
    std::string file(128, '\0');
    auto put = [&](size_t offset, uint32_t value) { std::memcpy(&file[offset], &value, 4); };
    std::memcpy(&file[0], "DDS ", 4);
    put(4, 124);
    put(8, 0x1 | 0x2 | 0x4 | 0x1000 | 0x20000);
    put(12, 32);
    put(16, 32);
    put(28, 6);
    put(76, 32);
    put(80, 0x4);
    std::memcpy(&file[84], "DXT1", 4);
    put(108, 0x1000);
    for (uint32_t size = 32; size >= 1; size /= 2)
        for (uint32_t i = 0; i < 8 * std::max(1u, size / 4) * std::max(1u, size / 4); ++i)
            file += static_cast<char>(i * 7);
    return file;
}

// A working folder with the pack mounted, the graphics object and a 256x256 view.
struct BenchStream {
    HWND window = nullptr;
    QNL::RefPtr<QNL::RenderView> view;

    BenchStream() {
        benchfolder::enter("bench_textures");
        std::vector<plat::testing::vfs::PackEntry> entries;
        const std::string dds = benchDds();
        for (int i = 0; i < kFiles; ++i)
            entries.push_back({"t" + std::to_string(i) + ".dds", dds});
        plat::testing::vfs::writePack("stream.pak", entries);
        int checksum = 0;
        Trove::get()->AddFolder(L"stream.pak", L"stream", checksum);

        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = benchTexWindowProc;
        windowClass.lpszClassName = L"BENCHTEX";
        RegisterClassExW(&windowClass);
        window = CreateWindowExW(0, L"BENCHTEX", L"", WS_POPUP, 0, 0, 256, 256, nullptr, nullptr, nullptr, nullptr);
        view = QNL::Graphics::getInstance()->createView(window, 256, 256);
    }

    void frame() {
        ID3D11DeviceContext* context = QNL::Graphics::getInstance()->getDevice(0)->getContext();
        const float colour[4] = {0.2f, 0.3f, 0.4f, 1.0f};
        context->ClearRenderTargetView(view->backBufferView(), colour);
        view->present(0);
    }
};

BenchStream& stream() {
    static BenchStream instance;
    return instance;
}

void streamTexturesWhileDrawing(benchmark::State& state) {
    BenchStream& bench = stream();
    if (!bench.view) {
        state.SkipWithError("no view");
        return;
    }
    QNL::Graphics* g = QNL::Graphics::getInstance();
    std::vector<std::wstring> names;
    for (int i = 0; i < kFiles; ++i)
        names.push_back(L"stream/t" + std::to_wstring(i) + L".dds");
    double seconds = 0, frameSeconds = 0;
    long frames = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::vector<QNL::RefPtr<QNL::Texture>> textures;
        // The requests are spread over frames, as a level streams them in.
        size_t next = 0, ready = 0;
        while (ready < names.size()) {
            const auto frameStart = std::chrono::steady_clock::now();
            for (int k = 0; k < 8 && next < names.size(); ++k)
                textures.push_back(g->LoadTexture(names[next++], true));
            bench.frame();
            frameSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - frameStart).count();
            ++frames;
            ready = 0;
            for (const QNL::RefPtr<QNL::Texture>& texture : textures)
                ready += texture->getState() == QNL::TextureReady;
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        textures.clear();
        g->FreeUnusedResources();
        state.ResumeTiming();
    }
    state.counters["files_per_s"] = benchmark::Counter(double(kFiles) * state.iterations() / seconds);
    state.counters["frame_ms"] = benchmark::Counter(1000.0 * frameSeconds / double(frames));
}
BENCHMARK(streamTexturesWhileDrawing)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void drawWithNothingLoading(benchmark::State& state) {
    BenchStream& bench = stream();
    if (!bench.view) {
        state.SkipWithError("no view");
        return;
    }
    for (auto _ : state)
        bench.frame();
}
BENCHMARK(drawWithNothingLoading)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
