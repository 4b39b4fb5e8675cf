// The depth-of-field passes one by one at 1280x720 on the OpenGL back end (llvmpipe without a
// driver), each dispatch timed with GPU timestamps: the extract, one of the four blurs, and
// the compose with and without the near layer. The shader comes from the built pack. Beside
// them the steps of the ambient-occlusion pass one by one, with the shipped settings.
#include "bench/BenchWorkFolder.h"
#include "bench/BenchGpuTiming.h"
#include "bench/BenchTargetsView.h"

#include <game/app/Brackenmoor.h>
#include <game/render/AmbientOcclusionPass.h>
#include <game/render/AmbientOcclusionPass_Gpu.h>
#include <game/render/RenderStates.h>
#include <game/render/RenderTargets.h>
#include <game/render/WorldRenderer.h>

#include <engine/core/FS.h>
#include <engine/core/Log.h>
#include <engine/material/ComputeShader.h>
#include <engine/post/PostEffectDOF.h>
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

using QNL::RefPtr;

constexpr uint32_t benchWidth = 1280, benchHeight = 720, halfWidth = benchWidth / 2, halfHeight = benchHeight / 2;
constexpr uint32_t tileX = 32, tileY = 16;
constexpr uint32_t halfGroupsX = (halfWidth + tileX - 1) / tileX, halfGroupsY = (halfHeight + tileY - 1) / tileY;

// The device, a 1280x720 view with the renderer's targets, the shaders of the pack and the
// three half-resolution layers.
struct PassBench {
    bool packs = !benchfolder::enter("bench_post_passes").empty() &&
                 (QNL::openLogFile(), benchgpu::mountPack(BRK_PACKS_DIR "/shaders.pak", L"shaders.pak", L"shaders"));
    benchgpu::TargetsView view{L"PostPassBenchWindow", int(benchWidth), int(benchHeight)};
    bool ready = false;
    RefPtr<QNL::ComputeShader> extract, blur, compose, composeNoNear;
    RefPtr<QNL::DataBuffer> constants;
    RefPtr<QNL::Texture> nearLayer, farLayer, blurLayer;

    PassBench() {
        if (!packs || !view.ready)
            return;
        QNL::Graphics& g = *QNL::Graphics::getInstance();
        const std::string source = "#define TILE_SIZE_X (32)\n#define TILE_SIZE_Y (16)\n" +
                                   QNL::FS::readFile(L"shaders/cs_dof.hlsl").toString();
        extract = g.CreateComputeShader(source, "CS DOF", "cs_extract", "cs_5_0");
        blur = g.CreateComputeShader(source, "CS DOF Blur", "cs_blur", "cs_5_0");
        compose = g.CreateComputeShader(source, "CS DOF Blur", "cs_compose", "cs_5_0");
        composeNoNear = g.CreateComputeShader("#define NO_NEAR_BLUR\n" + source, "CS DOF Blur", "cs_compose", "cs_5_0");
        constants = g.CreateConstantBuffer(sizeof(QNL::PostEffectDOF::Constants));
        D3D11_TEXTURE2D_DESC description{};
        description.Width = halfWidth;
        description.Height = halfHeight;
        description.MipLevels = 1;
        description.ArraySize = 1;
        description.Format = DXGI_FORMAT_R16G16B16A16_FLOAT;
        description.SampleDesc.Count = 1;
        description.BindFlags = D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_UNORDERED_ACCESS;
        nearLayer = g.CreateTexture(description, nullptr);
        farLayer = g.CreateTexture(description, nullptr);
        blurLayer = g.CreateTexture(description, nullptr);
        for (const RefPtr<QNL::Texture>* layer : {&nearLayer, &farLayer, &blurLayer})
            if (!*layer || !(*layer)->getUAV())
                return;
        ready = QNL::renderTargets.RTResult && extract && blur && compose && composeNoNear && constants;
    }
};

PassBench& passBench() {
    static PassBench made;
    return made;
}

const boost::shared_ptr<QNL::RenderDevice>& device() {
    return QNL::Graphics::getInstance()->getRenderDevice(0);
}

uint32_t slot(const RefPtr<QNL::ComputeShader>& shader, const char* name) {
    return shader->getResourceSlot(name).BindPoint;
}

void setConstants(uint32_t width, uint32_t height) {
    PassBench& b = passBench();
    const QNL::PostEffectDOF::Constants values{width, height, halfGroupsX, halfGroupsY, 50.0f, {}};
    device()->updateBuffer(b.constants, &values, 1);
}

void extractPass() {
    PassBench& b = passBench();
    setConstants(halfWidth, halfHeight);
    device()->CSBindConstants(slot(b.extract, "DOFConstants"), b.constants);
    device()->BindCSUAV(slot(b.extract, "uavNear"), b.nearLayer);
    device()->BindCSUAV(slot(b.extract, "uavFar"), b.farLayer);
    device()->BindCSTexture(slot(b.extract, "srvColor"), QNL::renderTargets.RTAlbedo);
    device()->BindCSTexture(slot(b.extract, "srvDepth"), QNL::renderView->getDepthStencil());
    device()->dispatch(b.extract, halfGroupsX, halfGroupsY);
    device()->unbindCSTexture(slot(b.extract, "srvDepth"));
    device()->unbindCSTexture(slot(b.extract, "srvColor"));
    device()->UnbindCSUAV(slot(b.extract, "uavFar"));
    device()->UnbindCSUAV(slot(b.extract, "uavNear"));
}

void blurPass() {
    PassBench& b = passBench();
    device()->BindCSTexture(slot(b.blur, "srvColor"), b.nearLayer);
    device()->BindCSUAV(slot(b.blur, "uavBlur"), b.blurLayer);
    device()->dispatch(b.blur, halfGroupsX, halfGroupsY);
    device()->UnbindCSUAV(slot(b.blur, "uavBlur"));
    device()->unbindCSTexture(slot(b.blur, "srvColor"));
}

void composePass(const RefPtr<QNL::ComputeShader>& shader) {
    PassBench& b = passBench();
    setConstants(benchWidth, benchHeight);
    device()->CSBindConstants(slot(shader, "DOFConstants"), b.constants);
    device()->BindCSTexture(slot(shader, "srvColor"), QNL::renderTargets.RTAlbedo);
    device()->BindCSTexture(slot(shader, "srvDepth"), QNL::renderView->getDepthStencil());
    if (shader == b.compose)
        device()->BindCSTexture(slot(shader, "srvNear"), b.nearLayer);
    device()->BindCSTexture(slot(shader, "srvFar"), b.farLayer);
    device()->BindCSUAV(slot(shader, "uavNear"), QNL::renderTargets.RTResult);
    device()->dispatch(shader, (benchWidth + tileX - 1) / tileX, (benchHeight + tileY - 1) / tileY);
    device()->UnbindCSUAV(slot(shader, "uavNear"));
    device()->unbindCSTexture(slot(shader, "srvFar"));
    if (shader == b.compose)
        device()->unbindCSTexture(slot(shader, "srvNear"));
    device()->unbindCSTexture(slot(shader, "srvDepth"));
    device()->unbindCSTexture(slot(shader, "srvColor"));
}

// The extract (0), one blur (1), the compose (2) and the compose without the near layer (3).
void BM_DofPass(benchmark::State& state) {
    if (!passBench().ready) {
        state.SkipWithError("no device, view or shader pack");
        return;
    }
    const std::function<void()> passes[] = {extractPass, blurPass, [] { composePass(passBench().compose); },
                                            [] { composePass(passBench().composeNoNear); }};
    const std::function<void()>& run = passes[state.range(0)];
    device()->unbindTextures();
    extractPass(); // the layers hold an extracted frame and every shader has run once
    run();
    for (auto _ : state)
        state.SetIterationTime(benchgpu::gpuSeconds(run));
}

BENCHMARK(BM_DofPass)->DenseRange(0, 3)->UseManualTime()->Unit(benchmark::kMillisecond);

double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// The settings of "cfg/ao.cfg", read once.
bool aoConfig() {
    static const bool mounted = [] {
        if (!benchgpu::mountPack(BRK_PACKS_DIR "/cfg.pak", L"cfg.pak", L"cfg"))
            return false;
        QNL::loadAOConfig();
        return true;
    }();
    return mounted;
}

// The steps of the pass set by bits (gpu::Step) into the renderer's target, with the textures,
// shaders and constants of the render before.
void aoSteps(uint32_t steps) {
    namespace ao = QNL::AmbientOcclusionPass;
    QNL::Graphics& g = *QNL::Graphics::getInstance();
    const ao::GlobalConstants& c = ao::constants();
    ao::gpu::Frame frame{c,
                         ao::lastDispatches(),
                         ao::stepIndex(),
                         ao::blurIndex(),
                         ao::fullResolution(),
                         ao::blend(),
                         uint32_t(c.fullResolution[0]),
                         uint32_t(c.fullResolution[1])};
    frame.steps = steps;
    ao::gpu::run(g.getD3DDevice(), device()->getContext(),
                 static_cast<ID3D11RenderTargetView*>(QNL::renderTargets.RTAO->getRenderTargetView()), frame);
}

// Step N of the ambient-occlusion pass (0 linearisation, 1 downsampling, 2 and 3 the row and
// column occlusion, 4 and 5 the row and column blur, 6 the composite) at "Low" (/0, half
// resolution) or "High" (/1, full resolution: 1/1 downsamples nothing, the timing alone).
void BM_AoPass(benchmark::State& state) {
    if (!passBench().ready || !aoConfig()) {
        state.SkipWithError("no device, view, shader pack or settings");
        return;
    }
    QNL::applySSAOType(state.range(1) ? "High" : "Low");
    QNL::renderSSAO(QNL::renderTargets.RTAO); // textures, shaders and constants of this mode
    const uint32_t step = 1u << state.range(0);
    aoSteps(step);
    const double cpuBefore = processCpuSeconds();
    for (auto _ : state)
        state.SetIterationTime(benchgpu::gpuSeconds([step] { aoSteps(step); }));
    // The processor time of every thread (the driver's included) per run, steadier than the
    // stamps on a loaded machine.
    if (state.iterations() > 0)
        state.counters["cpu_ms"] = (processCpuSeconds() - cpuBefore) * 1e3 / double(state.iterations());
}

BENCHMARK(BM_AoPass)
    ->ArgsProduct({benchmark::CreateDenseRange(0, 6, 1), {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
