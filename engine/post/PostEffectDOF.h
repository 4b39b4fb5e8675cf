// The depth-of-field post effect: six compute dispatches of "shaders/cs_dof.hlsl" split the
// frame by depth into a near and a far layer at half resolution, blur each twice through a
// third half-resolution texture, and compose the full-resolution result from the sharp
// frame, the depth and the blurred layers. The "DofType" setting gives the level the
// post-effect sequence uses: 0 ("Off") skips the effect, 1 blurs the far layer only, 2 both.
//
// Thread: main thread only (the frame under the render lock).
#pragma once

#include "engine/core/RefPtr.h"
#include "engine/post/PostEffect.h"

#include <plat/d3d11.h>

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <string>

namespace QNL {

class ComputeShader;
class DataBuffer;
class RenderDevice;
class Texture;

class PostEffectDOF : public PostEffect {
public:
    // "DOFConstants".
    struct Constants {
        uint32_t width, height, groupsX, groupsY;
        float focusDistance;
        uint32_t padding[3];
    };
    static_assert(sizeof(Constants) == 32, "two registers");

    PostEffectDOF();
    ~PostEffectDOF() override;

    // The level of a "DofType" value: "Off" 0, "far_param" 1, "near_far_param" 2; any other
    // value keeps previous.
    static int32_t levelFor(const std::string& type, int32_t previous);

    void createShaders();
    // colour and depth of one size; destination of that size with unordered access.
    void apply(const boost::shared_ptr<RenderDevice>& device, const RefPtr<Texture>& colour,
               const RefPtr<Texture>& depth, float focusDistance, const RefPtr<Texture>& destination);
    // Nothing: the textures, shaders and constants live until the destructor.
    void releaseTextures() override {}

    bool nearBlur = true;
    const RefPtr<Texture>& nearTexture() const { return nearTexture_; }

    // Effects of this class alive in the process.
    static int liveCount();

private:
    void makeTextures(uint32_t width, uint32_t height, DXGI_FORMAT format);

    RefPtr<Texture> nearTexture_;
    RefPtr<Texture> farTexture_;
    RefPtr<Texture> blurTexture_;
    RefPtr<DataBuffer> constantBuffer_;
    RefPtr<ComputeShader> extractCS_;
    RefPtr<ComputeShader> blurCS_;
    RefPtr<ComputeShader> composeCS_;
    RefPtr<ComputeShader> composeNoNearCS_;
};

} // namespace QNL
