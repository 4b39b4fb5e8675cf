// Passes the working buildings of one type (16 without configuration), optionally only those
// with a free visitor place. Tests run in this order and stop at the first that fails.
#pragma once

#include "game/buildings/Building.h"

#include <cstdint>

namespace QNL {

class BuildingTypeFilter {
public:
    BuildingTypeFilter(int32_t type, bool needsFreePlace) : type(type), needsFreePlace(needsFreePlace) {}

    bool operator()(const Building& building) const {
        if (building.getType() != type)
            return false;
        if (needsFreePlace && !building.hasFreeVisitorPlace())
            return false;
        return building.isWorking();
    }

    int32_t type;
    bool needsFreePlace;
};

} // namespace QNL
