#include "game/citizens/TaskDepositInventory.h"

#include "game/buildings/Building.h"
#include "game/citizens/TaskRenumberedUid.h"
#include "game/map/GameMap.h"
#include "game/world/BaseObject.h"
#include "game/world/LiveObject.h"
#include "game/world/ResourceOut.h"

#include <engine/core/Guarded.h>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace QNL {

std::shared_ptr<ResourceStorage> getStorageByUID(ObjectUID uid) {
    GameMap* map = GameMap::getInstance();
    if (std::shared_ptr<Building> building = map->findBuilding(uid))
        return building;
    return map->findResourceOut(uid);
}

void saveTaskResources(pugi::xml_node& node, const ResourceList& resources) {
    pugi::xml_node list = node.append_child("resources");
    for (const auto& entry : resources) {
        pugi::xml_node r = list.append_child("r");
        r.append_attribute("n").set_value(entry.first.c_str());
        r.append_attribute("c").set_value(entry.second);
    }
}

ResourceList loadTaskResources(const pugi::xml_node& node) {
    ResourceList resources;
    for (pugi::xml_node r = node.child("resources").child("r"); r; r = r.next_sibling("r"))
        resources[r.attribute("n").as_string("")] = r.attribute("c").as_uint(0);
    return resources;
}

int32_t reservationAmount(uint32_t count) {
    return static_cast<int32_t>(std::min<uint32_t>(count, std::numeric_limits<int32_t>::max()));
}

TaskDepositInventory::TaskDepositInventory(LiveObject* owner, ObjectUID storage, const ResourceList& resources)
    : AiTask(owner, std::string()), resources_(resources), storage_(storage) {
    reserve(1);
}

TaskDepositInventory::~TaskDepositInventory() {
    // Without a map its storages are gone: asking would make a new map.
    if (GameMap::hasInstance())
        reserve(-1);
}

void TaskDepositInventory::reserve(int32_t sign) const {
    const std::shared_ptr<ResourceStorage> storage = getStorageByUID(storage_);
    if (!storage)
        return;
    for (const auto& entry : resources_)
        if (entry.second != 0) {
            storage->appendPutReservation(entry.first, sign * reservationAmount(entry.second));
            return;
        }
}

void TaskDepositInventory::doTask(uint64_t) {
    const std::shared_ptr<ResourceStorage> storage = getStorageByUID(storage_);
    if (!storage) {
        fail();
        return;
    }
    bool deposited = false;
    guardedStep(QNL_HERE, "TaskDepositInventory.doTask(main)", [&] {
        if (!storage->depositReserved(owner->getResources()))
            return;
        deposited = true;
        guardedStep(QNL_HERE, "TaskDepositInventory.doTask(clearStorage)", [&] { owner->clearStorage(); });
    });
    if (deposited)
        finished = true;
    else
        fail();
}

std::string TaskDepositInventory::getDescription() const {
    return getTypeName() + " (" + std::to_string(storage_) + ")";
}

void TaskDepositInventory::save(pugi::xml_node& node) const {
    AiTask::save(node);
    node.append_attribute("u").set_value(storage_);
    saveTaskResources(node, resources_);
}

void TaskDepositInventory::followRenumberedUids(const RenumberedObjects& renumbered) {
    storage_ = followRenumberedTaskUid(*this, "u", storage_, TaskTargetKind::Storage, renumbered);
}

} // namespace QNL
