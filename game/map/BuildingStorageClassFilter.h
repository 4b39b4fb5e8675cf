// Passes the working buildings of one storage class, optionally only those with a free
// visitor place. Tests run in this order and stop at the first that fails.
#pragma once

#include "game/buildings/Building.h"

#include <cstdint>

namespace QNL {

class BuildingStorageClassFilter {
public:
    BuildingStorageClassFilter(uint32_t storageClass, bool needsFreePlace)
        : storageClass(storageClass), needsFreePlace(needsFreePlace) {}

    bool operator()(const Building& building) const {
        if (building.getStorageClass() != storageClass)
            return false;
        if (needsFreePlace && !building.hasFreeVisitorPlace())
            return false;
        return building.isWorking();
    }

    uint32_t storageClass;
    bool needsFreePlace;
};

} // namespace QNL
