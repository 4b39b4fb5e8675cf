// The frame's render details: the one-time setup at the first in-game frame, the twelve GPU
// profiler stages, the present, and two numeric helpers of the frame.
#pragma once

#include <plat/d3dx.h>
#include <plat/win.h>

#include <cstdint>

namespace QNL {

class ProfilerStatistics;

extern ProfilerStatistics* profilerFrame;
extern ProfilerStatistics* profilerOccludeShadows;
extern ProfilerStatistics* profilerNearShadows;
extern ProfilerStatistics* profilerMiddleShadows;
extern ProfilerStatistics* profilerFarShadows;
extern ProfilerStatistics* profilerFarawayShadows;
extern ProfilerStatistics* profilerScene;
extern ProfilerStatistics* profilerSpare;
extern ProfilerStatistics* profilerSSAO;
extern ProfilerStatistics* profilerWater;
extern ProfilerStatistics* profilerBloom;
extern ProfilerStatistics* profilerFog;

// Once per process: render targets, renderer resources, the HDR effect, the bloom setting and
// the twelve profiler stages.
void initRenderDetails();
// Starts a new frame for eleven stages (the faraway-shadows stage keeps its own).
void resetProfilerCounters();
// Deletes the twelve stages, emptying each pointer.
void deleteProfilerStages();
// Presents the render view; stops when there is none.
void presentFrame(UINT syncInterval);
// The camera-shake wave: each component swings smoothly between 0 and 1.
D3DXVECTOR3 computeCameraShake(uint32_t elapsedMs, const D3DXVECTOR3& phase);
float msToSeconds(uint64_t ms);

} // namespace QNL
