#include "game/world/GameTime.h"

#include <plat/win.h>

#include <algorithm>

namespace QNL {

uint32_t GameTime::getSpeedMultiplier() const {
    static const uint32_t multipliers[] = {0, 1, 2, 5, 10};
    return speedStage >= 0 && speedStage <= 4 ? multipliers[speedStage] : 1;
}

void GameTime::advanceGameTime(uint64_t frameMs) {
    gameStep = paused ? 0 : frameMs * getSpeedMultiplier();
    currentTime += gameStep;
}

void GameTime::restartFrameTimer() {
    lastFrameTime = timeGetTime();
}

void GameTime::setSpeedStage(int32_t stage) {
    speedStage = std::min(std::max(stage, 0), 4);
}

} // namespace QNL
