#include "game/frame/FramePresent.h"

#include "game/app/RenderDetails.h"

namespace QNL {

namespace {

std::chrono::steady_clock::time_point presented;

} // namespace

void presentFrameStamped(UINT syncInterval) {
    presentFrame(syncInterval);
    presented = std::chrono::steady_clock::now();
}

std::chrono::steady_clock::time_point lastFramePresentTime() { return presented; }

} // namespace QNL
