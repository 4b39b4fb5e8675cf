#include "game/world/DebugInfo.h"

#include <engine/core/Log.h>

#include <string>

namespace QNL {

PathTaskInfo pathsTaskRecords[PATH_TASK_COUNT];

void DebugInfo::resetPathTaskInfo() {
    for (PathTaskInfo& record : pathsTaskRecords)
        record = PathTaskInfo();
}

void DebugInfo::printGeneralInfo() {
    std::string text = "\nGENERAL INFO:";
    for (int i = 0; i < PATH_TASK_COUNT; ++i) {
        text += "\n\tpaths task " + std::to_string(i) +
                ": start status: " + (pathsTaskRecords[i].started ? "1" : "0") +
                " path count: " + std::to_string(pathsTaskRecords[i].pathCount.load());
    }
    QLOG(0) << text;
}

} // namespace QNL
