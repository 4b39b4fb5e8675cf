// The game clock. (The least that the shell and the building charts need: the game time, the
// frame time and the previous-step time of the frame-time step.)
#pragma once

#include <engine/core/TheSingleton.h>

#include <cstdint>

namespace QNL {

class GameTime : public TheSingleton<GameTime> {
public:
    // Game time in milliseconds; a day is 600,000 ms.
    uint64_t currentTime = 0;
    // Milliseconds since the previous frame step (0 after a stall of a second or more).
    uint64_t frameTime = 0;
    // Millisecond timer reading of the previous frame step; restarting makes the next step 0.
    uint32_t lastFrameTime = 0;
    // Game milliseconds that this frame's step advanced the world.
    uint64_t gameStep = 0;

    uint64_t getFrameTime() const { return frameTime; }

    // Speed stage 0 (paused) to 4; its multipliers are 0, 1, 2, 5 and 10.
    int32_t speedStage = 1;
    uint32_t getSpeedMultiplier() const;
    // Stand-in for the weather: the temperature the clock reports.
    float temperature = 20.0f;
    float getTemperature() const { return temperature; }
    // Sets the previous-step time to the system millisecond timer.
    void restartFrameTimer();
};

} // namespace QNL
