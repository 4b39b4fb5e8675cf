#include "engine/post/PostEffectColorGrading.h"

#include <atomic>

namespace QNL {

namespace {
std::atomic<int> liveColorGradings{0};
}

PostEffectColorGrading::PostEffectColorGrading() {
    ++liveColorGradings;
}

PostEffectColorGrading::~PostEffectColorGrading() {
    --liveColorGradings;
}

int PostEffectColorGrading::liveCount() {
    return liveColorGradings.load();
}

} // namespace QNL
