// The HDR post effect. (The least that the shell needs: the effect with its constant buffer
// "Tonemap Gamma Constants", its merged-histogram buffer and its two exposure buffers, made
// when a device exists; the shaders and the passes come with the post-processing chain.)
#pragma once

#include "engine/render/DataBufferPool.h"
#include "engine/post/PostEffect.h"
#include "engine/core/RefPtr.h"

namespace QNL {

class PostEffectHDR : public PostEffect {
public:
    PostEffectHDR();
    ~PostEffectHDR() override;

    const RefPtr<DataBuffer>& tonemapConstants() const { return tonemapConstants_; }
    const RefPtr<DataBuffer>& mergedHistogram() const { return mergedHistogram_; }
    const RefPtr<DataBuffer>& exposure(int index) const { return exposure_[index]; }

    // Effects of this class alive in the process.
    static int liveCount();

private:
    RefPtr<DataBuffer> tonemapConstants_;
    RefPtr<DataBuffer> mergedHistogram_;
    RefPtr<DataBuffer> exposure_[2];
};

} // namespace QNL
