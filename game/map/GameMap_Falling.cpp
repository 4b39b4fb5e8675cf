// Resource sources leaving the map: the grid removal with its falling model, the area
// removals, the falling objects with their progress and transforms, and the refresh of the
// building grids.
#include "game/map/GameMap.h"

#include "game/actions/BuildingArea.h"
#include "game/config/ResourceSourceConfig.h"
#include "game/map/BuildingAreaCollector.h"
#include "game/script/ShareToScripts.h"
#include "game/terrain/ResourceGridBase.h"
#include "game/world/GameResource.h"
#include "game/world/GameResourcesGrid.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace QNL {

namespace {

constexpr uint16_t smallResourceClassMask = 40;
constexpr uint16_t bigResourceClassMask = 71;
constexpr float fallQuarterTurn = 1.5707964f;
constexpr float fallSinkDepth = 10.0f;

// Row-vector matrices: a product applies its factors from left to right.
D3DXMATRIX fallRotationY(float a) {
    const float c = std::cos(a), s = std::sin(a);
    return D3DXMATRIX(c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1);
}

D3DXMATRIX fallRotationX(float a) {
    const float c = std::cos(a), s = std::sin(a);
    return D3DXMATRIX(1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1);
}

D3DXMATRIX fallScaling(float s) {
    return D3DXMATRIX(s, 0, 0, 0, 0, s, 0, 0, 0, 0, s, 0, 0, 0, 0, 1);
}

D3DXMATRIX fallTranslation(float x, float y, float z) {
    return D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1);
}

// Tips over during the first half of the progress, sinks during the second.
D3DXMATRIX tipOverTransform(const FallingObject& o) {
    const float tilt = std::min(2.0f * o.progress, 1.0f);
    const float sink = std::max(2.0f * o.progress - 1.0f, 0.0f);
    return fallRotationY(o.yaw - o.fallDirection) * fallScaling(o.scale) *
           fallRotationX(tilt * tilt * fallQuarterTurn) * fallRotationY(o.fallDirection) *
           fallTranslation(o.position.x, o.position.y - fallSinkDepth * sink * sink, o.position.z);
}

// Sinks during the whole progress, at the model's own rotation and at scale 1.
D3DXMATRIX sinkTransform(const FallingObject& o) {
    return fallRotationY(o.yaw - o.fallDirection) * fallRotationX(0.0f) * fallRotationY(o.fallDirection) *
           fallTranslation(o.position.x, o.position.y - fallSinkDepth * o.progress * o.progress,
                           o.position.z);
}

} // namespace

void GameMap::removeResourceInstance(GameResourceSource* resource, bool queueOnly, bool playSound,
                                     float fallDirection) {
    if (!resource)
        return;
    const ResourceSourceConfig& config = *resource->getCfg();
    const uint16_t resourceClass = resource->getResourceClass();
    BrushHandle brush;
    if (resourceClass == 8 || resourceClass == 32) {
        if (!queueSmallGridRemoval(resource->getUID()) || queueOnly)
            return;
        brush =
            loadPrefab(config.getPrefab(0).prefab, resource->getPos3D(), false, resource->getAngle(), 1.0f);
        if (brush.isValid()) {
            // Under the scene's lock: a removal in the same block moves its last brush.
            std::lock_guard<std::mutex> lock(sceneMutex_);
            brush.setInstanceParams(D3DXVECTOR4(1.0f, 1.0f, 1.0f, config.autumnColor ? 1.0f : 0.0f));
        }
    } else {
        if (!queueBigGridRemoval(resource->getUID()) || queueOnly)
            return;
        brush = resource->getBrush();
        resource->setBrush(BrushHandle());
    }
    if (playSound) {
        std::string sound = config.soundDestroy;
        playSound3D(sound, resource->getPos3D());
    }
    if (brush.isValid())
        addFallingObject(brush, resource->getPos3D(), resource->getAngle(), fallDirection,
                         config.destroyAnimation, resource->getVisualScale());
}

namespace {

// Queues every source of the grid's classes inside the area for its grid; nothing falls.
void queueAreaResources(GameMap& map, ResourceGridBase* grid, const BuildingArea& area, uint32_t classMask) {
    if (!grid)
        return;
    BuildingAreaCollector inside;
    inside.area = area;
    inside.classMask = classMask;
    GameResourcesGrid::visitInRect(*grid, inside);
    for (GameResourceSource* resource : inside.result)
        map.removeResourceInstance(resource, true, false, 0.0f);
}

} // namespace

void GameMap::deleteSmallResources(const BuildingArea& area) {
    queueAreaResources(*this, smallResourceGrid.get(), area, smallResourceClassMask);
    deleteGrowingResources(area);
}

void GameMap::deleteBigResources(const BuildingArea& area) {
    queueAreaResources(*this, bigResourceGrid.get(), area, bigResourceClassMask);
}

void GameMap::addFallingObject(const BrushHandle& brush, const D3DXVECTOR3& position, float yaw,
                               float fallDirection, int destroyAnimation, float scale) {
    if (!brush.isValid())
        return;
    std::lock_guard<std::mutex> lock(fallingMutex_);
    FallingObject record;
    record.brush = brush;
    record.position = position;
    record.scale = scale;
    record.yaw = yaw;
    record.fallDirection = fallDirection;
    record.progress = 0.0f;
    if (destroyAnimation == RES_SOURCE_DESTROY_FALL_SIDE)
        fallingObjects_.push_back(record);
    else if (destroyAnimation == RES_SOURCE_DESTROY_FALL_DOWN)
        fallingObjects2_.push_back(record);
    else
        removeBrush(brush);
}

void GameMap::updateFallingObjects(uint64_t elapsedMs) {
    std::lock_guard<std::mutex> lock(fallingMutex_);
    const float step = static_cast<float>(static_cast<double>(elapsedMs)) * 0.0002f;
    for (std::vector<FallingObject>* list : {&fallingObjects_, &fallingObjects2_}) {
        for (size_t i = 0; i < list->size();) {
            FallingObject& record = (*list)[i];
            record.progress += step;
            if (record.progress < 1.0f) {
                ++i;
                continue;
            }
            removeBrush(record.brush);
            list->erase(list->begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

void GameMap::updateFallingObjectTransforms() {
    std::lock_guard<std::mutex> lock(fallingMutex_);
    for (const FallingObject& record : fallingObjects_)
        if (record.brush.isValid())
            record.brush.setTransform(tipOverTransform(record));
    for (const FallingObject& record : fallingObjects2_)
        if (record.brush.isValid())
            record.brush.setTransform(sinkTransform(record));
}

std::vector<FallingObject> GameMap::getFallingObjects(int destroyAnimation) const {
    std::lock_guard<std::mutex> lock(fallingMutex_);
    return destroyAnimation == RES_SOURCE_DESTROY_FALL_SIDE ? fallingObjects_ : fallingObjects2_;
}

} // namespace QNL
