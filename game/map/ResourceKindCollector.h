// A grid visitor that collects the sources of exactly one resource class within a radius
// (the radius included), leaving out the listed UIDs.
#pragma once

#include "game/world/GameResource.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace QNL {

struct ResourceKindCollector {
    float x = 0.0f;
    float y = 0.0f;
    float radius = 0.0f;
    uint16_t resourceClass = 0;
    std::vector<ObjectUID> excluded;
    std::vector<GameResourceSource*> result;

    void visit(GameResourceSource* resource) {
        if (resource->getResourceClass() != resourceClass)
            return;
        const D3DXVECTOR2 p = resource->getPos();
        const float dx = p.x - x, dy = p.y - y;
        if (dx * dx + dy * dy > radius * radius)
            return;
        if (std::find(excluded.begin(), excluded.end(), resource->getUID()) != excluded.end())
            return;
        result.push_back(resource);
    }
};

} // namespace QNL
