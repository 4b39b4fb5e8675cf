// A candidate whose work is for a building: to build, repair, put out or staff it.
#pragma once

#include "game/map/PathWorkerObject.h"

#include <memory>

namespace QNL {

class Building;

class PathWorkerToBuildingObject : public PathWorkerObject {
public:
    PathWorkerToBuildingObject(float distance, std::weak_ptr<Human> worker, const D3DXVECTOR3& target,
                               std::weak_ptr<Building> building);
    ~PathWorkerToBuildingObject() override;

    std::weak_ptr<Building> building;
};

} // namespace QNL
