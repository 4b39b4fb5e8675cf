#include "engine/post/PostEffectFXAA.h"

#include <atomic>

namespace QNL {

namespace {
std::atomic<int> liveFxaas{0};
}

PostEffectFXAA::PostEffectFXAA() {
    ++liveFxaas;
}

PostEffectFXAA::~PostEffectFXAA() {
    --liveFxaas;
}

int PostEffectFXAA::liveCount() {
    return liveFxaas.load();
}

} // namespace QNL
