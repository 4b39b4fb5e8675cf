// The building's share of the navigation: collision lines from its prefabs and walkable points
// sampled over its collision surface, the height of that surface, the collision triangles of
// the scripts, the no-passage icon, decoration instances, the hand-back of waiting resource
// outputs and the cell counts of sizable buildings.
#include "game/buildings/Building.h"

#include "game/config/BuildingConfig.h"
#include "game/config/GameConfig.h"
#include "game/config/PrefabCfg.h"
#include "game/map/GameMap.h"
#include "game/terrain/CollisionModel.h"
#include "game/terrain/GeneratorTri.h"
#include "game/terrain/PathfinderInfo.h"

#include <Navigation/MapQuadTree.h>
#include <Navigation/PathfindingA.h>
#include <Navigation/QuadTreeOptimized.h>
#include <engine/core/Guarded.h>
#include <engine/core/Log.h>
#include <engine/core/MathUtils.h>
#include <engine/core/StringUtils.h>

#include <algorithm>
#include <memory>
#include <string>

namespace QNL {

namespace {

constexpr float probeStartHeight = 500.0f;
constexpr float probeLength = 510.0f;
constexpr float probeSpread = 0.2f;
constexpr uint32_t noPassageIcon = 13;
// The footprint that decides a building without a target point: 3 cells beyond every side.
constexpr int32_t passabilityAreaMargin = 6;
constexpr uint32_t passabilityIslandMask = 0xFFFF;
// The most decoration instances one script call adds.
constexpr int maxGeneratedInstances = 65536;

// The first triangle the downward probe meets; its local height goes to height.
template <class Triangles>
bool passabilityProbe(const Triangles& triangles, const D3DXVECTOR3& origin, float& height) {
    const D3DXVECTOR3 direction(0.0f, -probeLength, 0.0f);
    D3DXVECTOR3 hit;
    for (const CollisionTriangle& triangle : triangles)
        if (intersectRayTriangle(triangle.a, triangle.b, triangle.c, origin, direction, hit)) {
            height = hit.y;
            return true;
        }
    return false;
}

bool passabilityProbeModel(const CollisionModel& model, const D3DXVECTOR3& origin, float& height) {
    const D3DXVECTOR3 direction(0.0f, -probeLength, 0.0f);
    const size_t vertexCount = model.vertices.size();
    D3DXVECTOR3 hit;
    for (size_t i = 0; i + 2 < model.indices.size(); i += 3) {
        const uint32_t ia = model.indices[i], ib = model.indices[i + 1], ic = model.indices[i + 2];
        // A model file with indices past its vertices has no triangle there.
        if (ia >= vertexCount || ib >= vertexCount || ic >= vertexCount)
            continue;
        if (intersectRayTriangle(model.vertices[ia], model.vertices[ib], model.vertices[ic], origin, direction,
                                 hit)) {
            height = hit.y;
            return true;
        }
    }
    return false;
}

// The collision lines of the prefab, each end point (x, 0, z) placed by the matrix.
void passabilityAppendLines(const std::wstring& prefab, const D3DXMATRIX& world,
                            std::vector<CollisionSegment>& segments) {
    const PrefabCfg description = GameConfig::getInstance()->getPrefabCfg(wideToUtf8(prefab));
    for (const CollisionLine& line : description.collisionLines) {
        const D3DXVECTOR3 start(line.x0, 0.0f, line.y0), end(line.x1, 0.0f, line.y1);
        D3DXVECTOR3 worldStart, worldEnd;
        D3DXVec3TransformCoord(&worldStart, &start, &world);
        D3DXVec3TransformCoord(&worldEnd, &end, &world);
        segments.push_back({D3DXVECTOR2(worldStart.x, worldStart.z), D3DXVECTOR2(worldEnd.x, worldEnd.z)});
    }
}

// A point is on the set when the navigation node under it belongs to one of its islands.
bool passabilityOnIslands(const D3DXVECTOR2& point, const std::set<uint16_t>& islands) {
    const MapQuadTree* tree = GameMap::getInstance()->getQuadTree();
    if (!tree)
        return false;
    const QuadTreeOptimized* node = tree->findQuad(point);
    return node && islands.count(node->island) != 0;
}

bool passabilityNamePrefix(const std::string& name, const char* prefix) {
    return name.rfind(prefix, 0) == 0;
}

// The triangle a, b, c turned, when needed, to face up (the probe comes from above).
CollisionTriangle passabilityUpward(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c) {
    const D3DXVECTOR3 ab = b - a, bc = c - b;
    const float up = ab.z * bc.x - ab.x * bc.z;
    return up < 0.0f ? CollisionTriangle{a, c, b} : CollisionTriangle{a, b, c};
}

// Whether the segments p-q and r-s cross (touching counts).
bool passabilitySegmentsCross(const D3DXVECTOR3& p, const D3DXVECTOR3& q, const D3DXVECTOR3& r,
                              const D3DXVECTOR3& s) {
    const auto side = [](const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c) {
        return (b.x - a.x) * (c.z - a.z) - (b.z - a.z) * (c.x - a.x);
    };
    const float d1 = side(r, s, p), d2 = side(r, s, q), d3 = side(p, q, r), d4 = side(p, q, s);
    return ((d1 <= 0.0f && d2 >= 0.0f) || (d1 >= 0.0f && d2 <= 0.0f)) &&
           ((d3 <= 0.0f && d4 >= 0.0f) || (d3 >= 0.0f && d4 <= 0.0f));
}

} // namespace

float Building::getCollisionHeight(float x, float z) const {
    const D3DXVECTOR2 local = turnAboutVertical(x - center.x, z - center.y, -angle);
    const D3DXVECTOR3 origin(local.x, probeStartHeight, local.y);
    float height = 0.0f;
    bool hit = false;
    {
        std::lock_guard<std::mutex> lock(collisionsMutex);
        hit = passabilityProbe(collisions, origin, height);
    }
    if (!hit && !modelName.empty())
        if (PathfinderInfo* info = GameMap::getInstance()->getPathfinderInfo())
            if (const CollisionModel* model = info->getCollisionModel(modelName))
                hit = passabilityProbeModel(*model, origin, height);
    const float terrain = GameMap::getInstance()->getTerrainHeight(x, z);
    return hit ? std::max(pos3D.y + height, terrain) : terrain;
}

void Building::getCollisionGeometry(std::vector<CollisionSegment>& segments, std::vector<D3DXVECTOR2>& points) const {
    GameMap* map = GameMap::getInstance();
    if (config && getState() != BUILDING_TERRAMORPHING && getType() != Pavement) {
        const PathfindingA* pathfinder = map->getPathfinder();
        for (int32_t y = area.y0; y <= area.y1; ++y)
            for (int32_t x = area.x0; x <= area.x1; ++x) {
                if (!area.containCell(x, y))
                    continue;
                // Dry, passable ground needs no points: the grid's own passability stands.
                const bool dry = map->getCellHeight(x, y) > 0.0f && map->getCellHeight(x + 1, y) > 0.0f &&
                                 map->getCellHeight(x, y + 1) > 0.0f && map->getCellHeight(x + 1, y + 1) > 0.0f;
                if (dry && pathfinder && pathfinder->isPassable(x, y))
                    continue;
                for (int j = 0; j < 2; ++j)
                    for (int i = 0; i < 2; ++i) {
                        const float sx = static_cast<float>(x) + 0.25f + 0.5f * static_cast<float>(i);
                        const float sz = static_cast<float>(y) + 0.25f + 0.5f * static_cast<float>(j);
                        const D3DXVECTOR2 probes[5] = {{0.0f, 0.0f},
                                                       {-probeSpread, -probeSpread},
                                                       {-probeSpread, probeSpread},
                                                       {probeSpread, -probeSpread},
                                                       {probeSpread, probeSpread}};
                        bool walkable = true;
                        for (const D3DXVECTOR2& probe : probes)
                            if (!(getCollisionHeight(sx + probe.x, sz + probe.y) > 0.0f)) {
                                walkable = false;
                                break;
                            }
                        if (walkable)
                            points.emplace_back(sx, sz);
                    }
            }
    }
    const D3DXMATRIX world = getWorldMatrix();
    const std::wstring prefab = getStatePrefabName();
    if (!prefab.empty())
        passabilityAppendLines(prefab, world, segments);
    // Each record's lines stand where the extra brush with its key stands.
    for (const AdditionCollision& record : additionCollisions) {
        const auto brush =
            std::find_if(brushes.begin(), brushes.end(), [&record](const BuildingBrush& candidate) {
                return candidate.key == static_cast<uint32_t>(record.brushKey);
            });
        passabilityAppendLines(record.prefab, brush == brushes.end() ? world : brush->local * world,
                               segments);
    }
}

void Building::addCollisionTriangle(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c) {
    std::lock_guard<std::mutex> lock(collisionsMutex);
    collisions.push_back({a, b, c});
}

void Building::addCollisionQuad(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c,
                                const D3DXVECTOR3& d) {
    // Corners given around the quad have the diagonals a-c and b-d; corners given row by row
    // (a b over c d) have a-d and b-c. Either way the quad splits along a diagonal.
    const bool aroundOrder = passabilitySegmentsCross(a, c, b, d);
    const CollisionTriangle first = aroundOrder ? passabilityUpward(a, b, c) : passabilityUpward(a, b, d);
    const CollisionTriangle second = aroundOrder ? passabilityUpward(a, c, d) : passabilityUpward(a, d, c);
    std::lock_guard<std::mutex> lock(collisionsMutex);
    collisions.push_back(first);
    collisions.push_back(second);
}

void Building::clearCollisions() {
    std::lock_guard<std::mutex> lock(collisionsMutex);
    collisions.clear();
}

void Building::checkPassability(const std::set<uint16_t>& islands) {
    // 0 undecided, 1 hide, 2 show.
    int decision = 0;
    guardedStep(QNL_HERE, "Building.checkPassability(1)", [&] {
        if (islands.empty())
            decision = 1;
    });
    if (decision == 0) {
        std::lock_guard<std::mutex> lock(pivotsMutex);
        guardedStep(QNL_HERE, "Building.checkPassability(2)", [&] {
            const unsigned int state = getState();
            const bool building = state == BUILDING_TERRAMORPHING || state == BUILDING_RUIN ||
                                  (state == BUILDING_CONSTRUCTION && hasFlag(COMPLETE)) ||
                                  (state == BUILDING_DEMOLITION && isStorageEmpty()) || isDamaged();
            if (!building)
                return;
            decision = 2;
            for (const std::shared_ptr<Pivot>& pivot : pivots)
                if (passabilityNamePrefix(pivot->name, "Build_") &&
                    passabilityOnIslands(D3DXVECTOR2(pivot->getPos3D().x, pivot->getPos3D().z), islands)) {
                    decision = 1;
                    return;
                }
        });
        if (decision == 0)
            guardedStep(QNL_HERE, "Building.checkPassability(3)", [&] {
                if (getState() != BUILDING_BUILT)
                    return;
                const int32_t type = getType();
                if (type == Decorate || type == Bridge || type == Scarecrow) {
                    decision = 1;
                    return;
                }
                for (const std::shared_ptr<Pivot>& pivot : pivots)
                    if (passabilityNamePrefix(pivot->name, "Work_") &&
                        passabilityOnIslands(D3DXVECTOR2(pivot->getPos3D().x, pivot->getPos3D().z), islands)) {
                        decision = 1;
                        return;
                    }
            });
    }
    if (decision == 0) {
        bool chosen = false;
        D3DXVECTOR2 point(0.0f, 0.0f);
        guardedStep(QNL_HERE, "Building.checkPassability(4)", [&] {
            const unsigned int state = getState();
            const bool demolishOrdered = hasFlag(DEMOLISH_ORDERED);
            if (getType() == Road) {
                const D3DXVECTOR3 position = getPos3D();
                point = D3DXVECTOR2(position.x, position.z);
                chosen = true;
            }
            if ((state == BUILDING_DEMOLITION && demolishOrdered) || state == BUILDING_BUILT) {
                if (haveDoor()) {
                    point = D3DXVECTOR2(doorPoint.x, doorPoint.z);
                    chosen = true;
                }
            }
            if ((state == BUILDING_DEMOLITION && !demolishOrdered) || state == BUILDING_PLACED ||
                state == BUILDING_CONSTRUCTION) {
                if ((!config || !config->materialGroupPosIgnore) && materialsGroup) {
                    point = D3DXVECTOR2(materialsPoint.x, materialsPoint.z);
                    chosen = true;
                }
            }
        });
        if (chosen)
            guardedStep(QNL_HERE, "Building.checkPassability(5)",
                        [&] { decision = passabilityOnIslands(point, islands) ? 1 : 2; });
        else
            guardedStep(QNL_HERE, "Building.checkPassability(6)", [&] {
                decision = 2;
                const MapQuadTree* tree = GameMap::getInstance()->getQuadTree();
                if (!tree || !tree->optimizedRoot)
                    return;
                const BuildingArea around = BuildingArea::oriented(
                    getPos(), static_cast<float>(getWidthDefault()) + passabilityAreaMargin,
                    static_cast<float>(getLengthDefault()) + passabilityAreaMargin, angle);
                const D3DXVECTOR2 low = around.getPtMin(), high = around.getPtMax();
                std::vector<const QuadTreeOptimized*> nodes;
                tree->optimizedRoot->findQuadsChecked(QuadRect(low.x, low.y, high.x, high.y), nodes,
                                                      passabilityIslandMask);
                for (const QuadTreeOptimized* node : nodes)
                    if (around.containPoint(node->center()) && islands.count(node->island) != 0) {
                        decision = 1;
                        return;
                    }
            });
    }
    if (decision == 1)
        hideIcon(noPassageIcon);
    else
        showIcon(noPassageIcon);
}

void Building::addGenerator(const std::string& name, const D3DXVECTOR3& a, const D3DXVECTOR3& b,
                            const D3DXVECTOR3& c, int count) {
    if (!instancesGenerator) {
        instancesGenerator = new InstancesGenerator;
        instancesGenerator->setTransform(getWorldMatrix());
    }
    std::unique_ptr<GeneratorTri> triangle(new GeneratorTri(a, b, c));
    if (count > maxGeneratedInstances) {
        QLOG(2) << "WARNING! Building.addGenerator [" << name << "] count " << count << " cut to "
                << maxGeneratedInstances;
        count = maxGeneratedInstances;
    }
    triangle->count = count;
    instancesGenerator->setPrefab(name);
    instancesGenerator->append(std::move(triangle));
    instancesGenerator->regenerate();
}

void Building::releaseResourceOuts() {
    if (!GameMap::hasInstance())
        return;
    std::lock_guard<std::mutex> lock(waitingMutex);
    GameMap* map = GameMap::getInstance();
    for (const ObjectUID uid : waitingUIDs)
        map->pushFreeResourceOut(uid, false);
    waitingUIDs.clear();
}

uint32_t Building::countForCells(uint32_t cells, uint32_t perPerson) {
    if (perPerson == 0)
        return 1;
    return std::max<uint32_t>(cells / perPerson, 1u);
}

} // namespace QNL
