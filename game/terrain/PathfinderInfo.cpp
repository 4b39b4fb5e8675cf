#include "game/terrain/PathfinderInfo.h"

#include "game/buildings/Building.h"
#include "game/map/GameMap.h"
#include "game/terrain/CollisionModelReader.h"
#include "game/terrain/NavigationSettingsReader.h"

#include <engine/core/FS.h>
#include <engine/core/Log.h>
#include <engine/core/StringUtils.h>


namespace QNL {

namespace {

const wchar_t* const navigationSettingsPath = L"cfg/navigation.xml";

} // namespace

PathfinderInfo::PathfinderInfo() {
    loadSettings(navigationSettingsPath);
}

PathfinderInfo::~PathfinderInfo() = default;

void PathfinderInfo::loadSettings(const std::wstring& path) {
    readNavigationSettings(FS::readFile(path), wideToUtf8(path), *this);
}

void PathfinderInfo::onRectChanged(const D3DXVECTOR2& min, const D3DXVECTOR2& max) {
    GameMap::getInstance()->onNavigationRectChanged(min, max);
}

void PathfinderInfo::getCollisionGeometry(const D3DXVECTOR2& min, const D3DXVECTOR2& max,
                                          std::vector<CollisionSegment>& segments, std::vector<D3DXVECTOR2>& points) {
    for (const std::shared_ptr<Building>& building : GameMap::getInstance()->getBuildings()) {
        const BuildingArea& area = building->area;
        if (area.rectX0 <= max.x && area.rectX1 >= min.x && area.rectY0 <= max.y && area.rectY1 >= min.y)
            building->getCollisionGeometry(segments, points);
    }
}

const CollisionModel* PathfinderInfo::getCollisionModel(const std::wstring& name) {
    if (name.empty())
        return nullptr;
    std::lock_guard<std::mutex> lock(collisionMutex);
    std::unique_ptr<CollisionModel>& cached = collisionModels[name];
    if (cached)
        return cached.get();
    const FileData file = FS::readFile(name);
    if (file.size == 0)
        QLOG_STOP << "No collision [" << wideToUtf8(name) << "]";
    cached.reset(new CollisionModel);
    readCollisionModel(file, wideToUtf8(name), *cached);
    return cached.get();
}

} // namespace QNL
