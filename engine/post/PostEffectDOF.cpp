#include "engine/post/PostEffectDOF.h"

#include <atomic>

namespace QNL {

namespace {
std::atomic<int> liveDofs{0};
}

PostEffectDOF::PostEffectDOF() {
    ++liveDofs;
}

PostEffectDOF::~PostEffectDOF() {
    --liveDofs;
}

int PostEffectDOF::liveCount() {
    return liveDofs.load();
}

} // namespace QNL
