#include "game/map/TransportResourceTask.h"

#include "game/world/DebugInfo.h"

#include <engine/core/Guarded.h>

namespace QNL {

void TransportResourceTask::start() {
    guardedStep(QNL_HERE, "TransportResourceTask.start", [this] {
        markStarted(PATH_TASK_TRANSPORT_RESOURCE);
        reset();
    });
}

void TransportResourceTask::perform() {
    guardedStep(QNL_HERE, "TransportResourceTask.perform", [this] {
        GameMapTask::perform();
        reset();
    });
}

} // namespace QNL
