// GameMap: prefab brushes: creating and placing them in the map's scene, removing them, and
// removing the decorations inside an area.
#include "game/map/GameMap.h"

#include "game/actions/BuildingArea.h"

#include <engine/core/Guarded.h>
#include <engine/core/StringUtils.h>
#include <engine/core/WideToNarrow.h>

#include <cstdlib>
#include <engine/core/RandomStream.h>

using namespace QNL;

namespace {

constexpr float degreesToRadians = 3.14159265358979f / 180.0f;

// Whether a decoration at map (x, z) stands inside the area.
bool standsIn(const BuildingArea& area, float x, float z) {
    return x >= static_cast<float>(area.x0) && x < static_cast<float>(area.x1 + 1) &&
           z >= static_cast<float>(area.y0) && z < static_cast<float>(area.y1 + 1) &&
           area.containPoint(D3DXVECTOR2(x, z));
}

} // namespace

BrushHandle GameMap::loadPrefab(const std::wstring& name, const D3DXVECTOR3& position, bool randomRotation,
                                float angle, float scale) {
    BrushHandle handle;
    // Callers test the handle: an empty name asks for no model.
    if (name.empty())
        return handle;
    const std::string narrow = wideToNarrow(name);
    guardedStep(QNL_HERE, "GameMap.loadPrefab createBrush [" + narrow + "]", [&] {
        std::lock_guard<std::mutex> lock(sceneMutex_);
        handle = scene_.addBrush(name);
    });
    // Placed under the scene's lock too: a brush removed meanwhile from the same block moves
    // the block's last brush, this one, into its slot.
    guardedStep(QNL_HERE, "GameMap.loadPrefab initPrefab[" + narrow + "]", [&] {
        std::lock_guard<std::mutex> lock(sceneMutex_);
        handle = initPrefab(handle, position, randomRotation, angle, scale);
    });
    return handle;
}

BrushHandle GameMap::loadPrefab(const std::string& name, const D3DXVECTOR3& position, bool randomRotation,
                                float angle, float scale) {
    return loadPrefab(utf8ToWide(name), position, randomRotation, angle, scale);
}

BrushHandle GameMap::initPrefab(const BrushHandle& handle, const D3DXVECTOR3& position, bool randomRotation,
                                float angle, float scale) {
    if (!handle.isValid())
        return handle;
    if (randomRotation)
        angle = static_cast<float>(randomNumber() % 360) * degreesToRadians;
    handle.setTransform(makeBrushTransform(angle, scale, position));
    return handle;
}

void GameMap::removeBrush(BrushHandle& handle) {
    guardedStep(QNL_HERE, "GameMap.removeBrush", [&] {
        std::lock_guard<std::mutex> lock(sceneMutex_);
        if (handle.isValid())
            scene_.removeBrush(handle);
        handle = BrushHandle();
    });
}

void GameMap::removeBrush(const BrushHandle& handle) {
    BrushHandle copy = handle;
    removeBrush(copy);
}

void GameMap::removeStaticsInArea(const BuildingArea& area) {
    for (StaticObjectTable* table : {&staticObjects, &waterDecorations})
        for (auto& [prefab, records] : *table)
            for (size_t i = 0; i < records.size();) {
                if (!standsIn(area, records[i].x, records[i].y)) {
                    ++i;
                    continue;
                }
                removeBrush(records[i].brush);
                records.erase(records.begin() + static_cast<std::ptrdiff_t>(i));
            }
}
