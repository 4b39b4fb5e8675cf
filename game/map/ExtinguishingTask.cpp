#include "game/map/ExtinguishingTask.h"

#include "game/world/DebugInfo.h"

#include <engine/core/Guarded.h>

namespace QNL {

void ExtinguishingTask::start() {
    guardedStep(QNL_HERE, "ExtinguishingTask.start", [this] {
        markStarted(PATH_TASK_EXTINGUISHING);
        reset();
    });
}

void ExtinguishingTask::perform() {
    guardedStep(QNL_HERE, "ExtinguishingTask.perform", [this] {
        GameMapTask::perform();
        reset();
    });
}

} // namespace QNL
