// The processor-load and frames-per-second counters of the main loop. (The least that the
// shell needs.)
#pragma once

#include <cstdint>

namespace QNL {

// Opens the processor-time counter; on failure logs and leaves the load unmeasured.
void initCPUCounter();
// At most once per 1000 ms (tick count) samples the load, once the counter is open.
void updateCPUCounter();
// Frame count and rate to 0; the first one-second window starts now.
void initFrameCounter();
// Counts a frame; every 1000 ms of the multimedia clock the count becomes the rate.
void updateFrameCounter();

// The last sampled load in whole percent.
int32_t getCPULoad();
// Frames of the last full second.
int32_t getFPS();

} // namespace QNL
