// A grid visitor that collects the UIDs of the sources whose class shares a bit with a mask,
// strictly within a radius.
#pragma once

#include "game/world/ResourceRadiusCollector.h"

#include <vector>

namespace QNL {

struct ResourceUidCollector : ResourceCircle {
    std::vector<ObjectUID> result;

    void visit(GameResourceSource* resource) {
        if (accepts(resource))
            result.push_back(resource->getUID());
    }
};

} // namespace QNL
