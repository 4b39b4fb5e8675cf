// Places a building at a world height without a script class that answers
// "onHeightCalculation".
#pragma once

#include "game/buildings/Building.h"

namespace testsupport {

// Moves the building to (x, z) and gives it the world height y; its decoration follows.
inline void placeBuildingAt(QNL::Building& building, float x, float y, float z) {
    building.setPos(D3DXVECTOR2(x, z));
    building.getPos3D();
    building.pos3D.y = y;
    building.center = D3DXVECTOR2(x, z);
    if (QNL::InstancesGenerator* generator = building.getInstancesGenerator())
        generator->setTransform(building.getWorldMatrix());
}

} // namespace testsupport
