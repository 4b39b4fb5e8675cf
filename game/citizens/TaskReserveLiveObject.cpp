#include "game/citizens/TaskReserveLiveObject.h"

#include "game/citizens/TaskRenumberedUid.h"
#include "game/map/GameMap.h"
#include "game/world/BaseObject.h"
#include "game/world/LiveObject.h"

namespace QNL {

static_assert(sizeof(TaskReserveLiveObject) <= AiTaskPool::cellSize, "a task must fit a cell of the task pool");

bool isTaskOwnerAlive(const LiveObject* owner) {
    return owner && GameMap::hasInstance() && !const_cast<LiveObject*>(owner)->getWeakPtr().expired();
}

LiveObject* findTaskTarget(const LiveObject* owner, ObjectUID uid) {
    return isTaskOwnerAlive(owner) ? GameMap::getInstance()->findLiveObject(uid) : nullptr;
}

TaskReserveLiveObject::TaskReserveLiveObject(LiveObject* owner_, ObjectUID targetUid_, bool reserve_)
    : AiTask(owner_, std::string()), targetUid(targetUid_), reserve(reserve_) {
    reserveTarget();
}

void TaskReserveLiveObject::onLevelLoaded() {
    reserveTarget();
}

void TaskReserveLiveObject::reserveTarget() {
    if (!reserve)
        return;
    if (LiveObject* target = findTaskTarget(owner, targetUid))
        target->reserve();
}

TaskReserveLiveObject::~TaskReserveLiveObject() {
    if (reserve)
        return;
    if (LiveObject* target = findTaskTarget(owner, targetUid))
        target->unreserve();
}

void TaskReserveLiveObject::doTask(uint64_t) {
    finished = true;
}

void TaskReserveLiveObject::save(pugi::xml_node& node) const {
    AiTask::save(node);
    node.append_attribute("u").set_value(targetUid);
    node.append_attribute("r").set_value(reserve ? "true" : "false");
}

void TaskReserveLiveObject::followRenumberedUids(const RenumberedObjects& renumbered) {
    targetUid = followRenumberedTaskUid(*this, "u", targetUid, TaskTargetKind::LiveObject, renumbered);
}

} // namespace QNL
