#include "game/citizens/TaskCreateResource.h"

#include "game/citizens/TaskMineResource.h"
#include "game/config/GameConfig.h"
#include "game/map/GameMap.h"
#include "game/world/LiveObject.h"

#include <engine/core/Log.h>

namespace QNL {

static_assert(sizeof(TaskCreateResource) <= AiTaskPool::cellSize, "a task must fit a cell of the task pool");

TaskCreateResource::TaskCreateResource(LiveObject* owner, const std::string& resType_, D3DXVECTOR2 position_)
    : AiTask(owner, std::string()), resType(resType_), position(position_) {}

void TaskCreateResource::doTask(uint64_t) {
    if (resType.empty()) {
        fail();
        return;
    }
    // A kind from a script or a save that the configuration lacks plants nothing.
    const ResourceSourceCfgs* kinds = GameConfig::getInstance()->resourceSourceCfgs;
    const auto found = kinds ? kinds->find(resType) : ResourceSourceCfgs::const_iterator();
    if (!kinds || found == kinds->end()) {
        QLOG(3) << "ERROR! TaskCreateResource: resource source not found [" << resType << "]";
        fail();
        return;
    }
    const ResourceSourceConfig& config = found->second;
    GameMap* map = GameMap::getInstance();
    // The spacing is tested at the planned point, the source grows where the owner stands.
    if (map->checkResourceSpacing(position, config))
        map->addNewResource(owner->getPos(), resType, 0, TaskMineResource::randomAngle());
    finished = true;
}

void TaskCreateResource::save(pugi::xml_node& node) const {
    AiTask::save(node);
    node.append_attribute("res_type").set_value(resType.c_str());
    node.append_attribute("pos_x").set_value(position.x);
    node.append_attribute("pos_y").set_value(position.y);
}

} // namespace QNL
