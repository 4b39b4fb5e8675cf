#include "game/map/RepairTask.h"

#include "game/world/DebugInfo.h"

#include <engine/core/Guarded.h>

namespace QNL {

void RepairTask::start() {
    guardedStep(QNL_HERE, "RepairTask.start", [this] {
        markStarted(PATH_TASK_REPAIR);
        reset();
    });
}

void RepairTask::perform() {
    guardedStep(QNL_HERE, "RepairTask.perform", [this] {
        GameMapTask::perform();
        reset();
    });
}

} // namespace QNL
