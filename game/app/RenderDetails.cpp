#include "game/app/RenderDetails.h"

#include "game/app/Brackenmoor.h"
#include "game/ui/WindowOptions.h"
#include "game/render/WorldRenderer.h"

#include <engine/render/Graphics.h>
#include <engine/core/Guarded.h>
#include <engine/core/Log.h>
#include <engine/post/PostEffectHDR.h>
#include <engine/render/ProfilerStatistics.h>
#include <engine/render/RenderDevice.h>
#include <engine/render/RenderView.h>

#include <cmath>
#include <memory>

namespace QNL {

ProfilerStatistics* profilerFrame = nullptr;
ProfilerStatistics* profilerOccludeShadows = nullptr;
ProfilerStatistics* profilerNearShadows = nullptr;
ProfilerStatistics* profilerMiddleShadows = nullptr;
ProfilerStatistics* profilerFarShadows = nullptr;
ProfilerStatistics* profilerFarawayShadows = nullptr;
ProfilerStatistics* profilerScene = nullptr;
ProfilerStatistics* profilerSpare = nullptr;
ProfilerStatistics* profilerSSAO = nullptr;
ProfilerStatistics* profilerWater = nullptr;
ProfilerStatistics* profilerBloom = nullptr;
ProfilerStatistics* profilerFog = nullptr;

namespace {

bool renderDetailsDone = false;

// The stages in creation order.
ProfilerStatistics** const stages[] = {
    &profilerFrame, &profilerOccludeShadows, &profilerNearShadows, &profilerMiddleShadows,
    &profilerFarShadows, &profilerFarawayShadows, &profilerScene, &profilerSpare,
    &profilerSSAO, &profilerWater, &profilerBloom, &profilerFog,
};

// The reset order; the faraway-shadows stage is not among them.
ProfilerStatistics** const resetStages[] = {
    &profilerFrame, &profilerOccludeShadows, &profilerNearShadows, &profilerMiddleShadows,
    &profilerFarShadows, &profilerSpare, &profilerScene, &profilerSSAO,
    &profilerWater, &profilerFog, &profilerBloom,
};

} // namespace

void initRenderDetails() {
    if (renderDetailsDone)
        return;
    renderDetailsDone = true;
    guardedStep(QNL_HERE, "initRenderDetails", [] {
        createRenderTargets();
        initRender();
        // A level thread may have made it (with its shaders) ahead of this frame.
        if (!g_postEffectHDR)
            g_postEffectHDR = new PostEffectHDR();
        applyBloomType();
        boost::shared_ptr<RenderDevice> device = Graphics::getInstance()->getRenderDevice(0);
        for (ProfilerStatistics** stage : stages)
            *stage = new ProfilerStatistics();
        for (ProfilerStatistics** stage : stages)
            (*stage)->init(device);
    });
}

void resetProfilerCounters() {
    boost::shared_ptr<RenderDevice> device = Graphics::getInstance()->getRenderDevice(0);
    for (ProfilerStatistics** stage : resetStages)
        (*stage)->resetFrame(device);
}

void deleteProfilerStages() {
    for (ProfilerStatistics** stage : stages) {
        delete *stage;
        *stage = nullptr;
    }
    // Without its stages the set-up is undone: the next one makes them again.
    renderDetailsDone = false;
}

void presentFrame(UINT syncInterval) {
    RefPtr<RenderView> view = renderView;
    if (!view)
        QLOG_STOP << "View does not exists, present ERROR!";
    view->present(syncInterval);
}

D3DXVECTOR3 computeCameraShake(uint32_t elapsedMs, const D3DXVECTOR3& phase) {
    const float t = static_cast<float>(elapsedMs);
    auto wave = [t](float rate, float offset) {
        const float v = t * rate * 5.0f + offset * 0.05f + 0.5f;
        const float f = v - std::floor(v);
        const float w = std::fabs(2.0f * f - 1.0f);
        return w * w * (3.0f - 2.0f * w);
    };
    return D3DXVECTOR3(wave(0.001f, phase.x), wave(0.002f, phase.y), wave(0.0015f, phase.z));
}

float msToSeconds(uint64_t ms) {
    return static_cast<float>(static_cast<double>(ms)) * 0.001f;
}

} // namespace QNL
