#include "engine/post/PostEffectBloom.h"

#include "engine/core/FS.h"
#include "engine/core/Log.h"
#include "engine/material/ComputeShader.h"
#include "engine/material/PixelShader.h"
#include "engine/material/VertexShader.h"
#include "engine/render/DataBuffer.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/Texture.h"

#include <algorithm>
#include <sstream>

namespace QNL {

namespace {

struct BloomVertex {
    float position[4];
    float texcoord[3][4];
};
static_assert(sizeof(BloomVertex) == 64, "the quads' vertex layout");

const D3D11_INPUT_ELEMENT_DESC bloomLayout[] = {
    {"POSITION", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"TEXCOORD", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 16, D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"TEXCOORD", 1, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 32, D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"TEXCOORD", 2, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 48, D3D11_INPUT_PER_VERTEX_DATA, 0}};

// The unit square's corners with the same three coordinate sets on every vertex.
RefPtr<DataBuffer> makeBloomQuad(const float (&texcoord)[3][4]) {
    BloomVertex vertices[4] = {};
    const float corners[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (int v = 0; v < 4; ++v) {
        vertices[v].position[0] = corners[v][0];
        vertices[v].position[1] = corners[v][1];
        std::copy(&texcoord[0][0], &texcoord[0][0] + 12, &vertices[v].texcoord[0][0]);
    }
    return Graphics::getInstance()->CreateStaticVertexBuffer(vertices, 4, sizeof(BloomVertex));
}

// A bind point of a name the shader reflects as a texture; -1 otherwise.
uint32_t bloomTextureSlot(Shader& shader, const char* name) {
    const D3D11_SHADER_INPUT_BIND_DESC& slot = shader.getResourceSlot(name);
    return slot.Type == D3D_SIT_TEXTURE ? slot.BindPoint : uint32_t(-1);
}

void bindBloomSource(const boost::shared_ptr<RenderDevice>& device, VertexShader& vs, PixelShader& ps,
              const RefPtr<Texture>& texture) {
    device->bindPSTexture(bloomTextureSlot(ps, "texSrc"), texture);
    const uint32_t vsSlot = bloomTextureSlot(vs, "texSrc");
    if (vsSlot != uint32_t(-1))
        device->BindVSTexture(vsSlot, texture);
}

} // namespace

PostEffectBloom::PostEffectBloom() = default;

PostEffectBloom::~PostEffectBloom() {
    blurQuad_.reset();
    combineQuad_.reset();
    combinePS_.reset();
    combineVS_.reset();
    blurPS_.reset();
    blurVSY_.reset();
    blurVSX_.reset();
    quadVS_.reset();
    downsamplePS_.reset();
    reduceBlurCSX_.reset();
    blurCSY_.reset();
    blurCSX_.reset();
    downsampleCS_.reset();
    for (int i = levelCount - 1; i >= 0; --i) {
        bloomBlur_[i].reset();
        bloomResult_[i].reset();
    }
}

std::string PostEffectBloom::defineText(const Params& p) {
    std::ostringstream text;
    const std::pair<const char*, float> defines[] = {{"BLOOM_LOW_THRESOLD", p.lowThreshold},
                                                     {"BLOOM_HIGH_THRESOLD", p.highThreshold},
                                                     {"BLOOM_WEIGHT_SMALL", p.weightSmall},
                                                     {"BLOOM_WEIGHT_MEDIUM", p.weightMedium},
                                                     {"BLOOM_WEIGHT_LARGE", p.weightLarge}};
    for (const auto& define : defines)
        text << "#define " << define.first << " " << define.second << "\n";
    return text.str();
}

void PostEffectBloom::createShaders() {
    ++shaderBuilds;
    if (!Graphics::hasInstance() || !Graphics::getInstance()->hasDevice())
        return;
    Graphics* graphics = Graphics::getInstance();
    const std::string defines = defineText(params);
    const std::string computeSource = defines + FS::readFile(L"shaders/bloom.cs").toString();
    downsampleCS_ = graphics->CreateComputeShader(computeSource, "bloomDownsampleSRGB", "cs_downsampleSRGB", "cs_5_0");
    blurCSX_ = graphics->CreateComputeShader(computeSource, "bloomBlurX", "cs_blur_x", "cs_5_0");
    blurCSY_ = graphics->CreateComputeShader(computeSource, "bloomBlurY", "cs_blur_y", "cs_5_0");
    reduceBlurCSX_ = graphics->CreateComputeShader(computeSource, "bloomReduceBlurX", "cs_reduce_blur_x", "cs_5_0");
    const std::string source = defines + FS::readFile(L"shaders/bloom.hlsl").toString();
    auto vertexShader = [&](const char* name, const char* entry, UINT elements) {
        RefPtr<VertexShader> shader = graphics->CreateVertexShader(source, name, entry, "vs_5_0");
        if (shader)
            shader->overrideLayout(bloomLayout, elements);
        return shader;
    };
    quadVS_ = vertexShader("bloom_vs", "vs_main", 2);
    downsamplePS_ = graphics->CreatePixelShader(source, "bloom_ps", "ps_downsample", "ps_5_0");
    blurVSX_ = vertexShader("bloom_blur_vs_x", "vs_blur_x", 4);
    blurVSY_ = vertexShader("bloom_blur_vs_y", "vs_blur_y", 4);
    blurPS_ = graphics->CreatePixelShader(source, "bloom_blur_ps", "ps_blur", "ps_5_0");
    combineVS_ = vertexShader("bloom_render_vs", "vs_main", 2);
    combinePS_ = graphics->CreatePixelShader(source, "bloom_render_ps", "ps_combine", "ps_5_0");
}

void PostEffectBloom::prepareShaders() {
    if (shadersReady_)
        return;
    createShaders();
    shadersReady_ = true;
}

void PostEffectBloom::createTextures(int32_t width, int32_t height) {
    width_ = std::max(1, width);
    height_ = std::max(1, height);
    int32_t w = std::max(1, width_ / 2), h = std::max(1, height_ / 2);
    Graphics* graphics = Graphics::getInstance();
    for (int i = 0; i < levelCount; ++i) {
        bloomBlur_[i] = graphics->CreateRenderTarget(uint32_t(w), uint32_t(h), DXGI_FORMAT_R16G16B16A16_FLOAT);
        if (bloomBlur_[i])
            bloomBlur_[i]->setDebugName("BloomBlur" + std::to_string(i));
        bloomResult_[i] = graphics->CreateRenderTarget(uint32_t(w), uint32_t(h), DXGI_FORMAT_R16G16B16A16_FLOAT);
        if (bloomResult_[i])
            bloomResult_[i]->setDebugName("BloomResult" + std::to_string(i));
        w = std::max(1, w / 2);
        h = std::max(1, h / 2);
    }
    // Without every level (the GPU out of memory) the effect is not prepared: none is kept,
    // so the combine adds nothing, until a source of another size tries again.
    const auto made = [](const RefPtr<Texture>& level) { return bool(level); };
    if (!std::all_of(bloomResult_.begin(), bloomResult_.end(), made) ||
        !std::all_of(bloomBlur_.begin(), bloomBlur_.end(), made)) {
        QLOG(3) << "Create Bloom textures [" << std::max(1, width_ / 2) << "x" << std::max(1, height_ / 2)
                << "] FAILED!";
        for (int i = 0; i < levelCount; ++i) {
            bloomResult_[i].reset();
            bloomBlur_[i].reset();
        }
    }
    const float u = 1.0f / float(width_), v = 1.0f / float(height_);
    const float full[3][4] = {{0.5f * u, 0.5f * v, 2.5f * u, 2.5f * v},
                              {0.5f * u, 0.5f * v, 2.5f * u, 2.5f * v},
                              {0.5f * u, 0.5f * v, 2.5f * u, 2.5f * v}};
    combineQuad_ = makeBloomQuad(full);
    const float g = 0.5f * (1.0f / float(w)), k = 0.5f * (1.0f / float(h));
    const float offsets[3][4] = {{-3 * g, -3 * k, 3 * g, 3 * k}, {-7 * g, -7 * k, 7 * g, 7 * k},
                                 {-11 * g, -11 * k, 11 * g, 11 * k}};
    blurQuad_ = makeBloomQuad(offsets);
}

void PostEffectBloom::releaseLevels() {
    for (int i = 0; i < levelCount; ++i) {
        bloomResult_[i].reset();
        bloomBlur_[i].reset();
    }
    blurQuad_.reset();
    combineQuad_.reset();
    if (Graphics::hasInstance())
        Graphics::getInstance()->FreeUnusedResources();
}

void PostEffectBloom::releaseTextures() {
    releaseLevels();
    // The next downsample makes the levels and the shaders again.
    width_ = 0;
    height_ = 0;
    shadersReady_ = false;
    downsamplePS_.reset();
    quadVS_.reset();
    blurVSY_.reset();
    blurVSX_.reset();
    blurPS_.reset();
    combineVS_.reset();
    combinePS_.reset();
}

bool PostEffectBloom::prepare(RefPtr<Texture> source) {
    D3D11_TEXTURE2D_DESC description{};
    source->getDesc(&description);
    if (int32_t(description.Width) != width_ || int32_t(description.Height) != height_) {
        releaseLevels();
        createTextures(int32_t(description.Width), int32_t(description.Height));
    }
    if (!shadersReady_) {
        createShaders();
        shadersReady_ = true;
    }
    return bloomResult_[0] && downsampleCS_ && quadVS_ && downsamplePS_ && blurVSX_ && blurVSY_ && blurPS_;
}

void PostEffectBloom::reduceFrame(const boost::shared_ptr<RenderDevice>& device, const RefPtr<Texture>& source) {
    D3D11_TEXTURE2D_DESC level0{};
    bloomResult_[0]->getDesc(&level0);
    const uint32_t srcSlot = downsampleCS_->getResourceSlot("texSrc").BindPoint;
    const uint32_t dstSlot = downsampleCS_->getResourceSlot("texDownsample").BindPoint;
    device->BindCSTexture(srcSlot, source);
    device->BindCSUAV(dstSlot, bloomResult_[0]);
    device->dispatch(downsampleCS_, (level0.Width + 15) / 16, (level0.Height + 15) / 16);
    device->UnbindCSUAV(dstSlot);
    device->unbindCSTexture(srcSlot);
}

namespace {

// A compute blur of source into target along one axis: one group per eight lines and run of
// blurRun pixels along them (BLUR_RUN of bloom.cs), the source bound at sourceName.
void dispatchBlur(const boost::shared_ptr<RenderDevice>& device, const RefPtr<ComputeShader>& cs,
                  const char* sourceName, const RefPtr<Texture>& source, const RefPtr<Texture>& target, bool vertical) {
    constexpr uint32_t blurRun = 32, lines = 8;
    D3D11_TEXTURE2D_DESC description{};
    target->getDesc(&description);
    const uint32_t along = vertical ? description.Height : description.Width;
    const uint32_t across = vertical ? description.Width : description.Height;
    const uint32_t runs = (along + blurRun - 1) / blurRun, groups = (across + lines - 1) / lines;
    const uint32_t srcSlot = cs->getResourceSlot(sourceName).BindPoint;
    const uint32_t dstSlot = cs->getResourceSlot("texBlurDst").BindPoint;
    device->unbindRenderTargets();
    device->BindCSTexture(srcSlot, source);
    device->BindCSUAV(dstSlot, target);
    device->dispatch(cs, vertical ? groups : runs, vertical ? runs : groups);
    device->UnbindCSUAV(dstSlot);
    device->unbindCSTexture(srcSlot);
}

} // namespace

bool PostEffectBloom::reduceBlurFrame(const boost::shared_ptr<RenderDevice>& device, const RefPtr<Texture>& source) {
    if (!reduceBlurCSX_ || !blurByCompute)
        return false;
    dispatchBlur(device, reduceBlurCSX_, "texSrc", source, bloomBlur_[0], false);
    return true;
}

void PostEffectBloom::blurLevel(const boost::shared_ptr<RenderDevice>& device, int level, bool vertical) {
    const RefPtr<Texture>& source = vertical ? bloomBlur_[level] : bloomResult_[level];
    const RefPtr<Texture>& target = vertical ? bloomResult_[level] : bloomBlur_[level];
    const RefPtr<ComputeShader>& cs = vertical ? blurCSY_ : blurCSX_;
    if (cs && blurByCompute) {
        dispatchBlur(device, cs, "texBlurSrc", source, target, vertical);
        return;
    }
    const RefPtr<VertexShader>& vs = vertical ? blurVSY_ : blurVSX_;
    device->bindVertexBuffer(0, blurQuad_);
    device->setPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
    device->setRenderTarget(target);
    device->setVertexShader(vs);
    device->setPixelShader(blurPS_);
    bindBloomSource(device, *vs, *blurPS_, source);
    device->draw(4);
    bindBloomSource(device, *vs, *blurPS_, RefPtr<Texture>());
}

void PostEffectBloom::reduceLevel(const boost::shared_ptr<RenderDevice>& device, int level) {
    device->bindVertexBuffer(0, blurQuad_);
    device->setPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
    device->setRenderTarget(bloomResult_[level + 1]);
    device->setVertexShader(quadVS_);
    device->setPixelShader(downsamplePS_);
    device->bindPSTexture(bloomTextureSlot(*downsamplePS_, "texSrc"), bloomResult_[level]);
    device->draw(4);
    device->bindPSTexture(bloomTextureSlot(*downsamplePS_, "texSrc"), RefPtr<Texture>());
}

void PostEffectBloom::downsample(const boost::shared_ptr<RenderDevice>& device, RefPtr<Texture> source) {
    if (!prepare(source))
        return;
    // Level 0 reduced inside its row blur, or stored first.
    const bool reducedInBlur = reduceBlurFrame(device, source);
    if (!reducedInBlur)
        reduceFrame(device, source);
    for (int i = 0; i < levelCount; ++i) {
        if (i > 0 || !reducedInBlur)
            blurLevel(device, i, false);
        blurLevel(device, i, true);
        if (i < levelCount - 1)
            reduceLevel(device, i);
    }
    device->unbindRenderTargets();
    device->setPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
}

bool PostEffectBloom::combine(const boost::shared_ptr<RenderDevice>& device, const RefPtr<Texture>& source) {
    if (!combineVS_ || !combinePS_ || !combineQuad_)
        return false;
    device->setVertexShader(combineVS_);
    device->setPixelShader(combinePS_);
    device->bindPSTexture(bloomTextureSlot(*combinePS_, "texSrc"), source);
    const char* names[levelCount] = {"texBloom0", "texBloom1", "texBloom2", "texBloom3"};
    for (int i = 0; i < levelCount; ++i)
        device->bindPSTexture(bloomTextureSlot(*combinePS_, names[i]), bloomResult_[i]);
    device->bindVertexBuffer(0, combineQuad_);
    device->setPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
    device->draw(4);
    return true;
}

} // namespace QNL
