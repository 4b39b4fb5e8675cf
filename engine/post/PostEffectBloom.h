// The bloom post effect: the frame is reduced to half resolution (keeping what lies above
// the low threshold), four levels of halving resolution are each blurred horizontally and
// vertically (each level reduced from the blurred level above), and a final draw adds the
// weighted levels to the frame. The blurs are compute passes with the bytes of the blur
// draws, level 0's row blur reducing the frame as it goes; without their shaders the compute
// reduction and the draws run. The five parameters come from "cfg/bloom*.cfg"
// (game/app/BloomConfig) and reach the shaders as defines, so a change of them compiles the
// shaders again (createShaders).
//
// Thread: main thread only (the frame under the render lock, start-up, the options window);
// prepareShaders also on a level thread while no frame draws.
#pragma once

#include "engine/core/RefPtr.h"
#include "engine/post/PostEffect.h"

#include <boost/shared_ptr.hpp>

#include <array>
#include <cstdint>
#include <string>

namespace QNL {

class ComputeShader;
class DataBuffer;
class PixelShader;
class RenderDevice;
class Texture;
class VertexShader;

class PostEffectBloom : public PostEffect {
public:
    struct Params {
        float lowThreshold = 0.0f;
        float highThreshold = 1.0f;
        float weightSmall = 1.0f;
        float weightMedium = 1.0f;
        float weightLarge = 1.0f;
    };
    static constexpr int levelCount = 4;

    PostEffectBloom();
    ~PostEffectBloom() override;

    // The five define lines of the parameters, in the order low, high, small, medium, large.
    static std::string defineText(const Params& params);

    // Compiles the eleven shaders with the current parameters (when a device exists).
    void createShaders();
    // Compiles them unless the first downsample would; also on a thread that owns the world
    // while no frame draws (a level thread's hand-back).
    void prepareShaders();
    // Makes what is missing for the source's size, then the four blurred levels; leaves no
    // render target bound.
    void downsample(const boost::shared_ptr<RenderDevice>& device, RefPtr<Texture> source);
    // The steps of downsample one by one. prepare makes what is missing for the source's size
    // and says whether the levels and the shaders are there; the others expect it to have said
    // so. Levels that cannot all be made are logged once and none is kept. The draws
    // leave their target bound and the quad's strip set.
    bool prepare(RefPtr<Texture> source);
    void reduceFrame(const boost::shared_ptr<RenderDevice>& device, const RefPtr<Texture>& source);
    void blurLevel(const boost::shared_ptr<RenderDevice>& device, int level, bool vertical);
    // reduceFrame and level 0's row blur in one compute pass; false when its shader is missing.
    bool reduceBlurFrame(const boost::shared_ptr<RenderDevice>& device, const RefPtr<Texture>& source);
    // Level into level + 1.
    void reduceLevel(const boost::shared_ptr<RenderDevice>& device, int level);
    // Draws the source plus the weighted levels into the bound render target; false, drawing
    // nothing, without its shaders or its quad.
    bool combine(const boost::shared_ptr<RenderDevice>& device, const RefPtr<Texture>& source);
    void createTextures(int32_t width, int32_t height);
    void releaseLevels();
    void releaseTextures() override;

    const RefPtr<Texture>& level(int i) const { return bloomResult_[i]; }
    const RefPtr<DataBuffer>& blurQuad() const { return blurQuad_; }
    const RefPtr<DataBuffer>& combineQuad() const { return combineQuad_; }

    Params params;
    int shaderBuilds = 0;
    // The blurs run as compute passes when their shaders exist; off, as the draws.
    bool blurByCompute = true;

private:
    int32_t width_ = 0;
    int32_t height_ = 0;
    bool shadersReady_ = false;
    std::array<RefPtr<Texture>, levelCount> bloomResult_;
    std::array<RefPtr<Texture>, levelCount> bloomBlur_;
    RefPtr<ComputeShader> downsampleCS_;
    // The blurs as compute passes along rows and columns (the draws' pixels, fetched once).
    RefPtr<ComputeShader> blurCSX_;
    RefPtr<ComputeShader> blurCSY_;
    // Level 0's row blur reducing the frame itself (reduceFrame's texels, not stored).
    RefPtr<ComputeShader> reduceBlurCSX_;
    RefPtr<PixelShader> downsamplePS_;
    RefPtr<VertexShader> quadVS_;
    RefPtr<VertexShader> blurVSX_;
    RefPtr<VertexShader> blurVSY_;
    RefPtr<PixelShader> blurPS_;
    RefPtr<VertexShader> combineVS_;
    RefPtr<PixelShader> combinePS_;
    RefPtr<DataBuffer> combineQuad_;
    RefPtr<DataBuffer> blurQuad_;
};

} // namespace QNL
