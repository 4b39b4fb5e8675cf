// The bloom post effect. Stand-in: it keeps its five parameters and counts the shader
// builds that a change of them asks for.
#pragma once

#include "engine/post/PostEffect.h"

namespace QNL {

class PostEffectBloom : public PostEffect {
public:
    struct Params {
        float lowThreshold = 0.0f;
        float highThreshold = 1.0f;
        float weightSmall = 1.0f;
        float weightMedium = 1.0f;
        float weightLarge = 1.0f;
    };

    // Compiles the bloom shaders with the parameters as defines.
    void rebuildShaders();
    void releaseTextures() override {}

    Params params;
    int shaderBuilds = 0;
};

} // namespace QNL
