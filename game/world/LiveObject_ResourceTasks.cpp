#include "game/world/LiveObject.h"

#include "game/buildings/Building.h"
#include "game/citizens/Human.h"
#include "game/citizens/TaskAddResourceToBuilding.h"
#include "game/citizens/TaskApplyVisitor.h"
#include "game/citizens/TaskConstructBuilding.h"
#include "game/citizens/TaskCreateResource.h"
#include "game/citizens/TaskEnter.h"
#include "game/citizens/TaskExit.h"
#include "game/citizens/TaskHeating.h"
#include "game/citizens/TaskMineResource.h"
#include "game/citizens/TaskPickResource.h"
#include "game/citizens/TaskRemoveResourceFromBuilding.h"
#include "game/citizens/TaskRepairBuilding.h"
#include "game/citizens/TaskReservePlantCell.h"
#include "game/world/GameResource.h"

#include <engine/core/Log.h>

namespace QNL {

namespace {

ObjectUID uidOf(const BaseObject* object) {
    return object ? object->getUID() : 0;
}

} // namespace

void LiveObject::addTaskMineResource(GameResourceSource* source, Building* building) {
    if (!source) {
        QLOG(3) << "ERROR! addTaskMineResource without a source";
        return;
    }
    addTask(new TaskMineResource(this, source->getUID(), uidOf(building)));
}

void LiveObject::addTaskPickResource(GameResourceSource* source) {
    if (!source) {
        QLOG(3) << "ERROR! addTaskPickResource without a source";
        return;
    }
    addTask(new TaskPickResource(this, source->getUID()));
}

void LiveObject::addTaskCreateResource(const std::string& resType, const D3DXVECTOR2& position) {
    addTask(new TaskCreateResource(this, resType, position));
}

void LiveObject::addTaskConstruct(Building* building, int32_t work) {
    addTask(new TaskConstructBuilding(this, uidOf(building), work));
}

void LiveObject::addTaskRepair(Building* building, int32_t work) {
    addTask(new TaskRepairBuilding(this, uidOf(building), work));
}

void LiveObject::addTaskHeating(Building* building) {
    addTask(new TaskHeating(this, uidOf(building)));
}

void LiveObject::addTaskExit() {
    addTask(new TaskExit(this));
}

void LiveObject::addTaskEnter(Building* building) {
    addTask(new TaskEnter(this, uidOf(building)));
}

void LiveObject::addTaskApplyVisitor(Building* building, bool apply) {
    Human* citizen = dynamic_cast<Human*>(this);
    if (!citizen) {
        QLOG(3) << "ERROR! addTaskApplyVisitor of an object that is not a citizen";
        return;
    }
    addTask(new TaskApplyVisitor(citizen, uidOf(building), apply));
}

void LiveObject::addTaskReservePlantCell(Building* building, uint32_t cellIndex, bool addReserve) {
    addTask(new TaskReservePlantCell(this, uidOf(building), cellIndex, addReserve));
}

void LiveObject::addTaskAddResourceToBuilding(Building* building, const std::string& resType, uint32_t count) {
    addTask(new TaskAddResourceToBuilding(this, uidOf(building), resType, count));
}

void LiveObject::addTaskRemoveResourceFromBuilding(Building* building, const std::string& resType, uint32_t count) {
    addTask(new TaskRemoveResourceFromBuilding(this, uidOf(building), resType, count));
}

} // namespace QNL
