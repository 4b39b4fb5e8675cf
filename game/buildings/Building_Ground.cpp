// The ground patch under a building (the construction ground and the built ground), and
// the two changes a building makes to the landscape under it: the ground-texture layer and
// the grass.
#include "game/buildings/Building.h"

#include "game/buildings/BuildingGround.h"
#include "game/config/BuildingConfig.h"
#include "game/map/GameMap.h"

#include <engine/core/Guarded.h>

#include <cmath>
#include <mutex>

namespace QNL {

namespace {

// The construction ground of a fixed-size building covers this much of its footprint.
constexpr float groundFixedScale = 1.5f;
constexpr float groundDegreesToRadians = 0.017453292f;
// The built ground's turn by hasTurnedBeds.
constexpr float groundBedDegrees[4] = {0.0f, 90.0f, 180.0f, 270.0f};

} // namespace

void Building::createGround() {
    guardedStep(QNL_HERE, "GameMap.createGround", [&] {
        deleteGround();
        if (!config || config->buildMaskTexture.empty())
            return;
        const bool sizable = isSizable();
        const float scale = sizable ? 1.0f : groundFixedScale;
        const int32_t w =
            static_cast<int32_t>(std::ceil(static_cast<float>(getWidthDefault()) * scale) + 0.0001f);
        const int32_t l =
            static_cast<int32_t>(std::ceil(static_cast<float>(getLengthDefault()) * scale) + 0.0001f);
        const BuildingArea covered =
            BuildingArea::oriented(getPos(), static_cast<float>(w), static_cast<float>(l), angle);
        const int32_t cells[4] = {covered.x0, covered.y0, covered.x1, covered.y1};
        BuildingGround* made = new BuildingGround(angle, config->buildMaskTexture, cells);
        made->centerX = getPos().x;
        made->centerZ = getPos().y;
        made->width = static_cast<float>(getWidthDefault());
        made->length = static_cast<float>(getLengthDefault());
        made->tileCells = config->workMaskScale;
        made->mode = sizable ? BuildingGround::MODE_NINE_SLICE : BuildingGround::MODE_FITTED;
        std::lock_guard<std::mutex> lock(groundMutex);
        ground = made;
    });
}

void Building::deleteGround() {
    std::lock_guard<std::mutex> lock(groundMutex);
    delete ground;
    ground = nullptr;
}

BuildingGround* Building::getGround() {
    std::lock_guard<std::mutex> lock(groundMutex);
    if (ground && ground->isFadedOut()) {
        delete ground;
        ground = nullptr;
    }
    if (!ground && getState() == BUILDING_BUILT && config && !config->workMaskTexture.empty()) {
        const int32_t cells[4] = {area.x0 + 1, area.y0 + 1, area.x1 - 1, area.y1 - 1};
        const int turned = hasTurnedBeds();
        const float turn = groundBedDegrees[turned & 3] * groundDegreesToRadians;
        ground = new BuildingGround(turn, config->workMaskTexture, cells);
        if (!config->workMaskNormal.empty())
            ground->secondTextureName = config->workMaskNormal;
        ground->originX = cells[0];
        ground->originZ = cells[1];
        ground->mode = BuildingGround::MODE_TILED;
        ground->tileCells = config->workMaskScale;
    }
    return ground;
}

void Building::paintGroundTexture(int32_t index) {
    // A building off the map (a tool's preview) has no landscape to paint.
    if (index == -1 || !GameMap::hasInstance())
        return;
    GameMap* map = GameMap::getInstance();
    for (int32_t z = area.y0 + 1; z <= area.y1; ++z)
        for (int32_t x = area.x0 + 1; x <= area.x1; ++x)
            if (area.containCell(x, z))
                map->setGroundLayer(x, z, x, z, static_cast<uint8_t>(index));
}

void Building::clearGrass() {
    GameMap* map = GameMap::getInstance();
    const std::unique_lock<std::mutex> ground = map->lockPlacementGround();
    for (int32_t z = area.y0; z <= area.y1; ++z)
        for (int32_t x = area.x0; x <= area.x1; ++x)
            if (area.containCell(x, z))
                map->clearGrassHeight(x, z, x + 1, z + 1);
}

void Building::updateGround(uint32_t ms) {
    std::lock_guard<std::mutex> lock(groundMutex);
    if (ground)
        ground->update(ms);
}

void Building::fadeOutGround() {
    std::lock_guard<std::mutex> lock(groundMutex);
    if (ground)
        ground->fadeOut();
}

void Building::showGroundAtOnce() {
    std::lock_guard<std::mutex> lock(groundMutex);
    if (ground)
        ground->setFade(BuildingGround::fadeFull);
}

void Building::resetGroundVertices() {
    std::lock_guard<std::mutex> lock(groundMutex);
    if (ground)
        ground->resetVertices();
}

} // namespace QNL
