#include "game/citizens/TaskKill.h"

#include "game/citizens/Human.h"
#include "game/citizens/TaskDie.h"
#include "game/citizens/TaskRenumberedUid.h"
#include "game/config/HumanConfig.h"
#include "game/map/GameMap.h"
#include "game/world/BaseObject.h"
#include "game/world/LiveObject.h"

#include <cmath>

namespace QNL {

static_assert(sizeof(TaskKill) <= AiTaskPool::cellSize, "a task must fit a cell of the task pool");

TaskKill::TaskKill(LiveObject* owner_, ObjectUID targetUid_, uint32_t stage_, uint32_t damage_,
                   ObjectUID lootBuildingUid_)
    : AiTask(owner_, std::string()), stage(stage_), damage(damage_), targetUid(targetUid_),
      lootBuildingUid(lootBuildingUid_) {}

void TaskKill::doTask(uint64_t ms) {
    LiveObject* target = GameMap::getInstance()->findLiveObject(targetUid);
    // A target that is the attacker itself (a damaged save's) is no fight.
    if (!target || target == owner || owner->isAnimal()) {
        fail();
        return;
    }
    Human* citizen = static_cast<Human*>(owner);
    switch (stage) {
    case 0: {
        const char* tool = nullptr;
        const char* animation = nullptr;
        if (citizen->getConfig() && citizen->getConfig()->getIsEnemy()) {
            tool = "torch_throw";
            animation = "throw";
        } else if (target->isAnimal()) {
            tool = "tools-pike-01";
            animation = "hunt";
        } else if (citizen->isAdult()) {
            tool = "sword";
            animation = "beat";
        } else {
            fail();
            return;
        }
        citizen->attachTool(tool);
        if (owner->getSkeleton())
            owner->playAnimOnce(animation);
        stage = 1;
        return;
    }
    case 1: {
        if (isAnimationAtEnd(*owner)) {
            citizen->attachTool(std::string());
            if (owner->getSkeleton())
                owner->playAnim("stay", true);
            target->damage(damage, owner->getUID(), lootBuildingUid);
            stage = 2;
            return;
        }
        D3DXVECTOR2 v = target->getPos() - owner->getPos();
        const float lengthSq = v.x * v.x + v.y * v.y;
        if (lengthSq > 0.0001f) {
            v /= std::sqrt(lengthSq);
            owner->rotateTo(v, static_cast<uint32_t>(ms));
        }
        return;
    }
    case 2:
        // A killed animal keeps the hunter here until the map takes it away.
        if (!(target->isAnimal() && target->getHealth() == 0))
            stage = 3;
        return;
    case 3:
        finished = true;
        return;
    default:
        fail();
        return;
    }
}

void TaskKill::save(pugi::xml_node& node) const {
    AiTask::save(node);
    node.append_attribute("st").set_value(stage);
    node.append_attribute("d").set_value(damage);
    node.append_attribute("tu").set_value(targetUid);
    node.append_attribute("bu").set_value(lootBuildingUid);
}

void TaskKill::followRenumberedUids(const RenumberedObjects& renumbered) {
    targetUid = followRenumberedTaskUid(*this, "tu", targetUid, TaskTargetKind::LiveObject, renumbered);
    lootBuildingUid = followRenumberedTaskUid(*this, "bu", lootBuildingUid, TaskTargetKind::Building, renumbered);
}

} // namespace QNL
