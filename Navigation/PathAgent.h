// The steering agent of a moving living object, owned by the path-agent manager. (Stand-in:
// the fields its owner reads and writes, and a straight walk to its target; path search,
// smoothing along a way and the agent grid come with the path agents.)
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace QNL {

class PathAgentManager;

// A static obstacle the agent steers around: its centre on the ground plane and its radius.
struct AgentObstacle {
    float x = 0.0f;
    float y = 0.0f;
    float radius = 0.0f;
};

class PathAgent {
public:
    static constexpr size_t maxStaticObstacles = 6;

    PathAgent(void* owner, float x, float y, float speed, float radius);

    // Clears the target and the way.
    void resetTarget();
    // Sets a target point; the agent walks there at its speed (movement state 3).
    void setTarget(float x, float y);
    bool hasTarget() const { return hasTarget_; }
    float targetX() const { return targetX_; }
    float targetY() const { return targetY_; }

    // The direction blended towards the next way point; the heading of the walk.
    void smoothDirectionToPath(float& outX, float& outY) const;

    // Offers a static obstacle; the seventh and later ones are ignored.
    void addStaticObstacle(float x, float y, float radius);
    void clearStaticObstacles() { staticObstacles.clear(); }

    void* owner;
    float x;
    float y;
    // 0 visible, 2 hidden (written by the owner); 1 stranded off the walkable area.
    int32_t mode = 0;
    // 3 and 4 while walking a way.
    int32_t movementState = 0;
    bool moved = false;
    float speed;
    float radius;
    uint8_t cellType = 1;
    uint16_t islandId = 0;
    float velocityX = 0.0f;
    float velocityY = 0.0f;
    std::vector<AgentObstacle> staticObstacles;
    // The agent-grid cell the agent was filed in (the manager's key).
    std::atomic<uint32_t> gridCell{UINT32_MAX};

private:
    friend class PathAgentManager;
    bool hasTarget_ = false;
    float targetX_ = 0.0f;
    float targetY_ = 0.0f;
};

} // namespace QNL
