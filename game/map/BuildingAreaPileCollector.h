// A visitor of the map's resource piles that collects those lying in a building area (its
// cell bounds, then its quadrilateral), in visiting order.
#pragma once

#include "game/actions/BuildingArea.h"
#include "game/world/ResourceOut.h"

#include <memory>
#include <vector>

namespace QNL {

struct BuildingAreaPileCollector {
    BuildingArea area;
    std::vector<std::shared_ptr<ResourceOut>> result;

    void visit(const std::shared_ptr<ResourceOut>& pile) {
        const D3DXVECTOR2 p = pile->getPos();
        if (area.inBounds(p) && area.containPoint(p))
            result.push_back(pile);
    }
};

} // namespace QNL
