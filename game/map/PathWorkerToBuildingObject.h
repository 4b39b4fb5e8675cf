// A candidate whose work is for a building: to build, repair, put out or staff it.
#pragma once

#include "game/map/PathWorkerObject.h"

namespace QNL {

class Building;

class PathWorkerToBuildingObject : public PathWorkerObject {
public:
    PathWorkerToBuildingObject(float distance, const std::weak_ptr<Human>& worker, const D3DXVECTOR3& target,
                               const std::weak_ptr<Building>& building);
    ~PathWorkerToBuildingObject() override;

    std::weak_ptr<Building> building;
};

} // namespace QNL
