#include "game/map/FindProfessionBldTask.h"

#include "game/world/DebugInfo.h"

#include <engine/core/Guarded.h>

namespace QNL {

void FindProfessionBldTask::start() {
    guardedStep(QNL_HERE, "FindProfessionBldTask.start", [this] {
        markStarted(PATH_TASK_FIND_PROFESSION_BLD);
        reset();
    });
}

void FindProfessionBldTask::perform() {
    guardedStep(QNL_HERE, "FindProfessionBldTask.perform", [this] {
        GameMapTask::perform();
        reset();
    });
}

} // namespace QNL
