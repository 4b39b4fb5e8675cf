// The id that a loaded task keeps for another object, once the end of the load renumbered the
// objects that shared an id.
#pragma once

#include "game/world/BaseObject.h"

namespace QNL {

class AiTask;

// The kinds of object a task's kept id names; a storage is a building or a resource pile.
enum class TaskTargetKind { LiveObject, Animal, Building, Storage };

// The id to keep for `uid`, saved under `key`: `uid` itself when the load did not renumber it;
// else the new id of the one renumbered object of that kind that had it; else 0 (no target)
// with the line "Error! NAME.load: renumbered id not told apart [KEY=ID] in a task of object OWNER".
ObjectUID followRenumberedTaskUid(const AiTask& task, const char* key, ObjectUID uid, TaskTargetKind kind,
                                  const RenumberedObjects& renumbered);

} // namespace QNL
