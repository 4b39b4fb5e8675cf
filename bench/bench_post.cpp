// The post-processing stages and the ambient-occlusion pass at 1280x720 on the OpenGL back
// end (llvmpipe without a driver), each timed with GPU timestamps around one run; and the
// tiled culling of 2,048 point lights over the same view. The shaders and the occlusion
// settings come from the built packs.
#include "bench/BenchGpuTiming.h"
#include "bench/BenchWorkFolder.h"
#include "bench/BenchTargetsView.h"

#include <game/app/Brackenmoor.h>
#include <game/render/AmbientOcclusionPass.h>
#include <game/render/RenderStates.h>
#include <game/render/RenderTargets.h>
#include <game/render/TiledLights.h>
#include <game/render/WorldRenderer.h>

#include <engine/core/Log.h>
#include <engine/material/ComputeShader.h>
#include <engine/material/PixelShader.h>
#include <engine/material/VertexShader.h>
#include <engine/post/PostEffectBloom.h>
#include <engine/post/PostEffectColorGrading.h>
#include <engine/post/PostEffectDOF.h>
#include <engine/post/PostEffectFXAA.h>
#include <engine/post/PostEffectHDR.h>
#include <engine/render/DataBuffer.h>
#include <engine/render/Graphics.h>
#include <engine/render/RenderDevice.h>
#include <engine/render/RenderView.h>
#include <engine/render/Texture.h>

#include <plat/trove.h>
#include <plat/win.h>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <functional>
#include <string>
#include <sys/resource.h>

namespace {

constexpr int benchWidth = 1280, benchHeight = 720;

// The shader pack, the shipped ambient-occlusion settings (as the renderer's set-up reads them),
// and a 1280x720 view with the renderer's targets.
struct PostBench {
    // In a working folder of its own, removed at exit: the log and the packs' copies land there.
    bool packs = !benchfolder::enter("bench_post").empty() && (QNL::openLogFile(), true) &&
                 benchgpu::mountPack(BRK_PACKS_DIR "/shaders.pak", L"shaders.pak", L"shaders") &&
                 benchgpu::mountPack(BRK_PACKS_DIR "/cfg.pak", L"cfg.pak", L"cfg");
    benchgpu::TargetsView view{L"PostBenchWindow", benchWidth, benchHeight};
    bool ready = packs && view.ready;

    ~PostBench() {
        QNL::releaseTileLights();
        QNL::AmbientOcclusionPass::shutdown();
    }
};

PostBench& bench() {
    static PostBench made;
    return made;
}

using benchgpu::gpuSeconds;
using benchgpu::waitForGpu;

double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

void runTimed(benchmark::State& state, const std::function<void()>& run) {
    if (!bench().ready) {
        state.SkipWithError("no device, view or shader pack");
        return;
    }
    run(); // shaders, textures and tables are made by the first run
    const double cpuBefore = processCpuSeconds();
    for (auto _ : state)
        state.SetIterationTime(gpuSeconds(run));
    // The processor time of every thread (the driver's pools included) per run: on a loaded
    // machine it moves much less than the time between the stamps.
    if (state.iterations() > 0)
        state.counters["cpu_ms"] = (processCpuSeconds() - cpuBefore) * 1e3 / double(state.iterations());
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

// One pass of the HDR step alone, on a frame that has run whole once: the tone map (0), the
// exposure adaptation (1), the tile histograms (2), their merge (3), and the tone map with
// the tile histograms in one pass (4).
void BM_HdrPass(benchmark::State& state) {
    QNL::PostEffectHDR* hdr = nullptr;
    const auto pass = QNL::PostEffectHDR::Pass(state.range(0));
    runTimed(state, [&hdr, pass] {
        if (!hdr) {
            hdr = new QNL::PostEffectHDR();
            hdr->apply(renderDevice(), QNL::renderTargets.RTAlbedo, QNL::renderTargets.RTResult);
        }
        hdr->runPass(renderDevice(), pass, QNL::renderTargets.RTAlbedo, QNL::renderTargets.RTResult);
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

// One step of the bloom alone, its levels made by the first run: the frame's reduction (0),
// the horizontal (1) and vertical (2) blur of the first level, the first level's reduction
// (3), the three smaller levels' blurs and reductions (4), the combine (5), and the first
// level's horizontal blur reducing the frame itself (6: the levels' run in place of 0 and 1).
void BM_BloomPass(benchmark::State& state) {
    QNL::PostEffectBloom bloom;
    bloom.params = {0.9f, 1.5f, 0.2f, 0.1f, 0.05f};
    const int64_t pass = state.range(0);
    bool levels = false;
    runTimed(state, [&bloom, &levels, pass] {
        if (!levels || pass == 5) {
            if (!levels)
                bloomLevels(bloom);
            levels = true;
            if (pass == 5)
                bloomCombine(bloom);
            return;
        }
        const boost::shared_ptr<QNL::RenderDevice>& device = renderDevice();
        device->unbindTextures();
        if (pass == 0)
            bloom.reduceFrame(device, QNL::renderTargets.RTAlbedo);
        else if (pass == 6)
            bloom.reduceBlurFrame(device, QNL::renderTargets.RTAlbedo);
        else if (pass < 3)
            bloom.blurLevel(device, 0, pass == 2);
        else if (pass == 3)
            bloom.reduceLevel(device, 0);
        for (int i = 1; pass == 4 && i < QNL::PostEffectBloom::levelCount; ++i) {
            bloom.blurLevel(device, i, false);
            bloom.blurLevel(device, i, true);
            if (i < QNL::PostEffectBloom::levelCount - 1)
                bloom.reduceLevel(device, i);
        }
        device->unbindRenderTargets();
        device->setPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    });
}

// What follows bloom's levels up to the graded image: bloom's combine, the HDR step and the
// colour grading in turn (0), or folded into the tone map's pass (1); the levels made by the
// first run.
void BM_CombineToneMapGrade(benchmark::State& state) {
    QNL::PostEffectBloom bloom;
    bloom.params = {0.9f, 1.5f, 0.2f, 0.1f, 0.05f};
    QNL::PostEffectHDR hdr;
    QNL::PostEffectColorGrading grading;
    const bool folded = state.range(0) == 1;
    bool levels = false;
    runTimed(state, [&, folded] {
        const boost::shared_ptr<QNL::RenderDevice>& device = renderDevice();
        if (!levels)
            bloomLevels(bloom);
        levels = true;
        device->unbindTextures();
        if (folded) {
            grading.updateLUTTexture(device);
            QNL::PostEffectHDR::Folded inputs;
            for (int i = 0; i < QNL::PostEffectBloom::levelCount; ++i)
                inputs.bloomLevels[size_t(i)] = bloom.level(i);
            inputs.bloomDefines = QNL::PostEffectBloom::defineText(bloom.params);
            inputs.colourTable = grading.lutTexture();
            hdr.applyFolded(device, QNL::renderTargets.RTAlbedo, inputs, QNL::renderTargets.RTResult);
            return;
        }
        bloomCombine(bloom); // into RTResult
        device->unbindTextures();
        hdr.apply(device, QNL::renderTargets.RTResult, QNL::renderTargets.RTGlow);
        device->unbindTextures();
        grading.apply(device, QNL::renderTargets.RTGlow, QNL::renderTargets.RTResult);
        device->unbindRenderTargets();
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

// The whole chain with every stage on, in the frame's order: the occlusion at Low (0) or High
// (1), then FXAA, depth of field, bloom, HDR and grading, each from the albedo target into the
// result as in its own bench, in one timed run.
void BM_WholeChain(benchmark::State& state) {
    if (bench().ready)
        QNL::loadAOConfig();
    QNL::applySSAOType(state.range(0) ? "High" : "Low");
    QNL::PostEffectFXAA fxaa;
    QNL::PostEffectDOF dof;
    QNL::PostEffectBloom bloom;
    bloom.params = {0.9f, 1.5f, 0.2f, 0.1f, 0.05f};
    QNL::PostEffectHDR hdr;
    QNL::PostEffectColorGrading grading;
    runTimed(state, [&] {
        const boost::shared_ptr<QNL::RenderDevice>& device = renderDevice();
        QNL::renderSSAO(QNL::renderTargets.RTAO);
        device->unbindTextures();
        fxaa.apply(device, QNL::renderTargets.RTAlbedo, QNL::renderTargets.RTResult, 5);
        device->unbindTextures();
        dof.apply(device, QNL::renderTargets.RTAlbedo, QNL::renderView->getDepthStencil(), 50.0f,
                  QNL::renderTargets.RTResult);
        bloomLevels(bloom);
        bloomCombine(bloom);
        hdr.apply(device, QNL::renderTargets.RTAlbedo, QNL::renderTargets.RTResult);
        device->unbindTextures();
        grading.apply(device, QNL::renderTargets.RTAlbedo, QNL::renderTargets.RTResult);
    });
}

void BM_TiledLights2048(benchmark::State& state) {
    QNL::visibleLights.clear();
    for (uint32_t i = 0; i < QNL::maxTileLights; ++i)
        QNL::visibleLights.push_back(QNL::VisibleLight{
            {float(i % 64) * 4.0f, 0.0f, float(i / 64) * 4.0f}, 6.0f, {1.0f, 0.8f, 0.5f}, i});
    runTimed(state, [] {
        if (!QNL::csDepthReduction)
            QNL::loadTileLightShaders();
        QNL::cullTileLights();
    });
}

// What a pass costs beside its work: 32 dispatches of one group that each write a word, and
// 32 draws of a 64x64 quad that each read the target the draw before wrote.
constexpr int fixedPasses = 32;

void BM_FixedDispatch(benchmark::State& state) {
    QNL::Graphics* g = QNL::Graphics::getInstance();
    QNL::RefPtr<QNL::ComputeShader> shader;
    QNL::RefPtr<QNL::DataBuffer> words;
    runTimed(state, [&] {
        if (!shader) {
            shader =
                g->CreateComputeShader("RWBuffer<uint> uWords : register(u0);\n"
                                       "[numthreads(1, 1, 1)] void main() { uWords[0] = uWords[0] + 1; }\n",
                                       "fixed dispatch", "main", "cs_5_0");
            D3D11_BUFFER_DESC description{};
            description.ByteWidth = 16;
            description.Usage = D3D11_USAGE_DEFAULT;
            description.BindFlags = D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_UNORDERED_ACCESS;
            description.StructureByteStride = 4;
            const uint32_t zero[4] = {};
            words = g->CreateDataBuffer(description, zero);
            words->CreateUAV(DXGI_FORMAT_R32_UINT);
        }
        renderDevice()->BindCSUAV(0, words);
        for (int i = 0; i < fixedPasses; ++i)
            renderDevice()->dispatch(shader, 1, 1);
        renderDevice()->UnbindCSUAV(0);
    });
}

void BM_FixedDraw(benchmark::State& state) {
    QNL::Graphics* g = QNL::Graphics::getInstance();
    QNL::RefPtr<QNL::VertexShader> vs;
    QNL::RefPtr<QNL::PixelShader> ps;
    QNL::RefPtr<QNL::Texture> targets[2];
    runTimed(state, [&] {
        if (!vs) {
            const std::string source = "Texture2D texSrc : register(t0);\n"
                                       "float4 vs_main(uint id : SV_VertexID) : SV_Position {\n"
                                       "    float2 uv = float2((id << 1) & 2, id & 2);\n"
                                       "    return float4(uv * float2(2, -2) + float2(-1, 1), 0, 1); }\n"
                                       "float4 ps_main(float4 p : SV_Position) : SV_Target {\n"
                                       "    return texSrc.Load(int3(p.xy, 0)) * 0.5 + 0.25; }\n";
            vs = g->CreateVertexShader(source, "fixed draw vs", "vs_main", "vs_5_0");
            ps = g->CreatePixelShader(source, "fixed draw ps", "ps_main", "ps_5_0");
            for (QNL::RefPtr<QNL::Texture>& target : targets)
                target = g->CreateRenderTarget(64, 64, DXGI_FORMAT_R16G16B16A16_FLOAT);
        }
        const boost::shared_ptr<QNL::RenderDevice>& device = renderDevice();
        device->unbindTextures();
        device->setVertexShader(vs);
        device->setPixelShader(ps);
        device->setPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        for (int i = 0; i < fixedPasses; ++i) {
            device->setRenderTarget(targets[i & 1]);
            device->bindPSTexture(0, targets[(i + 1) & 1]);
            device->draw(3);
            device->bindPSTexture(0, QNL::RefPtr<QNL::Texture>());
        }
        device->unbindRenderTargets();
    });
}

BENCHMARK(BM_Empty)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FixedDispatch)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FixedDraw)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Hdr)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HdrPass)->DenseRange(0, QNL::PostEffectHDR::passCount - 1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColorGrading)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fxaa)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bloom)->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BloomPass)->DenseRange(0, 6)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CombineToneMapGrade)->DenseRange(0, 1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DepthOfField)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AmbientOcclusion)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeChain)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TiledLights2048)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
