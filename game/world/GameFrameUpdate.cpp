#include "game/world/GameFrameUpdate.h"

#include <engine/jobs/AsycJobJustWaitTasks.h>

namespace QNL {

namespace {
std::shared_ptr<AsyncJob> frameUpdateEndJob;
} // namespace

void startGameFrameUpdate(unsigned /*gameStep*/) {
    // No world jobs yet: the barrier has nothing to wait for and is done at once.
    auto end = std::make_shared<AsycJobJustWaitTasks>("GameFrameUpdateEnd");
    end->execute();
    frameUpdateEndJob = end;
}

std::shared_ptr<AsyncJob> getFrameUpdateEndJob() {
    return frameUpdateEndJob;
}

} // namespace QNL
