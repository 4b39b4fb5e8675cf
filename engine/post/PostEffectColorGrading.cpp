#include "engine/post/PostEffectColorGrading.h"

#include <atomic>

namespace QNL {

namespace {
std::atomic<int> liveEffects{0};
}

PostEffectColorGrading::PostEffectColorGrading() {
    ++liveEffects;
}

PostEffectColorGrading::~PostEffectColorGrading() {
    --liveEffects;
}

int PostEffectColorGrading::liveCount() {
    return liveEffects.load();
}

} // namespace QNL
