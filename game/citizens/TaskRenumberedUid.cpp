#include "game/citizens/TaskRenumberedUid.h"

#include "game/buildings/Building.h"
#include "game/citizens/AiTask.h"
#include "game/world/Animal.h"
#include "game/world/LiveObject.h"
#include "game/world/ResourceOut.h"

#include <engine/core/Log.h>

#include <cstddef>

namespace QNL {

namespace {

bool isOfKind(const BaseObject* object, TaskTargetKind kind) {
    switch (kind) {
    case TaskTargetKind::LiveObject:
        return dynamic_cast<const LiveObject*>(object) != nullptr;
    case TaskTargetKind::Animal:
        return dynamic_cast<const Animal*>(object) != nullptr;
    case TaskTargetKind::Building:
        return dynamic_cast<const Building*>(object) != nullptr;
    case TaskTargetKind::Storage:
        return dynamic_cast<const Building*>(object) != nullptr || dynamic_cast<const ResourceOut*>(object) != nullptr;
    }
    return false;
}

} // namespace

ObjectUID followRenumberedTaskUid(const AiTask& task, const char* key, ObjectUID uid, TaskTargetKind kind,
                                  const RenumberedObjects& renumbered) {
    const auto found = renumbered.find(uid);
    if (found == renumbered.end())
        return uid;
    const BaseObject* only = nullptr;
    size_t count = 0;
    for (const BaseObject* holder : found->second)
        if (isOfKind(holder, kind)) {
            only = holder;
            ++count;
        }
    if (count == 1)
        return only->getUID();
    const LiveObject* owner = task.getOwner();
    QLOG(3) << "Error! " << task.getTypeName() << ".load: renumbered id not told apart [" << key << "=" << uid
            << "] in a task of object " << (owner ? owner->getUID() : 0);
    return 0;
}

} // namespace QNL
