#include "game/frame/WorldWarmUp.h"

#include "game/app/BloomConfig.h"
#include "game/app/Brackenmoor.h"
#include "game/frame/GameFlow.h"
#include "game/frame/LoadingBackground.h"
#include "game/frame/RenderResourcesAhead.h"
#include "game/render/RenderStates.h"
#include "game/render/RenderTargets.h"
#include "game/render/WorldRenderer.h"

#include <engine/core/Guarded.h>
#include <engine/jobs/AsyncJob.h>
#include <engine/jobs/TaskManager.h>
#include <engine/render/Graphics.h>
#include <engine/render/RenderDevice.h>
#include <engine/post/PostEffectBloom.h>
#include <engine/render/RenderView.h>
#include <engine/scene/Camera.h>

#include <array>
#include <mutex>
#include <utility>
#include <vector>

namespace QNL {

namespace {

// The four lighting variants, the composition, then the bloom's reduction and its combination,
// each of which compiles programs of its own.
constexpr int lightingPasses = 4;
constexpr int compositionPass = lightingPasses;
constexpr int bloomReductionPass = compositionPass + 1;
constexpr int bloomCombinationPass = bloomReductionPass + 1;
constexpr int passTotal = bloomCombinationPass + 1;

bool warmUpDevice() { return Graphics::hasInstance() && Graphics::getInstance()->hasDevice(); }

bool madeOrLoaded(const RefPtr<Texture>& texture) { return !texture || texture->getState() != TextureLoading; }

} // namespace

// Written by the making job only, read on the main thread once the job is done.
struct WorldWarmUpInputs {
    RefPtr<VertexShader> sunLightVS;
    // In the order of sunLightShaders: with occlusion, without, each again with point lights.
    std::array<RefPtr<PixelShader>, lightingPasses> sunLightPS;
    RefPtr<Texture> noise;
    RefPtr<Texture> caustics;

    void make() {
        const std::vector<ShaderRequest> shaders = sunLightShaders();
        for (int variant = 0; variant < lightingPasses; ++variant)
            sunLightPS[size_t(variant)] = shaders[size_t(variant)].makePixelShader();
        sunLightVS = shaders[lightingPasses].makeVertexShader();
        Graphics* graphics = Graphics::getInstance();
        noise = graphics->LoadTexture(noiseTextureFile, true);
        caustics = graphics->LoadTexture(causticsTextureFile, true);
    }
    bool texturesLoaded() const { return madeOrLoaded(noise) && madeOrLoaded(caustics); }
};

namespace {

class MakeWarmUpInputs : public AsyncJob {
public:
    explicit MakeWarmUpInputs(std::shared_ptr<WorldWarmUpInputs> inputs)
        : AsyncJob("WorldWarmUpInputs"), inputs_(std::move(inputs)) {}
    void Run() override {
        guardedStep(QNL_HERE, [this] { inputs_->make(); });
    }

private:
    std::shared_ptr<WorldWarmUpInputs> inputs_;
};

// The target, view depth and states the loading frame expects again after a pass.
void restoreLoadingState(RenderDevice& device) {
    device.unbindTextures();
    device.unbindAll();
    device.unbindRenderTargets();
    device.setDefaultSamplers();
    device.setPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    device.setDepthStencilState(DepthDisabled, 0);
    device.setRasterState(RasterNoCull);
    device.setBlendState(BlendAlpha);
}

// The selection outline over the image into the back buffer, as the post sequence ends.
void drawComposition(RenderDevice& device) {
    const RefPtr<PixelShader>& outline = rendererResources.outlinePS;
    if (!outline || !renderView)
        return;
    const boost::shared_ptr<RenderDevice>& shared = Graphics::getInstance()->getRenderDevice(0);
    renderView->setCamera(shared, renderView->getCamera());
    device.setDepthStencilState(DepthDisabled, 0);
    device.setRasterState(RasterNoCull);
    device.setBlendState(BlendOpaque);
    device.setPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    device.bindPSTexture(outline->getResourceSlot("texOutline").BindPoint, renderTargets.RTSelection);
    device.bindPSTexture(outline->getResourceSlot("texImage").BindPoint, renderTargets.RTResult);
    drawFullscreenTriangle(outline);
}

void setBloomStates(RenderDevice& device) {
    device.unbindTextures();
    device.setBlendState(BlendOpaque);
    device.setDepthStencilState(DepthDisabled, 0);
    device.setRasterState(RasterNoCull);
}

// The bloom of the image into the spare one, as the post sequence draws it, in two slices: its
// reduction is a compute pass into the effect's own levels, which every frame makes anew before
// it reads them; the combination, in the next slice, reads those levels.
void drawBloomReduction(RenderDevice& device) {
    if (!g_postEffectBloom)
        return;
    const boost::shared_ptr<RenderDevice>& shared = Graphics::getInstance()->getRenderDevice(0);
    setBloomStates(device);
    g_postEffectBloom->downsample(shared, renderTargets.RTResult);
}

void drawBloomCombination(RenderDevice& device) {
    if (!g_postEffectBloom)
        return;
    const boost::shared_ptr<RenderDevice>& shared = Graphics::getInstance()->getRenderDevice(0);
    setBloomStates(device);
    Camera bloomTarget(renderTargets.RTAlbedo, RefPtr<Texture>());
    renderView->setCamera(shared, &bloomTarget);
    g_postEffectBloom->combine(shared, renderTargets.RTResult);
}

} // namespace

WorldWarmUp::WorldWarmUp() = default;

WorldWarmUp::~WorldWarmUp() = default;

int WorldWarmUp::passCount() { return passTotal; }

bool WorldWarmUp::finished() const { return drawn_ >= passTotal; }

int WorldWarmUp::passesDrawn() const { return drawn_; }

void WorldWarmUp::loadingFrameSlice() {
    if (finished() || !warmUpDevice() || !renderView || !renderTargets.RTResult)
        return;
    // Only in the first level's loading frames: a later level thread prepares the post effects
    // again while its frames draw.
    if (levelStarts_ < 0)
        levelStarts_ = gameStartPreparationCount();
    if (gameStartPreparationCount() != levelStarts_) {
        drawn_ = passTotal;
        inputs_.reset();
        making_.reset();
        return;
    }
    // Posted once the level thread's compiles ahead are taken by its post-effect part's end, so
    // that the making takes finished compiles and holds no worker or shader factory long; the
    // passes draw only while no level thread prepares the effects again (after a failed load).
    const std::unique_lock<std::mutex> hold = RenderResourcesAhead::tryHoldPostEffects();
    if (!hold.owns_lock() || !RenderResourcesAhead::postEffectsPrepared())
        return;
    if (!making_) {
        inputs_ = std::make_shared<WorldWarmUpInputs>();
        making_ = std::make_shared<MakeWarmUpInputs>(inputs_);
        TaskManager::getInstance()->addTask(making_);
        return;
    }
    if (!making_->isDone() || !inputs_->texturesLoaded())
        return;
    RenderDevice& device = *Graphics::getInstance()->getRenderDevice(0);
    const WorldWarmUpInputs& in = *inputs_;
    device.setHiddenDraws(true);
    if (drawn_ < lightingPasses) {
        const RefPtr<PixelShader>& pixelShader = in.sunLightPS[size_t(drawn_)];
        // Variants 0 and 2 read the occlusion target. No sky: a level thread may be making it
        // while the loading frames draw.
        if (pixelShader && in.sunLightVS)
            drawSunLight({in.sunLightVS, pixelShader, in.noise, in.caustics, RefPtr<Texture>(),
                          RefPtr<Texture>(), RefPtr<DataBuffer>(), RefPtr<DataBuffer>(), drawn_ % 2 == 0,
                          false});
    } else if (drawn_ == compositionPass) {
        drawComposition(device);
    } else if (drawn_ == bloomReductionPass) {
        drawBloomReduction(device);
    } else {
        drawBloomCombination(device);
    }
    device.setHiddenDraws(false);
    restoreLoadingState(device);
    if (++drawn_ == passTotal) {
        inputs_.reset();
        making_.reset();
    }
}

WorldWarmUp& worldWarmUp() {
    // Never destroyed: its textures and shaders must not outlive the graphics root.
    static WorldWarmUp* const warmUp = new WorldWarmUp();
    return *warmUp;
}

} // namespace QNL
