#include "game/citizens/TaskEquip.h"

#include "game/citizens/Human.h"
#include "game/config/GameConfig.h"
#include "game/config/ResourceConfig.h"

#include <engine/core/Log.h>

#include <cfloat>

namespace QNL {

static_assert(sizeof(TaskEquip) <= AiTaskPool::cellSize, "a task must fit a cell of the task pool");

TaskEquip::TaskEquip(LiveObject* owner_, const std::string& resType_)
    : AiTask(owner_, std::string()), resType(resType_) {}

void TaskEquip::doTask(uint64_t) {
    if (owner->isAnimal()) {
        fail();
        return;
    }
    // A name from a script or a save that the configuration lacks equips nothing.
    const ResourceConfig* found = GameConfig::getInstance()->findResourceCfg(resType);
    if (!found) {
        QLOG(3) << "ERROR! TaskEquip: resource not found [" << resType << "]";
        finished = true;
        return;
    }
    const ResourceConfig& config = *found;
    if (config.getEquipDuration() != 0) {
        Human* citizen = static_cast<Human*>(owner);
        if (config.getWorkBonus() > FLT_EPSILON)
            citizen->setToolType(resType);
        else
            citizen->setDressType(resType);
    }
    finished = true;
}

void TaskEquip::save(pugi::xml_node& node) const {
    AiTask::save(node);
    node.append_attribute("res").set_value(resType.c_str());
}

} // namespace QNL
