#include "game/citizens/TaskPickResource.h"

#include "game/citizens/TaskMineResource.h"
#include "game/config/ResourceConfig.h"
#include "game/map/GameMap.h"
#include "game/world/GameResource.h"
#include "game/world/LiveObject.h"

namespace QNL {

static_assert(sizeof(TaskPickResource) <= AiTaskPool::cellSize, "a task must fit a cell of the task pool");

TaskPickResource::TaskPickResource(LiveObject* owner, ObjectUID sourceUid_)
    : AiTask(owner, std::string()), sourceUid(sourceUid_) {
    if (findSmallResourceSource(sourceUid))
        GameMap::getInstance()->beginResourceRemove(sourceUid);
    else
        finished = true;
}

TaskPickResource::~TaskPickResource() {
    if (GameMap::hasInstance())
        GameMap::getInstance()->endResourceRemove(sourceUid, picked);
}

std::string TaskPickResource::getDescription() const {
    return getTypeName() + " (" + std::to_string(sourceUid) + ")";
}

void TaskPickResource::doTask(uint64_t) {
    GameResourceSource* source = findSmallResourceSource(sourceUid);
    if (!source) {
        finished = true;
        return;
    }
    const uint32_t count = source->getResourceCount();
    // What the owner cannot carry is lost.
    if (count > 0)
        owner->deposit({{source->getOutCfg()->getName(), count}});
    GameMap::getInstance()->removeResourceInstance(source, false, true, TaskMineResource::randomAngle());
    picked = true;
    finished = true;
}

void TaskPickResource::save(pugi::xml_node& node) const {
    AiTask::save(node);
    node.append_attribute("u").set_value(sourceUid);
}

} // namespace QNL
