// The post-processing stages and the ambient-occlusion pass at 1280x720 on the OpenGL back
// end (llvmpipe without a driver), each timed with GPU timestamps around one run; and the
// tiled culling of 2,048 point lights over the same view. The shaders and the occlusion
// settings come from the built packs.
#include <game/app/Brackenmoor.h>
#include <game/render/AmbientOcclusionPass.h>
#include <game/render/RenderStates.h>
#include <game/render/RenderTargets.h>
#include <game/render/TiledLights.h>
#include <game/render/WorldRenderer.h>

#include <engine/core/Log.h>
#include <engine/post/PostEffectBloom.h>
#include <engine/post/PostEffectColorGrading.h>
#include <engine/post/PostEffectDOF.h>
#include <engine/post/PostEffectFXAA.h>
#include <engine/post/PostEffectHDR.h>
#include <engine/render/Graphics.h>
#include <engine/render/RenderDevice.h>
#include <engine/render/RenderView.h>

#include <plat/trove.h>
#include <plat/win.h>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <functional>
#include <string>

namespace {

constexpr int benchWidth = 1280, benchHeight = 720;

LRESULT benchWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

// The device, a 1280x720 view with the renderer's targets, and the shader pack.
struct PostBench {
    HWND window = nullptr;
    bool ready = false;

    PostBench() {
        QNL::openLogFile();
        int checksum = 0;
        // Packs are mounted from the working folder, as the game finds them beside itself.
        std::error_code copied;
        std::filesystem::copy_file(BRK_PACKS_DIR "/shaders.pak", "shaders.pak",
                                   std::filesystem::copy_options::overwrite_existing, copied);
        if (copied || Trove::get()->AddFolder(L"shaders.pak", L"shaders", checksum) != TROVE_OK)
            return;
        // The shipped ambient-occlusion settings, as the renderer's set-up reads them.
        std::filesystem::copy_file(BRK_PACKS_DIR "/cfg.pak", "cfg.pak", std::filesystem::copy_options::overwrite_existing,
                                   copied);
        if (copied || Trove::get()->AddFolder(L"cfg.pak", L"cfg", checksum) != TROVE_OK)
            return;
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = benchWindowProc;
        windowClass.lpszClassName = L"PostBenchWindow";
        RegisterClassExW(&windowClass);
        window = CreateWindowExW(0, L"PostBenchWindow", L"post bench", WS_POPUP, 0, 0, benchWidth, benchHeight,
                                 nullptr, nullptr, nullptr, nullptr);
        QNL::Graphics& g = *QNL::Graphics::getInstance();
        if (!g.hasDevice())
            return;
        g.getRenderDevice(0)->init();
        g.getRenderDevice(0)->setDefaultSamplers();
        QNL::renderView = g.createView(window, benchWidth, benchHeight);
        QNL::createRenderStates();
        QNL::createRenderTargets();
        ready = bool(QNL::renderTargets.RTResult);
    }
    ~PostBench() {
        QNL::releaseTileLights();
        QNL::AmbientOcclusionPass::shutdown();
        QNL::releaseRenderTargets();
        QNL::releaseRender();
        QNL::renderView.reset();
        QNL::Graphics::destroyInstance();
        if (window)
            DestroyWindow(window);
    }
};

PostBench& bench() {
    static PostBench made;
    return made;
}

// Until the work queued so far has been done (frames are presented meanwhile, since the
// device answers its queries once the frames in flight are).
void waitForGpu() {
    QNL::Graphics& g = *QNL::Graphics::getInstance();
    D3D11_QUERY_DESC eventDesc{D3D11_QUERY_EVENT, 0};
    ID3D11Query* done = nullptr;
    g.getD3DDevice()->CreateQuery(&eventDesc, &done);
    g.immediateContext->End(done);
    BOOL signalled = FALSE;
    while (g.immediateContext->GetData(done, &signalled, sizeof signalled, 0) != S_OK)
        QNL::renderView->present(0);
    done->Release();
}

// Seconds of GPU time between two timestamps around run.
double gpuSeconds(const std::function<void()>& run) {
    QNL::Graphics& g = *QNL::Graphics::getInstance();
    ID3D11Device* device = g.getD3DDevice();
    ID3D11DeviceContext* context = g.immediateContext;
    D3D11_QUERY_DESC stampDesc{D3D11_QUERY_TIMESTAMP, 0}, disjointDesc{D3D11_QUERY_TIMESTAMP_DISJOINT, 0};
    ID3D11Query *begin = nullptr, *end = nullptr, *disjoint = nullptr;
    device->CreateQuery(&stampDesc, &begin);
    device->CreateQuery(&stampDesc, &end);
    device->CreateQuery(&disjointDesc, &disjoint);
    context->Begin(disjoint);
    context->End(begin);
    // llvmpipe stamps when it rasterises its queued work, while compute runs at the dispatch:
    // everything before the run is finished first, so the begin stamp is not taken late.
    waitForGpu();
    run();
    context->End(end);
    context->End(disjoint);
    D3D11_QUERY_DATA_TIMESTAMP_DISJOINT frequency{};
    UINT64 from = 0, to = 0;
    // Queries answer once the frames in flight have been presented.
    while (context->GetData(disjoint, &frequency, sizeof frequency, 0) != S_OK)
        QNL::renderView->present(0);
    while (context->GetData(begin, &from, sizeof from, 0) != S_OK) {
    }
    while (context->GetData(end, &to, sizeof to, 0) != S_OK) {
    }
    begin->Release();
    end->Release();
    disjoint->Release();
    return frequency.Frequency ? double(to - from) / double(frequency.Frequency) : 0.0;
}

void runTimed(benchmark::State& state, const std::function<void()>& run) {
    if (!bench().ready) {
        state.SkipWithError("no device, view or shader pack");
        return;
    }
    run(); // shaders, textures and tables are made by the first run
    for (auto _ : state)
        state.SetIterationTime(gpuSeconds(run));
}

const boost::shared_ptr<QNL::RenderDevice>& renderDevice() {
    return QNL::Graphics::getInstance()->getRenderDevice(0);
}

// Nothing to run: what the timing itself adds to every figure (the frame that waitForGpu
// presents after the begin stamp).
void BM_Empty(benchmark::State& state) {
    runTimed(state, [] {});
}

void BM_Hdr(benchmark::State& state) {
    QNL::PostEffectHDR* hdr = nullptr;
    runTimed(state, [&hdr] {
        if (!hdr)
            hdr = new QNL::PostEffectHDR();
        hdr->apply(renderDevice(), QNL::renderTargets.RTAlbedo, QNL::renderTargets.RTResult);
    });
    delete hdr;
}

void BM_ColorGrading(benchmark::State& state) {
    QNL::PostEffectColorGrading grading;
    runTimed(state, [&grading] {
        renderDevice()->unbindTextures();
        grading.apply(renderDevice(), QNL::renderTargets.RTAlbedo, QNL::renderTargets.RTResult);
    });
}

void BM_Fxaa(benchmark::State& state) {
    QNL::PostEffectFXAA fxaa;
    runTimed(state, [&fxaa] {
        renderDevice()->unbindTextures();
        fxaa.apply(renderDevice(), QNL::renderTargets.RTAlbedo, QNL::renderTargets.RTResult, 5);
    });
}

// The bloom step's two halves as the post sequence calls them: the reduction and blur of
// the levels, and the full-resolution combine.
void bloomLevels(QNL::PostEffectBloom& bloom) {
    renderDevice()->unbindTextures();
    bloom.downsample(renderDevice(), QNL::renderTargets.RTAlbedo);
}

void bloomCombine(QNL::PostEffectBloom& bloom) {
    renderDevice()->unbindTextures();
    renderDevice()->setRenderTarget(QNL::renderTargets.RTResult);
    bloom.combine(renderDevice(), QNL::renderTargets.RTAlbedo);
    renderDevice()->setPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    renderDevice()->unbindRenderTargets();
}

// Whole (0), the levels alone (1) or the combine alone (2), its levels made by the first run.
void BM_Bloom(benchmark::State& state) {
    QNL::PostEffectBloom bloom;
    bloom.params = {0.9f, 1.5f, 0.2f, 0.1f, 0.05f};
    const int64_t part = state.range(0);
    bool levels = false;
    runTimed(state, [&bloom, &levels, part] {
        if (part != 2 || !levels)
            bloomLevels(bloom);
        levels = true;
        if (part != 1)
            bloomCombine(bloom);
    });
}

void BM_DepthOfField(benchmark::State& state) {
    QNL::PostEffectDOF dof;
    runTimed(state, [&dof] {
        renderDevice()->unbindTextures();
        dof.apply(renderDevice(), QNL::renderTargets.RTAlbedo, QNL::renderView->getDepthStencil(), 50.0f,
                  QNL::renderTargets.RTResult);
    });
}

void BM_AmbientOcclusion(benchmark::State& state) {
    if (bench().ready)
        QNL::loadAOConfig();
    QNL::applySSAOType(state.range(0) ? "High" : "Low");
    runTimed(state, [] { QNL::renderSSAO(QNL::renderTargets.RTAO); });
}

void BM_TiledLights2048(benchmark::State& state) {
    QNL::culledLights.clear();
    for (uint32_t i = 0; i < QNL::maxTileLights; ++i)
        QNL::culledLights.push_back(QNL::CullLight{
            {float(i % 64) * 4.0f, 0.0f, float(i / 64) * 4.0f}, 6.0f, {1.0f, 0.8f, 0.5f}, i});
    runTimed(state, [] {
        if (!QNL::csDepthReduction)
            QNL::loadTileLightShaders();
        QNL::cullTileLights();
    });
}

BENCHMARK(BM_Empty)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Hdr)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColorGrading)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fxaa)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bloom)->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DepthOfField)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AmbientOcclusion)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TiledLights2048)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
