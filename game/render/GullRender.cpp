#include "game/render/GullRender.h"

#include <atomic>

namespace QNL {

namespace {

std::atomic<int> liveGullRenders{0};

} // namespace

GullRender::GullRender() {
    ++liveGullRenders;
}

GullRender::~GullRender() {
    --liveGullRenders;
}

int GullRender::liveCount() {
    return liveGullRenders.load();
}

} // namespace QNL
