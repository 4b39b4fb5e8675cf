// A grid visitor that collects the UIDs of the sources whose class shares a bit with a mask,
// strictly within a radius.
#pragma once

#include "game/world/GameResource.h"

#include <cstdint>
#include <vector>

namespace QNL {

struct ResourceUidCollector {
    float x = 0.0f;
    float y = 0.0f;
    float radius = 0.0f;
    uint16_t classMask = 0;
    std::vector<ObjectUID> result;

    void visit(GameResourceSource* resource) {
        if ((resource->getResourceClass() & classMask) == 0)
            return;
        const D3DXVECTOR2 p = resource->getPos();
        const float dx = p.x - x, dy = p.y - y;
        if (dx * dx + dy * dy < radius * radius)
            result.push_back(resource->getUID());
    }
};

} // namespace QNL
