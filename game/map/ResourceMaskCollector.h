// A grid visitor that collects the sources whose resource class shares a bit with a mask and
// whose position lies strictly inside a circle, in visit order.
#pragma once

#include "game/world/GameResource.h"

#include <cstdint>
#include <vector>

namespace QNL {

struct ResourceMaskCollector {
    float x = 0.0f;
    float y = 0.0f;
    float radius = 0.0f;
    uint16_t classMask = 0;
    std::vector<GameResourceSource*> result;

    void visit(GameResourceSource* resource) {
        if (!(resource->getResourceClass() & classMask))
            return;
        const D3DXVECTOR2 p = resource->getPos();
        const float dx = p.x - x, dy = p.y - y;
        if (dx * dx + dy * dy < radius * radius)
            result.push_back(resource);
    }
};

} // namespace QNL
