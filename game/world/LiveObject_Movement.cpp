#include "game/world/LiveObject.h"

#include "game/citizens/Human.h"
#include "game/config/GameConfig.h"
#include "game/config/ResourceConfig.h"
#include "game/config/ResourceSourceConfig.h"
#include "game/map/GameMap.h"
#include "game/terrain/PathfinderInfo.h"
#include "game/world/Animal.h"
#include "game/world/GameResource.h"
#include "game/world/GameResourcesGrid.h"

#include <engine/scene/SkeletalCharacter.h>

#include <Navigation/MapQuadTree.h>
#include <Navigation/PathAgent.h>
#include <Navigation/PathAgentManager.h>
#include <Navigation/PathfindingA.h>
#include <Navigation/QuadTreeOptimized.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace QNL {

namespace {
constexpr float radToDeg = 57.29578f;
constexpr float radiansPerDegree = 0.017453292f;
// Every cell type for the nearest-node searches.
constexpr uint32_t anyCellType = 0xFFFF;

// Degrees in [0, 360).
float wrapDegrees(float d) {
    d = std::fmod(d, 360.0f);
    return d < 0.0f ? d + 360.0f : d;
}

// A resource pile's obstacle radius.
constexpr float pileObstacleRadius = 0.4f;
// Sources with a smaller collision radius are walked through.
constexpr float leastCollisionRadius = 0.0001f;

// The sources of a resource grid within a circle that have a collision radius, as obstacles of
// that radius at their ground.
struct SourceObstacleCollector {
    float x = 0.0f;
    float y = 0.0f;
    float radius = 0.0f;
    std::vector<LiveObstacle>* obstacles = nullptr;

    void visit(GameResourceSource* source) {
        const ResourceSourceConfig* config = source->getCfg();
        const float collision = config ? config->getCollisionRadius() : 0.0f;
        if (!(collision > leastCollisionRadius))
            return;
        const D3DXVECTOR2 p = source->getPos();
        const float dx = p.x - x, dy = p.y - y;
        if (radius * radius > dx * dx + dy * dy)
            obstacles->push_back(LiveObstacle{p.x, source->getTerrainHeight(), p.y, collision});
    }
};
} // namespace

bool LiveObject::createPathAgent(const D3DXVECTOR3& position) {
    GameMap* map = GameMap::getInstance();
    PathAgentManager* agents = map->getPathAgentManager();
    if (agent_) {
        placelessPos_ = agent_->position;
        if (agents)
            agents->removeAgent(agent_);
        agent_ = nullptr;
    }
    const MapQuadTree* tree = map->getQuadTree();
    if (!agents || !tree || !tree->optimizedRoot)
        return false;
    agent_ = agents->createAgent(D3DXVECTOR2(position.x, position.z), getRadius(), currentSpeed_);
    if (!agent_)
        return false;
    agent_->owner = this;
    return true;
}

void LiveObject::forgetPathAgent() {
    if (!agent_)
        return;
    placelessPos_ = agent_->position;
    agent_ = nullptr;
}

D3DXVECTOR3 LiveObject::getPos3D() const {
    const D3DXVECTOR2 at = getPos();
    return D3DXVECTOR3(at.x, height_, at.y);
}

void LiveObject::setDir(const D3DXVECTOR2& dir) {
    facingX_ = dir.x;
    facingY_ = dir.y;
}

uint8_t LiveObject::teleportTo(const D3DXVECTOR2& point) {
    const uint8_t previous = cellType_;
    if (!agent_) {
        // An object whose agent went with an old landscape gets a new one there, once the
        // navigation is built; until then it stands there without one.
        placelessPos_ = point;
        createPathAgent(D3DXVECTOR3(point.x, 0.0f, point.y));
    } else if (PathAgentManager* agents = GameMap::getInstance()->getPathAgentManager()) {
        agents->teleportAgent(agent_, point);
    }
    refreshGround();
    return previous;
}

void LiveObject::refreshGround() {
    if (!agent_) {
        height_ = GameMap::getInstance()->getTerrainHeight(placelessPos_.x, placelessPos_.y);
        return;
    }
    const uint8_t cellType = static_cast<uint8_t>(agent_->cellType);
    height_ =
        GameMap::getInstance()->getPavementOrTerrainHeight(cellType, agent_->position.x, agent_->position.y);
    // Roads make walkers faster.
    if (cellType != cellType_) {
        cellType_ = cellType;
        currentSpeed_ = getCurrentSpeed();
    }
}

bool LiveObject::rotateTo(const D3DXVECTOR2& target, uint64_t ms) {
    const float a = std::atan2(facingY_, facingX_);
    const float b = std::atan2(target.y, target.x);
    const float from = wrapDegrees(a * radToDeg);
    const float to = wrapDegrees(b * radToDeg);
    float d = to - from;
    if (d > 180.0f)
        d -= 360.0f;
    else if (d < -180.0f)
        d += 360.0f;
    // Compared on the circle: facing west, one angle may read +180 degrees and the other -180.
    const float distance = std::fabs(d);
    if (distance <= 0.0001f * radToDeg)
        return true;
    const float step = static_cast<float>(ms) * 0.18f;
    const float fraction = distance > 0.0f ? std::min(step, distance) / distance : 1.0f;
    const float angle = (from + d * fraction) * radiansPerDegree;
    facingX_ = std::cos(angle);
    facingY_ = std::sin(angle);
    return false;
}

void LiveObject::faceWay(uint64_t ms) {
    const float scale = GameMap::getInstance()->getPathfinderInfo()->smoothDirToPathScale;
    const D3DXVECTOR2 s = agent_->smoothDirectionToPath(agent_->forward, scale);
    const float g = std::min(static_cast<float>(ms) * 0.005f, 1.0f);
    float wx = facingX_ * (1.0f - g) + s.x * g;
    float wy = facingY_ * (1.0f - g) + s.y * g;
    const float length = std::sqrt(wx * wx + wy * wy);
    if (length < 1e-6f)
        return;
    wx /= length;
    wy /= length;
    rotateTo(D3DXVECTOR2(wx, wy), ms);
}

void LiveObject::stopMoving() {
    if (agent_)
        agent_->resetTarget();
}

bool LiveObject::canWalk(const D3DXVECTOR2& point) const {
    const MapQuadTree* tree = GameMap::getInstance()->getQuadTree();
    if (!agent_ || !tree || !tree->optimizedRoot)
        return false;
    return PathAgentManager::canWay(agent_, tree->findQuad(point));
}

bool LiveObject::canWalkTo(const QuadTreeOptimized* leaf) const {
    return agent_ && leaf && PathAgentManager::canWay(agent_, leaf);
}

D3DXVECTOR3 LiveObject::findRandomWalkPos(float distance, float shortest, float longest) const {
    const D3DXVECTOR2 start = getPos();
    // A point reachable by a way of length shortest to longest, once the navigation is built.
    if (const MapQuadTree* tree = GameMap::getInstance()->getQuadTree(); tree && tree->optimizedRoot) {
        const D3DXVECTOR2 point = tree->getRandWayPoint(start, distance, shortest, longest);
        return D3DXVECTOR3(point.x, 0.0f, point.y);
    }
    // No navigation yet: stay.
    return D3DXVECTOR3(start.x, 0.0f, start.y);
}

void LiveObject::refreshObstacles(uint64_t ms) {
    const PathfinderInfo* settings = GameMap::getInstance()->getPathfinderInfo();
    if (!settings->obstacleAvoidanceFlag || !agent_)
        return;
    const D3DXVECTOR2 at = getPos();
    obstacleTimer_ += static_cast<uint32_t>(ms);
    if (obstacleTimer_ >= settings->obstacleStaticUpdateTimer) {
        obstacleTimer_ = 0;
        obstacles_.clear();
        GameMap* map = GameMap::getInstance();
        SourceObstacleCollector sources;
        sources.x = at.x;
        sources.y = at.y;
        sources.radius = settings->obstacleStaticFindRadius;
        sources.obstacles = &obstacles_;
        for (const ResourceGridBase* grid : {map->bigResourceGrid.get(), map->smallResourceGrid.get()})
            if (grid)
                GameResourcesGrid::visitInRadius(*grid, sources);
        std::vector<D3DXVECTOR2> piles;
        map->collectResourceOutsInRadius(at.x, at.y, settings->obstacleStaticFindRadius, piles);
        for (const D3DXVECTOR2& pile : piles)
            obstacles_.push_back(
                LiveObstacle{pile.x, map->getTerrainHeight(pile.x, pile.y), pile.y, pileObstacleRadius});
        const auto edge = [at](const LiveObstacle& o) {
            return std::hypot(o.x - at.x, o.y - at.y) - o.radius;
        };
        std::sort(obstacles_.begin(), obstacles_.end(),
                  [&edge](const LiveObstacle& a, const LiveObstacle& b) { return edge(a) < edge(b); });
    }
    agent_->clearStaticObstacles();
    uint32_t offered = 0;
    for (const LiveObstacle& o : obstacles_) {
        if (offered >= settings->obstacleStaticMax)
            break;
        ++offered;
        const float dx = o.x - at.x, dy = o.y - at.y;
        if (o.radius * o.radius > dx * dx + dy * dy)
            continue;
        agent_->addStaticObstacle(D3DXVECTOR2(o.x, o.y), o.radius);
    }
}

bool LiveObject::canSteer() const {
    return !isAnimal() && !haveTasks() && GameMap::getInstance()->hasLandscape();
}

void LiveObject::moveByInput(const D3DXVECTOR3& velocity, uint64_t ms) {
    GameMap* map = GameMap::getInstance();
    if (!canSteer())
        return;
    const bool moving = velocity.x * velocity.x + velocity.y * velocity.y + velocity.z * velocity.z > 0.0001f;
    if (character_) {
        Animal* saddle = static_cast<Human*>(this)->getSaddleAnimal();
        if (saddle) {
            playAnim("skip", false);
            if (SkeletalCharacter* ridden = saddle->getSkeleton())
                if (AnimationLine* line = ridden->getCurrentLine())
                    line->playing = moving;
        } else if (isStorageEmpty()) {
            playAnim(moving ? "forward" : "stay", false);
        } else {
            playAnim(GameConfig::getInstance()->getResourceCfg(getFirstResource()).transportAnimation, false);
            if (AnimationLine* line = character_->getCurrentLine())
                line->playing = moving;
        }
    }
    const float speed = currentSpeed_;
    D3DXVECTOR2 at = getPos();
    bool stepped = false;
    for (uint64_t left = ms; left > 0;) {
        const uint64_t s = std::min<uint64_t>(left, 15);
        left -= s;
        const float scale = speed * static_cast<float>(s) * 0.001f;
        float cx = at.x + velocity.x * scale;
        float cy = at.y + velocity.z * scale;
        const float ch = map->getTerrainHeight(at.x, at.y) + velocity.y * scale;
        float pushX = 0.0f, pushY = 0.0f;
        for (const LiveObstacle& o : obstacles_) {
            const float dx = cx - o.x, dh = ch - o.h, dy = cy - o.y;
            const float c = std::sqrt(dx * dx + dh * dh + dy * dy);
            const float reach = o.radius + getRadius();
            if (c >= reach)
                continue;
            if (c < 1e-6f) {
                pushX += reach;
                continue;
            }
            pushX += dx / c * (reach - c);
            pushY += dy / c * (reach - c);
        }
        cx += pushX;
        cy += pushY;
        const MapQuadTree* tree = map->getQuadTree();
        D3DXVECTOR2 nearest(cx, cy);
        if (!tree || !tree->optimizedRoot ||
            !tree->findNearestNode(3.0f, D3DXVECTOR2(cx, cy), &nearest, anyCellType, 0.005f))
            break;
        at = nearest;
        stepped = true;
    }
    if (stepped)
        teleportTo(at);
}

void LiveObject::updateMoveAnimation(const D3DXVECTOR3& dir, uint32_t gameStep) {
    if (!agent_ || isDieStatus() || getHealth() == 0 || !canSteer())
        return;
    const float flat = std::sqrt(dir.x * dir.x + dir.z * dir.z);
    if (dir.x * dir.x + dir.y * dir.y + dir.z * dir.z > 0.0001f && flat > 1e-6f)
        setDir(D3DXVECTOR2(dir.x / flat, dir.z / flat));
    moveByInput(dir, gameStep);
}

void LiveObject::ejectFromBuildingCell() {
    GameMap* map = GameMap::getInstance();
    PathAgentManager* agents = map->getPathAgentManager();
    MapQuadTree* tree = map->getQuadTree();
    if (!agent_ || !agents || !tree || !tree->optimizedRoot)
        return;
    const D3DXVECTOR2 at = getPos();
    const QuadTreeOptimized* node = tree->findQuad(at);
    if (!node || node->cellType != PathfindingA::cellBuildingState2 || tree->isIslandMultiArea(node->island))
        return;
    const float reach = static_cast<float>(GameConfig::getInstance()->params.getUint("terramorphingSizeMax"));
    // Any ground but building cells and pavement.
    constexpr uint32_t groundTypes = 31;
    D3DXVECTOR2 out = at;
    if (tree->findNearestNode(reach, at, &out, groundTypes, 0.05f))
        agents->teleportAgent(agent_, out);
}

D3DXVECTOR2 LiveObject::getVelocity() const {
    return agent_ ? agent_->sharedVelocity() : D3DXVECTOR2(0.0f, 0.0f);
}

} // namespace QNL
