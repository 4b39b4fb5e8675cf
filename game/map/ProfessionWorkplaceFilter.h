// Passes the working buildings of one profession, optionally only those with a free visitor
// place. Tests run in this order and stop at the first that fails.
#pragma once

#include "game/buildings/Building.h"

#include <string>

namespace QNL {

class ProfessionWorkplaceFilter {
public:
    ProfessionWorkplaceFilter(std::string profession, bool needsFreePlace)
        : profession(std::move(profession)), needsFreePlace(needsFreePlace) {}

    bool operator()(const Building& building) const {
        if (building.getProfession() != profession)
            return false;
        if (needsFreePlace && !building.hasFreeVisitorPlace())
            return false;
        return building.isWorking();
    }

    std::string profession;
    bool needsFreePlace;
};

} // namespace QNL
