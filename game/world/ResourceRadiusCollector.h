// A resource-grid visitor that collects the sources of the masked classes lying strictly
// within a radius of a point, in visit order.
#pragma once

#include "game/world/GameResource.h"

#include <cstdint>
#include <vector>

namespace QNL {

// The circle and class mask of a radius visit.
struct ResourceCircle {
    float x = 0.0f;
    float y = 0.0f;
    float radius = 0.0f;
    uint32_t classMask = 0;

    // The source is of a masked class and lies strictly inside the circle.
    bool accepts(const GameResourceSource* resource) const {
        if ((resource->getResourceClass() & classMask) == 0)
            return false;
        const D3DXVECTOR2 p = resource->getPos();
        const float dx = p.x - x, dy = p.y - y;
        return dx * dx + dy * dy < radius * radius;
    }
};

struct ResourceRadiusCollector : ResourceCircle {
    std::vector<GameResourceSource*> result;

    void visit(GameResourceSource* resource) {
        if (accepts(resource))
            result.push_back(resource);
    }
};

} // namespace QNL
