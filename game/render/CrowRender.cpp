#include "game/render/CrowRender.h"

#include <atomic>

namespace QNL {

namespace {

std::atomic<int> liveCrowRenders{0};

} // namespace

CrowRender::CrowRender() {
    ++liveCrowRenders;
}

CrowRender::~CrowRender() {
    --liveCrowRenders;
}

int CrowRender::liveCount() {
    return liveCrowRenders.load();
}

} // namespace QNL
