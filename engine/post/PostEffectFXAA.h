// The FXAA post effect. (The least that the shell needs: an effect that the shutdown can
// delete through PostEffect; its passes come with the post-processing chain.)
#pragma once

#include "engine/post/PostEffect.h"

namespace QNL {

class PostEffectFXAA : public PostEffect {
public:
    PostEffectFXAA();
    ~PostEffectFXAA() override;
    void releaseTextures() override {}

    // Effects of this class alive in the process.
    static int liveCount();
};

} // namespace QNL
