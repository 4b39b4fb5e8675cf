// The frame-rate and processor-load counters of the main loop. The shell resets both once
// the main window exists and updates both once per pass of its loop, on the main thread.
#pragma once

#include <cstdint>

namespace QNL {

// Frames counted in the last whole second (0 until the first second has passed).
extern uint32_t framesLastSecond;
// The processor load of the last sample in whole percent (0 until the first sample, and
// for good when the counter could not be opened).
extern int32_t cpuLoad;

// Both frame counts 0; the current second starts now (multimedia clock).
void initFPSCounter();
// Counts a frame; the call that sees 1000 ms or more since the second began publishes the
// count, this frame included, and starts the next second.
void updateFPSCounter();

// Opens the PDH query with the "\Processor(_Total)\% processor time" counter. A refused
// step logs its line and leaves the counter disabled for the life of the process.
void initCPUCounter();
// Takes a sample when more than 1000 ms (tick count) passed since the last one.
void updateCPUCounter();

int32_t getCPULoad();
uint32_t getFPS();

} // namespace QNL
