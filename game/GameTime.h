// The game clock. (The least that the building charts need: the current game time.)
#pragma once

#include <cstdint>

namespace QNL {

class GameTime {
public:
    static GameTime* getInstance();
    // Game time in milliseconds; a day is 600,000 ms.
    uint64_t currentTime = 0;
    // Millisecond clock reading of the last frame; restarting makes the next frame step 0.
    uint32_t lastFrameTime = 0;
    void restartFrameTimer();
};

} // namespace QNL
