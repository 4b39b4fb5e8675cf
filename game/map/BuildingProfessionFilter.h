// Passes the buildings of one profession (exact name) within a squared radius, working or
// not.
#pragma once

#include "game/buildings/Building.h"

#include <string>

namespace QNL {

class BuildingProfessionFilter {
public:
    BuildingProfessionFilter(std::string profession, const D3DXVECTOR2& point, float squaredRadius)
        : profession(std::move(profession)), point(point), squaredRadius(squaredRadius) {}

    bool operator()(const Building& building) const {
        if (building.getProfession() != profession)
            return false;
        return building.squaredDistanceTo(point.x, point.y) <= squaredRadius;
    }

    std::string profession;
    D3DXVECTOR2 point;
    float squaredRadius;
};

} // namespace QNL
