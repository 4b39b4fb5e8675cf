#include "game/map/LaborerBuildTask.h"

#include "game/world/DebugInfo.h"

#include <engine/core/Guarded.h>

namespace QNL {

void LaborerBuildTask::start() {
    guardedStep(QNL_HERE, "LaborerBuildTask.start", [this] {
        markStarted(PATH_TASK_LABORER_BUILD);
        reset();
    });
}

void LaborerBuildTask::perform() {
    guardedStep(QNL_HERE, "LaborerBuildTask.perform", [this] {
        GameMapTask::perform();
        reset();
    });
}

} // namespace QNL
