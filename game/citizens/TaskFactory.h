// The task factory: rebuilds a task from its save node by its saved "name". (Stand-in: the
// primitive tasks that living objects and animals queue.)
#pragma once

#include "game/citizens/AiTask.h"

#include <pugixml.hpp>

#include <memory>

namespace QNL {

// Null, with "ERROR! cant load task" logged, for a node without a known task name or when
// the task pool has no cell. Saves of version 7 and lower keep the name in "task_name".
std::shared_ptr<AiTask> loadAiTask(pugi::xml_node node, LiveObject* owner, int version);

} // namespace QNL
