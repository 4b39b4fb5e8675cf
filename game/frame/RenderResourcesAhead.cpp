#include "game/frame/RenderResourcesAhead.h"

#include "game/app/BloomConfig.h"
#include "game/app/Brackenmoor.h"
#include "game/app/UserSettings.h"
#include "game/map/GameMap.h"
#include "game/render/AmbientOcclusionPass.h"
#include "game/render/Landscape.h"
#include "game/render/RenderTargets.h"
#include "game/render/WorldRenderer.h"
#include "game/ui/WindowOptions.h"

#include <engine/core/FS.h>
#include <engine/core/Guarded.h>
#include <engine/jobs/AsyncJob.h>
#include <engine/jobs/TaskManager.h>
#include <engine/post/PostEffectBloom.h>
#include <engine/post/PostEffectColorGrading.h>
#include <engine/post/PostEffectHDR.h>
#include <engine/render/Graphics.h>
#include <engine/scene/Sky.h>

#include <atomic>
#include <mutex>

namespace QNL {

namespace {

std::atomic<bool> postEffectsReady{false};
std::mutex postEffectsMutex;

bool hasDevice() { return Graphics::hasInstance() && Graphics::getInstance()->hasDevice(); }

// One part, run on a worker; a failure is reported and stops the program, as on the level
// thread.
class AheadPart : public AsyncJob {
public:
    AheadPart(const char* name, void (*body)()) : AsyncJob(name), body_(body) {}
    void Run() override { guardedStep(QNL_HERE, body_); }

private:
    void (*body_)();
};

// The pass's shaders follow the settings that loadRenderConfig read.
void prepareOcclusion() {
    if (ssaoEnabled)
        AmbientOcclusionPass::prepare(Graphics::getInstance()->getD3DDevice());
}

// The bloom, HDR and colour-grading effects with their shaders, as the first world frame
// would make them; a shader file that is missing is left to that frame, which reports it.
// Bloom takes the user's setting first, so that the frame's set-up finds it in force.
void preparePostEffects() {
    const std::lock_guard<std::mutex> hold(postEffectsMutex);
    if (!g_postEffectBloom)
        g_postEffectBloom = new PostEffectBloom();
    if (FS::fileExists(bloomConfigFile()))
        applyBloomType();
    g_postEffectBloom->prepareShaders();
    if (!g_postEffectHDR)
        g_postEffectHDR = new PostEffectHDR();
    if (FS::fileExists(L"shaders/cs_histogram.hlsl")) {
        g_postEffectHDR->prepareShaders();
        g_postEffectHDR->prepareFolded(PostEffectBloom::defineText(g_postEffectBloom->params));
    }
    if (!g_postEffectColorGrading)
        applyLut(UserSettings::getValue("ColorCorrection", UserSettings::getDefaultValue("ColorCorrection")));
    if (g_postEffectColorGrading && FS::fileExists(L"shaders/colorgrading.hlsl"))
        g_postEffectColorGrading->prepareShaders();
    postEffectsReady.store(true, std::memory_order_release);
}

void makeSky() { Sky::getInstance(); }

void makeParticleShaders() { GameMap::getInstance()->makeParticleShaders(); }

} // namespace

RenderResourcesAhead::~RenderResourcesAhead() { wait(); }

bool RenderResourcesAhead::postEffectsPrepared() { return postEffectsReady.load(std::memory_order_acquire); }

std::unique_lock<std::mutex> RenderResourcesAhead::tryHoldPostEffects() {
    return std::unique_lock<std::mutex>(postEffectsMutex, std::try_to_lock);
}

void RenderResourcesAhead::post(const char* name, void (*body)()) {
    posted_.push_back(std::make_shared<AheadPart>(name, body));
    TaskManager::getInstance()->addTask(posted_.back());
}

void RenderResourcesAhead::wait() {
    for (const std::shared_ptr<AsyncJob>& job : posted_)
        job->wait();
    posted_.clear();
}

void RenderResourcesAhead::start() {
    if (started_ || !hasDevice())
        return;
    started_ = true;
    loadRenderConfig();
    startRendererShadersAhead(rendererShaders_);
    post("OcclusionAhead", prepareOcclusion);
    // A thread after a failed load prepares the effects again: the loading frames wait for it.
    postEffectsReady.store(false, std::memory_order_release);
    post("PostEffectsAhead", preparePostEffects);
}

void RenderResourcesAhead::finish() {
    start();
    if (!hasDevice()) {
        // Only the count: the renderer is made with the device.
        initRender();
        return;
    }
    post("SkyAhead", makeSky);
    post("ParticlesAhead", makeParticleShaders);
    initRender();
    if (Landscape* landscape = GameMap::getInstance()->getLandscape())
        landscape->loadPatchShaders();
    wait();
}

} // namespace QNL
