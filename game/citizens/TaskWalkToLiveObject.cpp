#include "game/citizens/TaskWalkToLiveObject.h"

#include "game/buildings/Building.h"
#include "game/citizens/Human.h"
#include "game/citizens/TaskRenumberedUid.h"
#include "game/config/BuildingConfig.h"
#include "game/config/GameConfig.h"
#include "game/map/GameMap.h"
#include "game/world/Animal.h"
#include "game/world/BaseObject.h"
#include "game/world/LiveObject.h"

#include <Navigation/PathAgent.h>

namespace QNL {

static_assert(sizeof(TaskWalkToLiveObject) <= AiTaskPool::cellSize, "a task must fit a cell of the task pool");

namespace {

float distanceSq(const D3DXVECTOR2& a, const D3DXVECTOR2& b) {
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// A goal that moved less than this since the agent was aimed is still good.
constexpr float targetDriftSq = 49.0f;
// Within this squared distance of its prey a hunter keeps hunting wherever it is.
constexpr float huntCloseSq = 25.0f;

} // namespace

TaskWalkToLiveObject::TaskWalkToLiveObject(LiveObject* owner_, const std::string& animation, ObjectUID targetUid_,
                                           bool correct_)
    : MoveTask(owner_, animation, GameConfig::getInstance()->params.getFloat("pathDefaultLenFinish")),
      targetUid(targetUid_), correct(correct_) {}

D3DXVECTOR2 TaskWalkToLiveObject::getTargetPosition() const {
    GameMap* map = GameMap::getInstance();
    if (const Human* human = map->getHuman(targetUid))
        return human->getPos();
    if (const Animal* animal = map->getAnimal(targetUid))
        return animal->getPos();
    return D3DXVECTOR2(-10000.0f, -10000.0f);
}

bool TaskWalkToLiveObject::preyOutOfArea(const LiveObject& target) const {
    if (owner->isAnimal() || !target.isAnimal())
        return false;
    const Building* work = static_cast<const Human*>(owner)->getWorkHouse();
    if (!work || !work->getConfig())
        return false;
    const float r = work->getConfig()->actionRadius + 3.0f;
    return r > 0.0001f && distanceSq(target.getPos(), work->getPos()) > r * r;
}

void TaskWalkToLiveObject::watchAgent() {
    PathAgent* agent = owner->getPathAgent();
    if (!agent)
        return;
    // Only an agent that holds a way walks (and shows the walking animation); the next aim
    // retries any other.
    if (agent->state != PathAgent::WayUpdate && agent->state != PathAgent::Following)
        return;
    setMoveState(agent->state);
    if (distanceSq(agent->target, getTargetPosition()) < targetDriftSq)
        return;
    fail();
}

void TaskWalkToLiveObject::doTask(uint64_t ms) {
    if (totalTime == 0 && owner->isInside()) {
        owner->setVisible(true);
        owner->exitBuilding();
    }
    if (replanTimer < replanInterval) {
        replanTimer += static_cast<uint32_t>(ms);
        watchAgent();
        return;
    }
    replanTimer = 0;
    LiveObject* target = GameMap::getInstance()->findLiveObject(targetUid);
    if (!target) {
        fail();
        return;
    }
    const D3DXVECTOR2 targetAt = target->getPos();
    const float d2 = distanceSq(owner->getPos(), targetAt);
    if (correct && d2 > huntCloseSq && preyOutOfArea(*target)) {
        fail();
        return;
    }
    PathAgent* agent = owner->getPathAgent();
    const float reach = target->getRadius() + owner->getRadius() + 1.0f;
    if (reach * reach >= d2) {
        if (agent)
            agent->resetTarget();
        finished = true;
        return;
    }
    // Without an agent the owner could never arrive.
    if (!agent) {
        fail();
        return;
    }
    agent->target = targetAt;
    agent->state = PathAgent::WayRequested;
}

void TaskWalkToLiveObject::save(pugi::xml_node& node) const {
    MoveTask::save(node);
    node.append_attribute("u").set_value(targetUid);
    if (correct)
        node.append_attribute("correct").set_value("true");
}

void TaskWalkToLiveObject::followRenumberedUids(const RenumberedObjects& renumbered) {
    targetUid = followRenumberedTaskUid(*this, "u", targetUid, TaskTargetKind::LiveObject, renumbered);
}

} // namespace QNL
