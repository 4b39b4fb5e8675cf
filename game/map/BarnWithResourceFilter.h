// Passes the working storages of one storage class within a squared radius that hold a
// resource not wholly reserved for picking. Tests run in this order and stop at the first
// that fails.
#pragma once

#include "game/buildings/Building.h"

#include <cstdint>
#include <string>

namespace QNL {

class BarnWithResourceFilter {
public:
    BarnWithResourceFilter(uint32_t storageClass, float x, float y, float squaredRadius, std::string resource,
                           bool needsFreePlace)
        : storageClass(storageClass), x(x), y(y), squaredRadius(squaredRadius), resource(std::move(resource)),
          needsFreePlace(needsFreePlace) {}

    bool operator()(const Building& building) const {
        if (building.getStorageClass() != storageClass)
            return false;
        if (building.squaredDistanceTo(x, y) > squaredRadius)
            return false;
        if (needsFreePlace && !building.hasFreeVisitorPlace())
            return false;
        if (!building.isWorking())
            return false;
        const uint32_t stored = building.getResourceCount(resource);
        if (stored == 0)
            return false;
        const int64_t free = static_cast<int64_t>(stored) + building.getPickReservation(resource);
        return free > 0;
    }

    uint32_t storageClass;
    float x;
    float y;
    float squaredRadius;
    std::string resource;
    bool needsFreePlace;
};

} // namespace QNL
