// The per-frame world-update graph: its closing barrier "GameFrameUpdateEnd", which the
// frame driver's event job waits for.
#pragma once

#include <engine/jobs/AsyncJob.h>

#include <memory>

namespace QNL {

// Builds this frame's graph for the game step and replaces the held barrier.
void startGameFrameUpdate(unsigned gameStep);
// The barrier of the latest frame; empty before the first in-game frame.
std::shared_ptr<AsyncJob> getFrameUpdateEndJob();

} // namespace QNL
