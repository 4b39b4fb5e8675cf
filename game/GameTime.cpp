#include "GameTime.h"

#include <chrono>

namespace QNL {

GameTime* GameTime::getInstance() {
    static GameTime* time = new GameTime();
    return time;
}

void GameTime::restartFrameTimer() {
    using namespace std::chrono;
    lastFrameTime = static_cast<uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

} // namespace QNL
