#include "Navigation/PathAgent.h"

#include "Navigation/MapQuadTree.h"
#include "Navigation/PathAgentManager.h"
#include "Navigation/PathfinderInfoBase.h"
#include "Navigation/PathfindingA.h"
#include "Navigation/QuadTree.h"
#include "Navigation/QuadTreeOptimized.h"

#include <engine/core/Guarded.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace QNL {

static_assert(sizeof(D3DXVECTOR2) == sizeof(uint64_t), "a published vector is one 64-bit word");

namespace {

// The whole step of the nearest-approach prediction.
constexpr float avoidanceHorizon = 3.0f;
// Cosines beyond which a threat counts as head-on or as going our way.
constexpr float parallelLimit = 0.707f;
// Squared lengths at or below which a vector counts as no direction.
constexpr float minLengthSq = 0.001f;
// What the nearest-node search of updatePosition reaches and how far inside a node it puts the agent.
constexpr float snapRadius = 10.0f;
constexpr float snapInset = 0.05f;

float dot(const D3DXVECTOR2& a, const D3DXVECTOR2& b) {
    return a.x * b.x + a.y * b.y;
}

float lengthSq(const D3DXVECTOR2& v) {
    return dot(v, v);
}

} // namespace

D3DXVECTOR2 vecLimit(const D3DXVECTOR2& v, float limit) {
    D3DXVECTOR2 result = v;
    guardedStep(QNL_HERE, "vecLimit", [&] {
        const float l2 = lengthSq(v);
        if (l2 > limit * limit)
            result = v * (limit / std::sqrt(l2));
    });
    return result;
}

D3DXVECTOR2 getNormalWayPoint(const D3DXVECTOR2& p, const D3DXVECTOR2& a, const D3DXVECTOR2& b) {
    D3DXVECTOR2 result = b;
    guardedStep(QNL_HERE, "getNormalWayPoint", [&] {
        const D3DXVECTOR2 ab = b - a;
        const float l2 = lengthSq(ab);
        if (l2 < minLengthSq)
            return;
        if (lengthSq(p - a) < minLengthSq) {
            result = a;
            return;
        }
        const D3DXVECTOR2 d = ab / std::sqrt(l2);
        const float t = dot(d, p - a);
        if (t < 0.0f)
            result = a;
        else if (t * t > l2)
            result = b;
        else
            result = a + d * t;
    });
    return result;
}

PathAgent::PathAgent(const D3DXVECTOR2& position, float radius, float speed)
    : radius(radius), speed(speed), position(position), forward(1.0f, 0.0f), target(0.0f, 0.0f),
      velocity(0.0f, 0.0f), steering(0.0f, 0.0f), staticObstacles{}, dynamicObstacles{} {
    guardedStep(QNL_HERE, "PathAgent.PathAgent", [&] {
        publishMotion();
        resetTarget();
    });
}

void PathAgent::publishMotion() {
    publishedPosition.store(pack(position), std::memory_order_relaxed);
    publishedVelocity.store(pack(velocity), std::memory_order_relaxed);
    publishedForward.store(pack(forward), std::memory_order_relaxed);
}

void PathAgent::resetTarget() {
    guardedStep(QNL_HERE, "PathAgent.resetTarget", [&] {
        way.clear();
        state = Idle;
        target = position;
        wayTime = 0.0f;
    });
}

void PathAgent::updatePath(const MapQuadTree& tree) {
    guardedStep(QNL_HERE, "PathAgent.updatePath", [&] {
        if (state != WayRequested && state != WayUpdate)
            return;
        way.clear();
        if (tree.getWay(position, target, way.points)) {
            state = Following;
            wayTime = 0.0f;
        } else {
            state = NoWay;
        }
    });
}

void PathAgent::update(PathAgentManager& manager, NeighboursBuffer* neighbours, float dt, bool publish) {
    guardedStep(QNL_HERE, "PathAgent.update", [&] {
        const NavigationSettings& settings = manager.getSettings();
        gatherDynamicObstacles(manager, neighbours, settings);
        if (state != WayUpdate && state != Following)
            return;
        wayTime += dt;
        D3DXVECTOR2 segmentStart, segmentEnd;
        if (!advanceWayPoint(settings, segmentStart, segmentEnd))
            return;
        // A speed of no number, below 0 or infinite moves the agent nowhere, as 0 does: its
        // forces would be no numbers and carry it off the map.
        if (speed >= 0.0f && speed <= FLT_MAX) {
            const float arrival = arrivalRadius(settings, dt);

            const D3DXVECTOR2 predicted = position + forward * settings.pathPredictLen;
            const D3DXVECTOR2 onWay = getNormalWayPoint(predicted, segmentStart, segmentEnd);
            D3DXVECTOR2 correction(0.0f, 0.0f);
            if (std::sqrt(lengthSq(predicted - onWay)) > settings.pathRadius)
                correction = seek(onWay, arrival, settings.forceMax) * settings.followPathForce;
            const D3DXVECTOR2 towardsPoint =
                seek(segmentEnd, arrival, settings.forceMax) * settings.seekForce;
            const D3DXVECTOR2 aside = avoidance(settings) * settings.avoidanceForce;
            const D3DXVECTOR2 total = correction + (towardsPoint + aside);

            steering = steering + (total - steering) * steeringSmoothing(dt);
            velocity = vecLimit(velocity + steering, speed);
            position += velocity * dt;
            const float v2 = lengthSq(velocity);
            if (v2 > minLengthSq)
                forward = velocity / std::sqrt(v2);
        } else {
            velocity = D3DXVECTOR2(0.0f, 0.0f);
        }

        const PathfindingA* pathfinder = manager.getPathfinder();
        if (const MapQuadTree* tree = pathfinder ? pathfinder->getQuadTree() : nullptr)
            updatePosition(*tree, publish);
        else if (publish)
            publishMotion();
        moved = true;
    });
}

void PathAgent::gatherDynamicObstacles(const PathAgentManager& manager, NeighboursBuffer* neighbours,
                                       const NavigationSettings& settings) {
    dynamicObstacleCount = 0;
    if (!settings.obstacleAvoidanceFlag || !neighbours)
        return;
    manager.findNeighbours(settings.obstacleDynamicFindRadius, position, this, neighbours);
    for (uint32_t i = 0; i < neighbours->count; ++i)
        addDynamicObstacle(neighbours->entries[i].agent);
}

bool PathAgent::advanceWayPoint(const NavigationSettings& settings, D3DXVECTOR2& segmentStart,
                                D3DXVECTOR2& segmentEnd) {
    std::vector<D3DXVECTOR2>& points = way.points;
    for (;;) {
        size_t n = points.size();
        if (n < 2)
            return false;
        segmentStart = points[n - 1];
        segmentEnd = points[n - 2];
        if (n > 2) {
            const D3DXVECTOR2& following = points[n - 3];
            const D3DXVECTOR2 onCurrent = getNormalWayPoint(position, segmentStart, segmentEnd);
            const D3DXVECTOR2 onFollowing = getNormalWayPoint(position, segmentEnd, following);
            if (lengthSq(position - onCurrent) > lengthSq(position - onFollowing)) {
                segmentStart = segmentEnd;
                segmentEnd = following;
                points.pop_back();
                way.lengthValid = false;
                --n;
            }
        }
        const float finish = n == 2 ? settings.wayEndPointFinishDistance : settings.wayPointFinishDistance;
        const float toEndSq = lengthSq(segmentEnd - position);
        if (toEndSq < finish * finish) {
            points.pop_back();
            way.lengthValid = false;
            if (points.size() < 2)
                way.clear();
            continue;
        }
        return toEndSq > minLengthSq;
    }
}

float PathAgent::arrivalRadius(const NavigationSettings& settings, float dt) {
    if (dt <= settings.arrivalTimeMin)
        return settings.arrivalRadiusMin;
    if (dt >= settings.arrivalTimeMax)
        return settings.arrivalRadiusMax;
    return settings.arrivalRadiusMin + (dt - settings.arrivalTimeMin) *
                                           (settings.arrivalRadiusMax - settings.arrivalRadiusMin) /
                                           (settings.arrivalTimeMax - settings.arrivalTimeMin);
}

float PathAgent::steeringSmoothing(float dt) {
    return std::min(0.6f, std::max(0.15f, dt * 10.0f));
}

void PathAgent::teleport(const MapQuadTree& tree, const D3DXVECTOR2& p) {
    guardedStep(QNL_HERE, "PathAgent.teleport", [&] {
        position = p;
        updatePosition(tree);
        if (placement == OnMap && state == Following) {
            way.clear();
            state = WayRequested;
        }
    });
}

uint16_t PathAgent::updatePosition(const MapQuadTree& tree, bool publish) {
    guardedStep(QNL_HERE, "PathAgent.updatePosition", [&] {
        if (quadNode && !quadNode->rect.contains(position))
            quadNode = nullptr;
        const QuadTreeOptimized* node = quadNode;
        if (!node && tree.optimizedRoot)
            node = tree.optimizedRoot->findQuad(position);
        if (!node) {
            D3DXVECTOR2 snapped;
            node = tree.findNearestNode(snapRadius, position, &snapped, QuadTree::anyCellType, snapInset);
            if (node)
                position = snapped;
        }
        if (node) {
            quadNode = node;
            cellType = node->cellType;
            islandId = node->island;
        } else {
            quadNode = nullptr;
            cellType = 1;
            islandId = 0;
            placement = Lost;
        }
        if (publish)
            publishMotion();
    });
    return islandId;
}

D3DXVECTOR2 PathAgent::smoothDirectionToPath(const D3DXVECTOR2& direction, float scale) const {
    D3DXVECTOR2 result = direction;
    guardedStep(QNL_HERE, "PathAgent.smoothDirectionToPath", [&] {
        const size_t n = way.points.size();
        if (n < 2)
            return;
        const D3DXVECTOR2 towards = way.points[n - 2] - position;
        const float t2 = lengthSq(towards);
        if (t2 < minLengthSq)
            return;
        const D3DXVECTOR2 blended = direction + towards / std::sqrt(t2) * scale;
        const float b2 = lengthSq(blended);
        // Exactly opposite at scale 1: no direction to blend to, the given one stays.
        if (b2 > 0.0f)
            result = blended / std::sqrt(b2);
    });
    return result;
}

// --- steering ---

D3DXVECTOR2 PathAgent::seek(const D3DXVECTOR2& target, float radius, float limit) const {
    D3DXVECTOR2 force(0.0f, 0.0f);
    guardedStep(QNL_HERE, "PathAgent.seek", [&] {
        const D3DXVECTOR2 offset = target - position;
        const float distance = std::sqrt(lengthSq(offset));
        if (distance < 0.001f)
            return;
        float desiredSpeed = speed;
        if (radius > distance)
            desiredSpeed = desiredSpeed * distance / radius;
        force = vecLimit(offset / distance * desiredSpeed - velocity, limit);
    });
    return force;
}

D3DXVECTOR2 PathAgent::parallelComponent(const D3DXVECTOR2& v, const D3DXVECTOR2& basis) {
    D3DXVECTOR2 result(0.0f, 0.0f);
    guardedStep(QNL_HERE, "PathAgent.parallelComponent", [&] { result = basis * dot(v, basis); });
    return result;
}

D3DXVECTOR2 PathAgent::perpendicularComponent(const D3DXVECTOR2& v, const D3DXVECTOR2& basis) {
    D3DXVECTOR2 result(0.0f, 0.0f);
    guardedStep(QNL_HERE, "PathAgent.perpendicularComponent", [&] { result = v - basis * dot(v, basis); });
    return result;
}

float PathAgent::predictNearestApproachTime(const D3DXVECTOR2& obstacleVelocity,
                                            const D3DXVECTOR2& obstaclePosition) const {
    float t = 0.0f;
    guardedStep(QNL_HERE, "PathAgent.predictNearestApproachTime", [&] {
        const D3DXVECTOR2 relative = obstacleVelocity - velocity;
        const float relativeSpeed = std::sqrt(lengthSq(relative));
        if (relativeSpeed == 0.0f)
            return;
        t = dot(relative / relativeSpeed, position - obstaclePosition) / relativeSpeed;
    });
    return t;
}

float PathAgent::computeNearestApproachPositions(const D3DXVECTOR2& obstacleForward,
                                                 const D3DXVECTOR2& obstaclePosition, float t,
                                                 float obstacleSpeed, D3DXVECTOR2& obstacleAt) const {
    float distance = 0.0f;
    guardedStep(QNL_HERE, "PathAgent.computeNearestApproachPositions", [&] {
        const D3DXVECTOR2 ours = position + forward * speed * t;
        obstacleAt = obstaclePosition + obstacleForward * obstacleSpeed * t;
        distance = std::sqrt(lengthSq(ours - obstacleAt));
    });
    return distance;
}

void PathAgent::addStaticObstacle(const D3DXVECTOR2& position, float radius) {
    guardedStep(QNL_HERE, "PathAgent.addStaticObstacle", [&] {
        if (staticObstacleCount < maxObstacles)
            staticObstacles[staticObstacleCount++] = StaticObstacle{position, radius};
    });
}

void PathAgent::addDynamicObstacle(PathAgent* other) {
    guardedStep(QNL_HERE, "PathAgent.addDynamicObstacle", [&] {
        if (dynamicObstacleCount < maxObstacles)
            dynamicObstacles[dynamicObstacleCount++] = other;
    });
}

D3DXVECTOR2 PathAgent::avoidance(const NavigationSettings& settings) const {
    D3DXVECTOR2 force(0.0f, 0.0f);
    guardedStep(QNL_HERE, "PathAgent.avoidance", [&] {
        // Steers sideways away from an obstacle that already touches us.
        const auto stepAsideFrom = [&](const D3DXVECTOR2& obstacle) {
            force = vecLimit(perpendicularComponent(position - obstacle, forward) * speed, settings.forceMax);
        };
        const float threshold = 2.0f * radius;
        float earliest = avoidanceHorizon;
        bool threat = false;
        D3DXVECTOR2 approach(0.0f, 0.0f), threatPosition(0.0f, 0.0f), threatForward(0.0f, 0.0f),
            threatVelocity(0.0f, 0.0f);

        const D3DXVECTOR2 still(0.0f, 0.0f);
        for (uint32_t i = 0; i < staticObstacleCount; ++i) {
            const StaticObstacle& o = staticObstacles[i];
            if (settings.avoidCloseStaticObstacle && settings.separationDistance + o.radius + radius >
                                                         std::sqrt(lengthSq(o.position - position))) {
                stepAsideFrom(o.position);
                return;
            }
            const float t = predictNearestApproachTime(still, o.position);
            if (t >= 0.0f && t < earliest) {
                D3DXVECTOR2 at;
                if (computeNearestApproachPositions(still, o.position, t, 0.0f, at) < threshold) {
                    threat = true;
                    earliest = t;
                    approach = o.position;
                    threatPosition = o.position;
                    threatForward = -forward;
                    threatVelocity = still;
                }
            }
        }
        for (uint32_t i = 0; i < dynamicObstacleCount; ++i) {
            const PathAgent& other = *dynamicObstacles[i];
            const D3DXVECTOR2 otherPosition = other.sharedPosition();
            if (settings.avoidCloseDynamicObstacle && settings.separationDistance + other.radius + radius >
                                                          std::sqrt(lengthSq(otherPosition - position))) {
                stepAsideFrom(otherPosition);
                return;
            }
            const D3DXVECTOR2 otherVelocity = other.sharedVelocity();
            const float t = predictNearestApproachTime(otherVelocity, otherPosition);
            if (t >= 0.0f && t < earliest) {
                const D3DXVECTOR2 otherForward = other.sharedForward();
                D3DXVECTOR2 at;
                if (computeNearestApproachPositions(otherForward, otherPosition, t, other.speed, at) <
                    threshold) {
                    threat = true;
                    earliest = t;
                    approach = at;
                    threatPosition = otherPosition;
                    threatForward = otherForward;
                    threatVelocity = otherVelocity;
                }
            }
        }
        if (!threat)
            return;

        const D3DXVECTOR2 side(-forward.y, forward.x);
        const float alignment = dot(forward, threatForward);
        D3DXVECTOR2 offset;
        if (alignment < -parallelLimit)
            offset = approach - position;
        else if (alignment > parallelLimit)
            offset = threatPosition - position;
        else
            offset = threatVelocity;
        const float steer = dot(offset, side) > 0.0f ? -1.0f : 1.0f;
        force = vecLimit(side * steer * speed, settings.forceMax);
    });
    return force;
}

} // namespace QNL
