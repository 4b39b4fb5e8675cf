// Where a walker reaches the building: the door, the materials point or a walkable point near
// the outline, by the building's state; and whether a live object can walk there.
#include "game/buildings/Building.h"

#include "game/config/BuildingConfig.h"
#include "game/map/GameMap.h"
#include "game/world/LiveObject.h"

#include <Navigation/MapQuadTree.h>
#include <engine/core/Guarded.h>
#include <engine/core/MathUtils.h>

#include <cmath>

#if __has_include("game/buildings/ResourceGroup.h")
#include "game/buildings/ResourceGroup.h"
#endif

namespace QNL {

namespace {

constexpr float doorSnapRadius = 0.75f;
constexpr float materialsSnapRadius = 1.5f;
constexpr float outlineSearchRadius = 10.0f;
// The outline fallback takes a node only strictly nearer than 3 to the outline point.
constexpr float outlineAcceptDistanceSq = 9.0f;
constexpr uint32_t doorIslandMask = 0xFFFF;
constexpr float doorSampleStep = 0.05f;

const MapQuadTree* doorQuadTree() {
    return GameMap::getInstance()->getQuadTree();
}

// Moves the point onto the nearest walkable node within the radius; unchanged when none.
void doorSnapToNavigation(D3DXVECTOR3& point, float radius) {
    const MapQuadTree* tree = doorQuadTree();
    if (!tree)
        return;
    D3DXVECTOR2 snapped;
    if (tree->findNearestNode(radius, D3DXVECTOR2(point.x, point.z), &snapped, doorIslandMask, doorSampleStep))
        point = D3DXVECTOR3(snapped.x, 0.0f, snapped.y);
}

bool doorMaterialsAllowed(const BuildingConfig* config, const ResourceGroup* group) {
    return config && !config->materialGroupPosIgnore && group;
}

} // namespace

D3DXVECTOR2 Building::turnAboutVertical(float x, float z, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    return D3DXVECTOR2(x * c + z * s, z * c - x * s);
}

void Building::updateDoorPoint() {
    if (config && config->haveDoor) {
        const D3DXVECTOR2 offset = turnAboutVertical(config->doorOffset.x, config->doorOffset.y, angle);
        doorPoint = D3DXVECTOR3(center.x + offset.x, 0.0f, center.y + offset.y);
        doorSnapToNavigation(doorPoint, doorSnapRadius);
    }
    if (materialsGroup) {
        const D3DXVECTOR3& piles = materialsGroup->getPos();
        materialsPoint = D3DXVECTOR3(piles.x, 0.0f, piles.z);
        doorSnapToNavigation(materialsPoint, materialsSnapRadius);
    }
}

bool Building::getDoorPosition(const D3DXVECTOR2& from, D3DXVECTOR3& out) const {
    bool found = false;
    guardedStep(QNL_HERE, "Building.getDoorPosition", [&] {
        if (getType() == Road) {
            // The road's height comes from its script; the cache is the building's own.
            out = const_cast<Building*>(this)->getPos3D();
            found = true;
            return;
        }
        const unsigned int state = getState();
        guardedStep(QNL_HERE, "Building.getDoorPosition(step1)", [&] {
            if (state != BUILDING_DEMOLITION || isStorageEmpty())
                return;
            if (hasFlag(DEMOLISH_ORDERED)) {
                if (haveDoor()) {
                    out = doorPoint;
                    found = true;
                }
            } else if (doorMaterialsAllowed(config, materialsGroup)) {
                out = materialsPoint;
                found = true;
            }
        });
        if (found)
            return;
        guardedStep(QNL_HERE, "Building.getDoorPosition(step2)", [&] {
            if (state == BUILDING_BUILT && haveDoor()) {
                out = doorPoint;
                found = true;
            }
        });
        if (found)
            return;
        guardedStep(QNL_HERE, "Building.getDoorPosition(step3)", [&] {
            const bool early = state == BUILDING_PLACED ||
                               (state == BUILDING_CONSTRUCTION &&
                                (!hasFlag(COMPLETE) || hasFlag(UPGRADING) || hasFlag(REVERTING)));
            if (early && doorMaterialsAllowed(config, materialsGroup)) {
                out = materialsPoint;
                found = true;
            }
        });
        if (found)
            return;
        // The nearest point of the outline; on a tie the earlier side wins.
        D3DXVECTOR2 outline(0.0f, 0.0f);
        guardedStep(QNL_HERE, "Building.getDoorPosition(step4)", [&] {
            const D3DXVECTOR2& pt1 = area.corners[0];
            const D3DXVECTOR2& pt2 = area.corners[3];
            const D3DXVECTOR2& pt3 = area.corners[1];
            const D3DXVECTOR2& pt4 = area.corners[2];
            const D3DXVECTOR2 sides[4][2] = {{pt1, pt2}, {pt2, pt4}, {pt4, pt3}, {pt1, pt3}};
            float best = 0.0f;
            for (int i = 0; i < 4; ++i) {
                D3DXVECTOR2 point;
                const float distance = distanceSqToSegment(from, sides[i][0], sides[i][1], point.x, point.y);
                if (i == 0 || distance < best) {
                    best = distance;
                    outline = point;
                }
            }
        });
        guardedStep(QNL_HERE, "Building.getDoorPosition(step4)", [&] {
            const MapQuadTree* tree = doorQuadTree();
            if (!tree)
                return;
            D3DXVECTOR2 node;
            if (!tree->findNearestNode(outlineSearchRadius, outline, &node, doorIslandMask, doorSampleStep))
                return;
            const float dx = outline.x - node.x, dz = outline.y - node.y;
            if (dx * dx + dz * dz < outlineAcceptDistanceSq) {
                out = D3DXVECTOR3(node.x, 0.0f, node.y);
                found = true;
            }
        });
    });
    return found;
}

D3DXVECTOR3 Building::getDoorPositionFor(const LiveObject* liveObject) const {
    const D3DXVECTOR2 position = getPos();
    D3DXVECTOR3 target(position.x, 0.0f, position.y);
    getDoorPosition(liveObject ? liveObject->getPos() : position, target);
    return target;
}

bool Building::doorDecidesReach() const {
    const unsigned int state = getState();
    return haveDoor() && (state == BUILDING_BUILT ||
                          (state == BUILDING_DEMOLITION && !isStorageEmpty() && hasFlag(DEMOLISH_ORDERED)));
}

bool Building::doorLeafForAll(const QuadTreeOptimized*& leaf) const {
    if (!doorDecidesReach())
        return false;
    const MapQuadTree* tree = GameMap::getInstance()->getQuadTree();
    leaf = tree && tree->optimizedRoot ? tree->findQuad(D3DXVECTOR2(doorPoint.x, doorPoint.z)) : nullptr;
    return true;
}

bool Building::canReach(const LiveObject* object) const {
    if (!object)
        return false;
    if (doorDecidesReach())
        return object->canWalk(D3DXVECTOR2(doorPoint.x, doorPoint.z));
    D3DXVECTOR3 target;
    if (!getDoorPosition(object->getPos(), target))
        return false;
    return object->canWalk(D3DXVECTOR2(target.x, target.z));
}

} // namespace QNL
