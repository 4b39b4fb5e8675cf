// The navigation body of one moving living object: its position, heading, speed and radius on
// the map plane, the target and the way it walks, and the steering that moves it along the way
// clear of obstacles and other agents. The PathAgentManager makes, files and removes agents.
//
// A walk: the caller writes target, then state = WayRequested; the "agents paths" jobs call
// updatePath, the "agents move" jobs call update in steps of at most 200 ms, and the owner
// takes position and cellType whenever moved is set.
//
// Threads: no lock of its own. updatePath runs on the "agents paths" workers and update on the
// "agents move" workers, one worker per agent; the two never run on one agent at once. The
// fields belong to whoever runs the agent's step (its worker, or the owner between the jobs).
// Other threads (other agents' steps, the manager's queries) read only the published motion:
// sharedPosition, sharedVelocity and sharedForward, each vector read whole, as of the agent's
// last updatePosition (every step, teleport and creation end with one; the map's movement
// jobs publish their steps only when all of them are done). They also read speed,
// radius and owner, which nobody writes while the movement jobs run. Whoever writes position
// directly calls updatePosition (or publishMotion) afterwards.
#pragma once

#include "Navigation/NeighboursBuffer.h"
#include "Navigation/Path2d.h"

#include <engine/core/BitCast.h>
#include <plat/d3dx.h>

#include <atomic>
#include <cstdint>

namespace QNL {

class LiveObject;
class MapQuadTree;
class PathAgentManager;
class QuadTreeOptimized;
struct NavigationSettings;

// v, shortened to length limit when it is longer.
D3DXVECTOR2 vecLimit(const D3DXVECTOR2& v, float limit);
// The foot of the perpendicular from p onto the segment a-b, clamped to the segment.
D3DXVECTOR2 getNormalWayPoint(const D3DXVECTOR2& p, const D3DXVECTOR2& a, const D3DXVECTOR2& b);

// A circle that does not move: a tree, a resource pile.
struct StaticObstacle {
    D3DXVECTOR2 position;
    float radius;
};

class PathAgent {
public:
    enum Placement : int32_t { OnMap = 0, Lost = 1, Hidden = 2 };
    enum State : int32_t { Idle = 0, NoWay = 1, WayRequested = 2, WayUpdate = 3, Following = 4 };

    static constexpr uint32_t maxObstacles = 6;

    // Idle at the position, heading (1, 0); not yet located on the quad tree.
    PathAgent(const D3DXVECTOR2& position, float radius, float speed);
    PathAgent(const PathAgent&) = delete;
    PathAgent& operator=(const PathAgent&) = delete;

    // Drops the way: Idle, target = position.
    void resetTarget();
    // Searches the way to target in WayRequested and WayUpdate: Following on success, NoWay
    // (with an empty way) otherwise.
    void updatePath(const MapQuadTree& tree);
    // One movement step of dt seconds; neighbours (the job's own buffer) may be null, which
    // turns the neighbour search off. Without publish the published motion stays as it was
    // and the caller publishes it once every agent has stepped, so that no agent's step
    // depends on which of the others have stepped already.
    void update(PathAgentManager& manager, NeighboursBuffer* neighbours, float dt, bool publish = true);
    // Puts the agent at p; a Following agent on the map asks for a new way from there.
    void teleport(const MapQuadTree& tree, const D3DXVECTOR2& p);
    // Finds the leaf under the agent (snapping back onto the passable area within 10 units),
    // else marks it Lost, and publishes the motion when publish is set; answers the island id
    // (0 when Lost).
    uint16_t updatePosition(const MapQuadTree& tree, bool publish = true);
    // The unit direction blended from direction towards the next way point.
    D3DXVECTOR2 smoothDirectionToPath(const D3DXVECTOR2& direction, float scale) const;

    // The slow-down radius of a step of dt seconds, between the settings' two radii.
    static float arrivalRadius(const NavigationSettings& settings, float dt);
    // The share of the new steering force taken in a step of dt seconds.
    static float steeringSmoothing(float dt);

    // The motion other threads see (see the note at the top).
    D3DXVECTOR2 sharedPosition() const { return unpack(publishedPosition.load(std::memory_order_relaxed)); }
    D3DXVECTOR2 sharedVelocity() const { return unpack(publishedVelocity.load(std::memory_order_relaxed)); }
    D3DXVECTOR2 sharedForward() const { return unpack(publishedForward.load(std::memory_order_relaxed)); }
    // Publishes position, velocity and forward.
    void publishMotion();

    // --- steering ---
    // The force towards target, slowing down inside radius, at most limit long.
    D3DXVECTOR2 seek(const D3DXVECTOR2& target, float radius, float limit) const;
    static D3DXVECTOR2 parallelComponent(const D3DXVECTOR2& v, const D3DXVECTOR2& basis);
    static D3DXVECTOR2 perpendicularComponent(const D3DXVECTOR2& v, const D3DXVECTOR2& basis);
    // Seconds until the agent and the obstacle are nearest, both keeping their velocities.
    float predictNearestApproachTime(const D3DXVECTOR2& obstacleVelocity,
                                     const D3DXVECTOR2& obstaclePosition) const;
    // The distance between the agent and the obstacle at time t; the obstacle's position then
    // goes to obstacleAt.
    float computeNearestApproachPositions(const D3DXVECTOR2& obstacleForward,
                                          const D3DXVECTOR2& obstaclePosition, float t, float obstacleSpeed,
                                          D3DXVECTOR2& obstacleAt) const;
    // Owner only; the seventh and later ones are ignored.
    void addStaticObstacle(const D3DXVECTOR2& position, float radius);
    void clearStaticObstacles() { staticObstacleCount = 0; }
    void addDynamicObstacle(PathAgent* other);
    // The side step away from the earliest predicted collision within 3 s (or from a close
    // obstacle).
    D3DXVECTOR2 avoidance(const NavigationSettings& settings) const;

    LiveObject* owner = nullptr;
    Placement placement = OnMap;
    State state = Idle;
    float radius;
    float speed;
    D3DXVECTOR2 position;
    D3DXVECTOR2 forward;
    D3DXVECTOR2 target;
    // Stored from the target (first point) back to the start (last point); used from the back.
    Path2d way;
    float wayTime = 0.0f;
    bool moved = false;
    uint32_t cellType = 1;
    uint16_t islandId = 0;
    D3DXVECTOR2 velocity;
    D3DXVECTOR2 steering;
    StaticObstacle staticObstacles[maxObstacles];
    uint32_t staticObstacleCount = 0;
    PathAgent* dynamicObstacles[maxObstacles];
    uint32_t dynamicObstacleCount = 0;
    // The leaf that held position when last looked up; nulled when the tree is rebuilt.
    const QuadTreeOptimized* quadNode = nullptr;

private:
    static uint64_t pack(const D3DXVECTOR2& v) { return bitCast<uint64_t>(v); }
    static D3DXVECTOR2 unpack(uint64_t bits) { return bitCast<D3DXVECTOR2>(bits); }

    // Step 1 of update: the neighbours of this step become the dynamic obstacles.
    void gatherDynamicObstacles(const PathAgentManager& manager, NeighboursBuffer* neighbours,
                                const NavigationSettings& settings);
    // Step 4 of update: drops the reached way points; false when the agent does not move
    // this step, else the segment to follow.
    bool advanceWayPoint(const NavigationSettings& settings, D3DXVECTOR2& segmentStart,
                         D3DXVECTOR2& segmentEnd);

    std::atomic<uint64_t> publishedPosition{0};
    std::atomic<uint64_t> publishedVelocity{0};
    std::atomic<uint64_t> publishedForward{0};
};

} // namespace QNL
