// The game clock. (The least that the shell, the building charts and the hot keys need: the
// game time, the frame time, the previous-step time of the frame-time step, the speed stage
// and the pause.)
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

    // Speed stages 0 to 4 run the clock at 0, 1, 2, 5 and 10 times the frame time.
    int32_t speedStage = 1;
    bool paused = false;

    uint64_t getFrameTime() const { return frameTime; }
    // Stores the stage, kept within 0..4.
    void setSpeedStage(int32_t stage);
    bool isPaused() const { return paused; }
    void setPause(bool pause) { paused = pause; }
    // Its multipliers are 0, 1, 2, 5 and 10.
    uint32_t getSpeedMultiplier() const;
    // Stand-in for the weather: the temperature the clock reports.
    float temperature = 20.0f;
    float getTemperature() const { return temperature; }
    // The frame's game step: frameMs times the speed multiplier, 0 while paused; the game
    // time advances by it.
    void advanceGameTime(uint64_t frameMs);
    uint64_t getFrameStep() const { return gameStep; }
    // Sets the previous-step time to the system millisecond timer.
    void restartFrameTimer();
};

} // namespace QNL
