#include "game/map/FindBuilderTask.h"

#include "game/world/DebugInfo.h"

#include <engine/core/Guarded.h>

namespace QNL {

void FindBuilderTask::start() {
    guardedStep(QNL_HERE, "FindBuilderTask.start", [this] {
        markStarted(PATH_TASK_FIND_BUILDER);
        reset();
    });
}

void FindBuilderTask::perform() {
    guardedStep(QNL_HERE, "FindBuilderTask.perform", [this] {
        GameMapTask::perform();
        reset();
    });
}

} // namespace QNL
