#include "game/world/LiveObject.h"

#include "game/buildings/Building.h"
#include "game/citizens/TaskBindDonkey.h"
#include "game/citizens/TaskBuff.h"
#include "game/citizens/TaskDie.h"
#include "game/citizens/TaskEat.h"
#include "game/citizens/TaskEquip.h"
#include "game/citizens/TaskFollow.h"
#include "game/citizens/TaskHeal.h"
#include "game/citizens/TaskKill.h"
#include "game/citizens/TaskReserveLiveObject.h"
#include "game/citizens/TaskRotate.h"
#include "game/citizens/TaskStudy.h"
#include "game/citizens/TaskWalkToLiveObject.h"

#include <engine/core/Log.h>

namespace QNL {

namespace {

// A script call without its living object.
bool livingTaskHasTarget(const LiveObject* target, const char* call) {
    if (target)
        return true;
    QLOG(2) << "ERROR! LiveObject." << call << ": no living object given, no task queued";
    return false;
}

} // namespace

void LiveObject::addTaskWalkToLiveObject(const std::string& animation, LiveObject* target, bool correct) {
    if (livingTaskHasTarget(target, "addTaskWalkToLiveObject"))
        addTask(new TaskWalkToLiveObject(this, animation, target->getUID(), correct));
}

void LiveObject::addTaskFollow(const std::string& animation) {
    addTask(new TaskFollow(this, animation));
}

void LiveObject::addTaskReserveLiveObject(LiveObject* target, bool reserve) {
    if (livingTaskHasTarget(target, "addTaskReserveLiveObject"))
        addTaskReserveLiveObject(target->getUID(), reserve);
}

void LiveObject::addTaskDie(const std::string& logText, const std::string& animation) {
    addTask(new TaskDie(this, logText, animation));
}

void LiveObject::addTaskRotate(const D3DXVECTOR2& direction) {
    addTask(new TaskRotate(this, direction));
}

void LiveObject::addTaskBindDonkey(LiveObject* animal, bool bind) {
    if (livingTaskHasTarget(animal, "addTaskBindDonkey"))
        addTask(new TaskBindDonkey(this, animal->getUID(), bind));
}

void LiveObject::addTaskKill(LiveObject* target, uint32_t damage, Building* lootBuilding) {
    if (livingTaskHasTarget(target, "addTaskKill"))
        addTask(new TaskKill(this, target->getUID(), 0, damage, lootBuilding ? lootBuilding->getUID() : 0));
}

void LiveObject::addTaskHeal(uint32_t time) {
    addTask(new TaskHeal(this, time));
}

void LiveObject::addTaskEquip(const std::string& resource) {
    addTask(new TaskEquip(this, resource));
}

void LiveObject::addTaskBuff(const std::string& buff) {
    addTask(new TaskBuff(this, buff));
}

void LiveObject::addTaskStudy(uint32_t amount) {
    addTask(new TaskStudy(this, amount));
}

void LiveObject::addTaskEat(uint32_t amount, const std::string& food) {
    addTask(new TaskEat(this, amount, food));
}

} // namespace QNL
