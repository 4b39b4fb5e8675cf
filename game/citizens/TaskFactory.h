// The task factory: rebuilds one task of a living object's saved queue from its node. The
// node's type name picks the class; the class's constructor gets its arguments from the
// node's keys (so reservations made by constructors are made again), then the task's load
// reads the rest. Runs on the level-loading thread.
#pragma once

#include "game/citizens/AiTask.h"

#include <pugixml.hpp>

#include <memory>

namespace QNL {

// The rebuilt task, or null with "ERROR! cant load task " + name logged when the name is
// unknown or missing, the node is too damaged to build the task, or the task pool has no
// cell. Saves of version 7 and lower keep the name in "task_name" and an animation in
// "animation_name".
std::shared_ptr<AiTask> loadAiTask(pugi::xml_node node, LiveObject* owner, int version);

} // namespace QNL
