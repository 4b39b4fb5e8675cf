#include "game/world/GameTime.h"

#include <plat/win.h>

#include <algorithm>

namespace QNL {

void GameTime::restartFrameTimer() {
    lastFrameTime = timeGetTime();
}

void GameTime::setSpeedStage(int32_t stage) {
    speedStage = std::min(std::max(stage, 0), 4);
}

} // namespace QNL
