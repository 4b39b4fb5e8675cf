#include "game/citizens/TaskBuff.h"

#include "game/config/GameConfig.h"
#include "game/world/LiveObject.h"

#include <engine/core/Log.h>

namespace QNL {

static_assert(sizeof(TaskBuff) <= AiTaskPool::cellSize, "a task must fit a cell of the task pool");

TaskBuff::TaskBuff(LiveObject* owner_, const std::string& buffName_)
    : AiTask(owner_, std::string()), buffName(buffName_) {}

void TaskBuff::doTask(uint64_t) {
    // A name from a script or a save that the configuration lacks adds nothing.
    const BuffCfgs* buffs = GameConfig::getInstance()->buffCfgs;
    if (!buffName.empty() && (!buffs || buffs->find(buffName) == buffs->end())) {
        QLOG(3) << "ERROR! TaskBuff: buff not found [" << buffName << "]";
        finished = true;
        return;
    }
    owner->addBuff(buffName, 0);
    finished = true;
}

void TaskBuff::save(pugi::xml_node& node) const {
    AiTask::save(node);
    node.append_attribute("buff").set_value(buffName.c_str());
}

} // namespace QNL
