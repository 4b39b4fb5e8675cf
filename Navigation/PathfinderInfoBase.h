// The navigation library's view of the game: the tuning values it reads wherever it needs
// them (the settings record with its defaults), and the game's callbacks for a changed
// rectangle and for the collision geometry of the buildings in a rectangle.
#pragma once

#include <plat/d3dx.h>

#include <cstdint>
#include <vector>

namespace QNL {

// A collision line of a building, in cell units of the map plane.
struct CollisionSegment {
    D3DXVECTOR2 start;
    D3DXVECTOR2 end;
};

struct NavigationSettings {
    bool obstacleAvoidanceFlag = true;
    uint32_t obstacleStaticUpdateTimer = 500;
    float obstacleStaticFindRadius = 5.0f;
    uint32_t obstacleStaticMax = 5;
    float obstacleDynamicFindRadius = 5.0f;
    uint32_t obstacleDynamicMax = 5;
    bool avoidCloseDynamicObstacle = true;
    bool avoidCloseStaticObstacle = false;
    float separationDistance = 0.0f;
    float pathRadius = 0.4f;
    float pathPredictLen = 0.5f;
    float forceMax = 0.5f;
    float smoothDirToPathScale = 0.8f;
    float arrivalRadiusMin = 0.5f;
    float arrivalRadiusMax = 1.0f;
    float arrivalTimeMin = 0.01f;
    float arrivalTimeMax = 0.2f;
    float wayPointFinishDistance = 0.3f;
    float wayEndPointFinishDistance = 0.2f;
    float seekForce = 1.0f;
    float followPathForce = 0.5f;
    float avoidanceForce = 1.2f;
    float pathUpdateTimeout = 0.5f;
    float islandSquareMin = 100.0f;
};

class PathfinderInfoBase : public NavigationSettings {
public:
    PathfinderInfoBase();
    virtual ~PathfinderInfoBase();
    PathfinderInfoBase(const PathfinderInfoBase&) = delete;
    PathfinderInfoBase& operator=(const PathfinderInfoBase&) = delete;

    // The rectangle [min, max] of the map changed for the navigation.
    virtual void onRectChanged(const D3DXVECTOR2& min, const D3DXVECTOR2& max) = 0;
    // Appends the collision lines and the walkable points of whatever stands in [min, max];
    // nothing here.
    virtual void getCollisionGeometry(const D3DXVECTOR2& min, const D3DXVECTOR2& max,
                                      std::vector<CollisionSegment>& segments, std::vector<D3DXVECTOR2>& points);
};

} // namespace QNL
