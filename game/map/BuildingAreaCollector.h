// A grid visitor that collects the sources whose class shares a bit with a mask and whose
// position lies in a building area (its cell bounds, then its quadrilateral).
#pragma once

#include "game/actions/BuildingArea.h"
#include "game/world/GameResource.h"

#include <cstdint>
#include <vector>

namespace QNL {

struct BuildingAreaCollector {
    BuildingArea area;
    uint16_t classMask = 0;
    std::vector<GameResourceSource*> result;

    void visit(GameResourceSource* resource) {
        if ((resource->getResourceClass() & classMask) == 0)
            return;
        const D3DXVECTOR2 p = resource->getPos();
        if (!area.inBounds(p) || !area.containPoint(p))
            return;
        result.push_back(resource);
    }
};

} // namespace QNL
