#include "game/map/PathWorkerToBuildingObject.h"

#include "game/buildings/Building.h"

#include <utility>

namespace QNL {

PathWorkerToBuildingObject::PathWorkerToBuildingObject(float distance, std::weak_ptr<Human> worker,
                                                       const D3DXVECTOR3& target, std::weak_ptr<Building> building)
    : PathWorkerObject(distance, std::move(worker), target), building(std::move(building)) {}

PathWorkerToBuildingObject::~PathWorkerToBuildingObject() {
    building.reset();
}

} // namespace QNL
