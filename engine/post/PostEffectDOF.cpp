#include "engine/post/PostEffectDOF.h"

#include <atomic>

namespace QNL {

namespace {
std::atomic<int> liveEffects{0};
}

PostEffectDOF::PostEffectDOF() {
    ++liveEffects;
}

PostEffectDOF::~PostEffectDOF() {
    --liveEffects;
}

int PostEffectDOF::liveCount() {
    return liveEffects.load();
}

} // namespace QNL
