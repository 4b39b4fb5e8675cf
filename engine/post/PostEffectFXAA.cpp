#include "engine/post/PostEffectFXAA.h"

#include <atomic>

namespace QNL {

namespace {
std::atomic<int> liveEffects{0};
}

PostEffectFXAA::PostEffectFXAA() {
    ++liveEffects;
}

PostEffectFXAA::~PostEffectFXAA() {
    --liveEffects;
}

int PostEffectFXAA::liveCount() {
    return liveEffects.load();
}

} // namespace QNL
