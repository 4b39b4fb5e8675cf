// The navigation settings and the collision-model cache of the path finder. (Stand-in: the
// local-obstacle settings with their defaults; reading "cfg/navigation.xml" and the collision
// models come with the terrain grids.)
#pragma once

#include <engine/core/TheSingleton.h>

#include <cstdint>

namespace QNL {

class PathfinderInfo : public TheSingleton<PathfinderInfo> {
public:
    // Whether living objects gather static obstacles for their agents.
    bool obstacleAvoidanceFlag = false;
    // Milliseconds between two rebuilds of an object's obstacle list.
    uint32_t obstacleStaticUpdateTimer = 1000;
    float obstacleStaticFindRadius = 5.0f;
    // Obstacles offered to an agent per step.
    uint32_t obstacleStaticMax = 6;

    virtual ~PathfinderInfo() = default;
    // The navigation rebuilt the rectangle (land-cell units): forwarded to the map.
    virtual void onRectChanged(float minX, float minY, float maxX, float maxY);
};

} // namespace QNL
