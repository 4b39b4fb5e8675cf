// The per-frame world-update graph. Once per in-game frame the frame driver builds it: the
// wild animals appear ("AnimalsCreate", at once on the calling thread), plants, small
// growing resources and trees grow ("PlantCreate", "GrowResUpdate", "TreeCreate"), the two
// resource grids take in and drop sources ("SmallResUpdate", "BigResUpdate"), the map's
// wild-animal jobs run after both grid jobs, and the barrier "GameFrameUpdateEnd" closes
// the frame after all of them; the frame driver's event job waits for it. While the jobs
// after AnimalsCreate run, the map holds the placements (`GameMap::holdPlacements`): a
// building or road that a script places meanwhile joins its list when the barrier has run.
// A small settlement (`GameMap::isSmallSettlement`) whose wild animals are a batch for the
// posting thread (`GameMap::wildAnimalsRunOnPoster`) gives the graph too little work for a
// hand-over: then the calling thread runs its jobs, each after those it waits for, and the
// barrier is done on return.
//
// Threads: startGameFrameUpdate and getFrameUpdateEndJob on the main thread only; the job
// bodies on the task manager's workers, or all on the main thread (AnimalsCreate always).
#pragma once

#include <engine/jobs/AsyncJob.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace QNL {

// The holder of the latest frame's barrier: null until the first in-game frame, replaced
// by every frame (which lets go of the previous one).
class GameFrameUpdate {
public:
    std::shared_ptr<AsyncJob> endJob;
};

// Builds and posts the frame's graph. step: the frame's game step (0 while paused);
// frameTime: the real frame time, for the wild-animal jobs only.
void startGameFrameUpdate(uint32_t step, uint32_t frameTime);
// A copy of the latest frame's barrier; null before the first in-game frame.
std::shared_ptr<AsyncJob> getFrameUpdateEndJob();

// The bodies of the graph's jobs; each takes the frame's game step.
void jobAnimalsCreate(uint32_t step);
void jobPlantCreate(uint32_t step);
void jobGrowResUpdate(uint32_t step);
void jobTreeCreate(uint32_t step);
void jobGameFrameUpdateEnd(uint32_t step);

// Whether every graph goes to the workers whatever the settlement's size (false by default:
// a small one runs on the calling thread). Set it only while no graph runs.
void setFrameGraphAlwaysOnWorkers(bool always);

// Called with a job's name as its body starts (done false) and ends (done true), on the
// thread that runs it (a trace for checking the graph's order); empty by default. Set it
// only while no graph runs.
void setFrameUpdateTrace(std::function<void(const char* job, bool done)> trace);

} // namespace QNL
