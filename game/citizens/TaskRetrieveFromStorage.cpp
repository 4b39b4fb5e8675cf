#include "game/citizens/TaskRetrieveFromStorage.h"

#include "game/buildings/Building.h"
#include "game/citizens/TaskDepositInventory.h"
#include "game/citizens/TaskRenumberedUid.h"
#include "game/map/GameMap.h"
#include "game/world/BaseObject.h"
#include "game/world/LiveObject.h"
#include "game/world/ResourceOut.h"

namespace QNL {

TaskRetrieveFromStorage::TaskRetrieveFromStorage(LiveObject* owner, ObjectUID storage, const ResourceList& resources)
    : AiTask(owner, std::string()), resources_(resources), storage_(storage) {
    const std::shared_ptr<Building> building = GameMap::getInstance()->findBuilding(storage_);
    if (!building) {
        notBuilding_ = true;
        return;
    }
    if (!resources_.empty())
        building->appendPickReservation(resources_.begin()->first,
                                        -reservationAmount(resources_.begin()->second));
}

TaskRetrieveFromStorage::~TaskRetrieveFromStorage() {
    // Without a map its storages are gone: asking would make a new map.
    if (notBuilding_ || resources_.empty() || !GameMap::hasInstance())
        return;
    if (const std::shared_ptr<Building> building = GameMap::getInstance()->findBuilding(storage_))
        building->appendPickReservation(resources_.begin()->first,
                                        reservationAmount(resources_.begin()->second));
}

bool TaskRetrieveFromStorage::takeFrom(ResourceStorage& storage) const {
    if (!owner->canDeposit(resources_) || !storage.canRetrieve(resources_))
        return false;
    if (!storage.retrieve(resources_))
        return false;
    owner->deposit(resources_);
    return true;
}

void TaskRetrieveFromStorage::doTaskFromBuilding() {
    const std::shared_ptr<Building> building = GameMap::getInstance()->findBuilding(storage_);
    if (building && takeFrom(*building))
        finished = true;
    else
        fail();
}

void TaskRetrieveFromStorage::doTaskFromPile() {
    GameMap* map = GameMap::getInstance();
    const std::shared_ptr<ResourceOut> pile = map->findResourceOut(storage_);
    if (!pile) {
        map->unreserveHolderTransportStorage(owner->getUID());
        fail();
        return;
    }
    if (takeFrom(*pile)) {
        finished = true;
        if (pile->isStorageEmpty())
            map->unreserveHolderTransportStorage(owner->getUID());
        return;
    }
    map->unreserveHolderTransportStorage(owner->getUID());
    map->addResourceOutToFreeQueue(pile);
    fail();
}

void TaskRetrieveFromStorage::doTask(uint64_t) {
    if (notBuilding_)
        doTaskFromPile();
    else
        doTaskFromBuilding();
}

std::string TaskRetrieveFromStorage::getDescription() const {
    return getTypeName() + " (" + std::to_string(storage_) + ")";
}

void TaskRetrieveFromStorage::save(pugi::xml_node& node) const {
    AiTask::save(node);
    node.append_attribute("u").set_value(storage_);
    saveTaskResources(node, resources_);
}

void TaskRetrieveFromStorage::followRenumberedUids(const RenumberedObjects& renumbered) {
    storage_ = followRenumberedTaskUid(*this, "u", storage_, TaskTargetKind::Storage, renumbered);
}

} // namespace QNL
