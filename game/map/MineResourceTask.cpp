#include "game/map/MineResourceTask.h"

#include "game/world/DebugInfo.h"

#include <engine/core/Guarded.h>

namespace QNL {

void MineResourceTask::start() {
    guardedStep(QNL_HERE, "MineResourceTask.start", [this] {
        markStarted(PATH_TASK_MINE_RESOURCE);
        reset();
    });
}

void MineResourceTask::perform() {
    guardedStep(QNL_HERE, "MineResourceTask.perform", [this] {
        GameMapTask::perform();
        reset();
    });
}

} // namespace QNL
