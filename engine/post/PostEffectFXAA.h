// The FXAA post effect: one full-screen pass of fast approximate anti-aliasing from
// "shaders/FXAA.hlsl", compiled with the quality preset (0 to 5) in front of its text.
// The "FXAAType" setting gives the level the post-effect sequence passes; at level 0
// ("Off") the sequence skips the step and the image stays as it is.
//
// Thread: main thread only (the frame under the render lock).
#pragma once

#include "engine/core/RefPtr.h"
#include "engine/post/PostEffect.h"

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <string>

namespace QNL {

class BlendState;
class DataBuffer;
class PixelShader;
class RenderDevice;
class SamplerState;
class Texture;
class VertexShader;

class PostEffectFXAA : public PostEffect {
public:
    PostEffectFXAA();
    ~PostEffectFXAA() override;

    // The level of an "FXAAType" value: "Off" 0, "Low" 1, "medium_param" 3, "High" 5; any
    // other value keeps previous.
    static int32_t levelFor(const std::string& type, int32_t previous);
    // The first define line of the shaders for a preset ("0" outside 0..5).
    static std::string presetDefine(int32_t preset);

    // Draws the anti-aliased source into destination (same size; another size stops the
    // program). Leaves no render target bound and the triangle-strip topology set.
    void apply(const boost::shared_ptr<RenderDevice>& device, const RefPtr<Texture>& source,
               RefPtr<Texture> destination, int32_t preset);
    void createStates();
    void createShaders();
    void releaseTextures() override;

    int32_t preset() const { return preset_; }
    const RefPtr<DataBuffer>& constantBuffer() const { return constantBuffer_; }

    // Effects of this class alive in the process.
    static int liveCount();

private:
    int32_t preset_ = -1;
    bool shadersBuilt_ = false;
    RefPtr<PixelShader> pixelShader_;
    RefPtr<VertexShader> vertexShader_;
    RefPtr<DataBuffer> constantBuffer_;
    RefPtr<SamplerState> samplerState_;
    RefPtr<BlendState> blendState_;
};

} // namespace QNL
