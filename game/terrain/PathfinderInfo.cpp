#include "game/terrain/PathfinderInfo.h"

#include "game/buildings/Building.h"
#include "game/map/GameMap.h"
#include "game/terrain/NavigationSettingsReader.h"

#include <engine/core/FS.h>
#include <engine/core/Log.h>
#include <engine/core/StringUtils.h>

#include <boost/core/demangle.hpp>

#include <cstring>
#include <exception>
#include <new>
#include <typeinfo>

namespace QNL {

namespace {

const wchar_t* const navigationSettingsPath = L"cfg/navigation.xml";

// Resizes the list; a failure is logged with the requested count and stops the program.
template <class List> void pathfinderCheckedResize(List& list, size_t count) {
    const char* const context = "PathfinderInfo::getCollisionModel";
    try {
        list.resize(count);
    } catch (const std::bad_alloc& e) {
        QLOG_STOP << "resize failed, bad_alloc caught: " << e.what() << " [in " << context << "] count=" << count;
    } catch (const std::exception& e) {
        QLOG_STOP << "resize failed, bad_alloc caught: " << boost::core::demangle(typeid(e).name()) << " [in "
                  << context << "] count=" << count;
    } catch (...) {
        QLOG_STOP << "Error! CHECKED_RESIZE [in " << context << "] count=" << count;
    }
}

uint32_t pathfinderReadU32(const uint8_t* at) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | at[i];
    return value;
}

float pathfinderReadFloat(const uint8_t* at) {
    const uint32_t bits = pathfinderReadU32(at);
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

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
    const uint8_t* bytes = file.data.get();
    const uint64_t size = file.size;
    const uint32_t vertexCount = size >= 4 ? pathfinderReadU32(bytes) : 0;
    const uint32_t triangleCount = size >= 8 ? pathfinderReadU32(bytes + 4) : 0;
    // A file cut short keeps what it holds: no read past its end.
    const uint64_t vertexEnd = 8 + 12ull * vertexCount;
    const uint64_t triangleEnd = vertexEnd + 16ull * triangleCount;
    if (size < 8 || size < triangleEnd)
        QLOG_STOP << "No collision [" << wideToUtf8(name) << "] length=" << size << " vertices=" << vertexCount
                  << " triangles=" << triangleCount;
    CollisionModel& model = *cached;
    pathfinderCheckedResize(model.vertices, vertexCount);
    for (uint32_t i = 0; i < vertexCount; ++i) {
        const uint8_t* at = bytes + 8 + 12ull * i;
        model.vertices[i] = D3DXVECTOR3(pathfinderReadFloat(at), pathfinderReadFloat(at + 4), pathfinderReadFloat(at + 8));
    }
    pathfinderCheckedResize(model.indices, 3ull * triangleCount);
    for (uint32_t i = 0; i < triangleCount; ++i) {
        const uint8_t* at = bytes + vertexEnd + 16ull * i;
        for (int k = 0; k < 3; ++k)
            model.indices[3ull * i + k] = pathfinderReadU32(at + 4 * k);
    }
    return cached.get();
}

} // namespace QNL
