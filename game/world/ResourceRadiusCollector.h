// A resource-grid visitor that collects the sources of the masked classes lying strictly
// within a radius of a point, in visit order.
#pragma once

#include "game/world/GameResource.h"

#include <cstdint>
#include <vector>

namespace QNL {

struct ResourceRadiusCollector {
    float x = 0.0f;
    float y = 0.0f;
    float radius = 0.0f;
    uint32_t classMask = 0;
    std::vector<GameResourceSource*> result;

    void visit(GameResourceSource* resource) {
        if ((resource->getResourceClass() & classMask) == 0)
            return;
        const D3DXVECTOR2 p = resource->getPos();
        const float dx = p.x - x, dy = p.y - y;
        if (dx * dx + dy * dy < radius * radius)
            result.push_back(resource);
    }
};

} // namespace QNL
