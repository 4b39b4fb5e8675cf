// The render view on the headless device: the save preview read back from a 1920 x 1080
// back buffer (40 tiles through one staging texture), and a swap-chain resize round trip
// with the main camera bound before each resize.
#include "bench/BenchWorkFolder.h"
#include <engine/core/Log.h>
#include <engine/render/Graphics.h>
#include <engine/render/RenderDevice.h>
#include <engine/render/RenderView.h>

#include <plat/win.h>

#include <benchmark/benchmark.h>

#include <utility>

namespace {

LRESULT renderViewBenchProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND renderViewBenchWindow(int width, int height) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = renderViewBenchProc;
    windowClass.lpszClassName = L"BENCHVIEW";
    RegisterClassExW(&windowClass);
    return CreateWindowExW(0, L"BENCHVIEW", L"", WS_POPUP, 0, 0, width, height, nullptr, nullptr, nullptr, nullptr);
}

void BM_PreviewCopy1920x1080(benchmark::State& state) {
    HWND window = renderViewBenchWindow(1920, 1080);
    QNL::Graphics* graphics = QNL::Graphics::getInstance();
    QNL::RefPtr<QNL::RenderView> view = graphics->createView(window, 1920, 1080);
    const boost::shared_ptr<QNL::RenderDevice>& device = graphics->getRenderDevice(0);
    if (!view || !device) {
        state.SkipWithError("no view");
        return;
    }
    for (auto _ : state) {
        view->clear(device, D3DXVECTOR4(0.2f, 0.4f, 0.6f, 1.0f));
        benchmark::DoNotOptimize(view->copyBackBuffer(device));
    }
    view.reset();
    DestroyWindow(window);
}
BENCHMARK(BM_PreviewCopy1920x1080)->Unit(benchmark::kMillisecond);

void BM_ResizeRoundTrip(benchmark::State& state) {
    HWND window = renderViewBenchWindow(1280, 720);
    QNL::Graphics* graphics = QNL::Graphics::getInstance();
    QNL::RefPtr<QNL::RenderView> view = graphics->createView(window, 1280, 720);
    const boost::shared_ptr<QNL::RenderDevice>& device = graphics->getRenderDevice(0);
    if (!view || !device) {
        state.SkipWithError("no view");
        return;
    }
    device->init();
    for (auto _ : state) {
        for (const auto& size : {std::pair<int, int>(640, 360), std::pair<int, int>(1280, 720)}) {
            view->applyCamera(device, view->getCamera());
            QNL::windowClientWidth = size.first;
            QNL::windowClientHeight = size.second;
            benchmark::DoNotOptimize(view->ResizeSwapChain());
        }
    }
    view.reset();
    DestroyWindow(window);
}
BENCHMARK(BM_ResizeRoundTrip)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchfolder::enter("bench_render_view");
    QNL::openLogFile();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
