#include "game/map/PathWorkerToBuildingObject.h"

#include "game/buildings/Building.h"

namespace QNL {

PathWorkerToBuildingObject::PathWorkerToBuildingObject(float distance, const std::weak_ptr<Human>& worker,
                                                       const D3DXVECTOR3& target,
                                                       const std::weak_ptr<Building>& building)
    : PathWorkerObject(distance, worker, target), building(building) {}

PathWorkerToBuildingObject::~PathWorkerToBuildingObject() {
    building.reset();
}

} // namespace QNL
