// Roads: the road list and its road objects (planned roads and removal orders), the rebuild
// of the landscape's road kinds, the scripts' finished roads along grid ways, and the small
// cell and height questions of the road tools and the loader.
#include "game/map/GameMap.h"
#include "game/map/ScriptCell.h"

#include "game/actions/BuildingArea.h"
#include "game/buildings/Building.h"
#include "game/config/BuildingConfig.h"
#include "game/render/Landscape.h"
#include "game/ui/WindowManager.h"
#include "game/ui/WindowProfessions.h"

#include <Navigation/MapGrid.h>
#include <Navigation/PathfindingA.h>
#include <engine/core/Guarded.h>
#include <engine/core/Log.h>
#include <engine/lua/LuaMachine.h>

#include <algorithm>
#include <cmath>
#include <mutex>


namespace QNL {

namespace {

constexpr uint32_t roadFlagMarked = 0x2;
constexpr const char* roadStoneName = "Stone_road";
constexpr const char* roadPlainName = "Road";
// The landscape's road kinds: finished road and stone road, planned road and stone road.
constexpr uint8_t roadKindBuilt = 1;
constexpr uint8_t roadKindStoneBuilt = 2;
constexpr uint8_t roadKindPlanned = 3;
constexpr uint8_t roadKindStonePlanned = 4;
// The work mode of a planned stone road laid over a finished plain road.
constexpr const char* roadUnderKey = "under_road";
constexpr const char* roadUnderPlain = "Road";

bool isStoneRoad(const Building& road) {
    const BuildingConfig* config = road.getConfig();
    return config && config->getName() == roadStoneName;
}

} // namespace

void GameMap::addRoad(std::shared_ptr<Building> road) {
    if (!road || holdPlacement(road, true))
        return;
    // The plain road under a planned stone road comes back if the stone road leaves unbuilt.
    if (isStoneRoad(*road) && road->getState() != BUILDING_BUILT && (road->flags.load() & roadFlagMarked) == 0 &&
        getCellType(road->area.x0, road->area.y0) == PathfindingA::cellRoad)
        road->setWorkMode(roadUnderKey, roadUnderPlain);
    insertRoad(std::move(road));
}

void GameMap::insertRoad(std::shared_ptr<Building> road) {
    std::lock_guard<std::mutex> lock(roadsListMutex_);
    const auto at =
        std::upper_bound(roads_.begin(), roads_.end(), road->getUID(),
                         [](uint32_t uid, const std::shared_ptr<Building>& b) { return uid < b->getUID(); });
    roads_.insert(at, std::move(road));
}

Building* GameMap::findRoad(int32_t x, int32_t y) const {
    for (const std::shared_ptr<Building>& road : roads_)
        if (road->area.x0 == x && road->area.y0 == y)
            return road.get();
    return nullptr;
}

void GameMap::deleteRoad(int32_t x, int32_t y) {
    Building* road = findRoad(x, y);
    if (!road)
        return;
    road->setFlag(roadFlagMarked);
    removeBuildingOnUpdate(*road);
}

void GameMap::orderRoadRemoval(float x, float y) {
    if (findRoad(static_cast<int32_t>(x), static_cast<int32_t>(y)))
        return;
    std::shared_ptr<Building> order = newBuilding(roadPlainName, D3DXVECTOR2(x, y), 0.0f, 0, 0, 0);
    if (!order)
        return;
    order->setFlag(roadFlagMarked);
    order->initBuilding();
    const uint32_t uid = order->getUID();
    addRoad(std::move(order));
    queueConstruction(uid, false);
    // Drawn at once, on the tool's thread.
    if (WindowManager::hasInstance())
        WindowManager::getInstance()->updateMiniMapTexture(landscape_.get());
    updateProfessionsCount();
}

void GameMap::updateAllRoadsTexture() {
    guardedStep(QNL_HERE, "GameMap.updateAllRoadsTexture", [&] {
        std::lock_guard<std::mutex> lock(updatingZonesMutex_);
        if (!landscape_ || updatingZones_.empty())
            return;
        landscape_->clearRoadTypes();
        const MapGrid* grid = pathfinder_ ? pathfinder_->getMapGrid() : nullptr;
        if (grid) {
            // The path grid is the land's cells but its last row and column.
            const int32_t last = static_cast<int32_t>(landSize_) - 1;
            const int32_t width = std::min(grid->getWidth(), last), height = std::min(grid->getHeight(), last);
            for (int32_t y = 0; y < height; ++y) {
                const int32_t row = y * grid->getWidth();
                for (int32_t x = 0; x < width; ++x) {
                    const uint8_t type = grid->chunk(row + x).type;
                    if (type == PathfindingA::cellRoad)
                        landscape_->setRoadType(x, y, roadKindBuilt);
                    else if (type == PathfindingA::cellStoneRoad)
                        landscape_->setRoadType(x, y, roadKindStoneBuilt);
                }
            }
        }
        // A road being dismantled keeps its built kind.
        for (const std::shared_ptr<Building>& road : roads_)
            if ((road->flags.load() & roadFlagMarked) == 0)
                landscape_->setRoadType(road->area.x0, road->area.y0,
                                        isStoneRoad(*road) ? roadKindStonePlanned : roadKindPlanned);
        // Where a road went, the ground's own layer comes back.
        for (const UpdatingZone& zone : updatingZones_)
            landscape_->refreshLayerZone(zone.left, zone.top, zone.right, zone.bottom);
        updatingZones_.clear();
    });
}

bool GameMap::findGridPath(const D3DXVECTOR2& from, const D3DXVECTOR2& to, std::vector<D3DXVECTOR2>& way) const {
    MapGrid* grid = pathfinder_ ? pathfinder_->getMapGrid() : nullptr;
    return grid && grid->findPath(from, to, way);
}

std::vector<D3DXVECTOR2> GameMap::sketchRoad(int32_t x0, int32_t y0, int32_t x1, int32_t y1) const {
    std::vector<D3DXVECTOR2> way;
    if (!findGridPath(D3DXVECTOR2(static_cast<float>(x0), static_cast<float>(y0)),
                      D3DXVECTOR2(static_cast<float>(x1), static_cast<float>(y1)), way))
        return {};
    for (D3DXVECTOR2& point : way)
        point = D3DXVECTOR2(std::floor(point.x), std::floor(point.y));
    return way;
}

void GameMap::createRoad(const std::string& name, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    if (!pathfinder_)
        return;
    const bool stone = name == roadStoneName;
    for (const D3DXVECTOR2& point : sketchRoad(x0, y0, x1, y1)) {
        const int32_t x = static_cast<int32_t>(point.x), y = static_cast<int32_t>(point.y);
        // Crossed roads, planned roads, building cells and cells off the grid stay as they are.
        if (x < 0 || y < 0 || x >= pathfinder_->getWidth() || y >= pathfinder_->getHeight() ||
            pathfinder_->getCellType(x, y) != PathfindingA::cellFree)
            continue;
        if (landscape_)
            landscape_->setRoadType(x, y, stone ? roadKindStoneBuilt : roadKindBuilt);
        pathfinder_->setCellType(x, y, stone ? PathfindingA::cellStoneRoad : PathfindingA::cellRoad);
        const BuildingArea cell = BuildingArea::fromCells(x, y, x, y);
        deleteBigResources(cell);
        deleteSmallResources(cell);
    }
}

bool GameMap::isRoadCellFree(int32_t x, int32_t y, bool road) const {
    const uint8_t type = getCellType(x, y);
    return type == PathfindingA::cellFree || (road && type == PathfindingA::cellRoad);
}

float GameMap::getTerrainHeight0(float x, float y) const {
    return getCellHeight(scriptCell(x), scriptCell(y));
}

bool GameMap::scriptCellInGrid(const char* call, int32_t x, int32_t y) const {
    if (pathfinder_ && x >= 0 && y >= 0 && x < pathfinder_->getWidth() && y < pathfinder_->getHeight())
        return true;
    QLOG(2) << "GameMap." << call << ": cell [" << x << ", " << y << "] is outside the map";
    return false;
}

Building* GameMap::luaCreateBuilding(const std::string& name, float x, float y, float angle, int32_t width,
                                     int32_t length, uint32_t uid) {
    if (!scriptCellInGrid("createBuilding", scriptCell(std::floor(x)), scriptCell(std::floor(y))))
        return nullptr;
    return createBuilding(name, D3DXVECTOR2(x, y), angle, width, length, uid).get();
}

Building* GameMap::luaFindRoad(int32_t x, int32_t y) const {
    return scriptCellInGrid("findRoad", x, y) ? findRoad(x, y) : nullptr;
}

void GameMap::luaDeleteRoad(int32_t x, int32_t y) {
    if (scriptCellInGrid("deleteRoad", x, y))
        deleteRoad(x, y);
}

void GameMap::luaCreateRoad(const std::string& name, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    if (scriptCellInGrid("createRoad", x0, y0) && scriptCellInGrid("createRoad", x1, y1))
        createRoad(name, x0, y0, x1, y1);
}

int GameMap::luaSketchRoad(int32_t x0, int32_t y0, int32_t x1, int32_t y1, lua_State* L) const {
    std::vector<D3DXVECTOR2> way;
    if (scriptCellInGrid("sketchRoad", x0, y0) && scriptCellInGrid("sketchRoad", x1, y1))
        way = sketchRoad(x0, y0, x1, y1);
    LuaMutexGuard lock(L);
    lua_createtable(L, static_cast<int>(way.size()), 0);
    int index = 0;
    for (const D3DXVECTOR2& point : way) {
        lua_createtable(L, 0, 2);
        lua_pushnumber(L, point.x);
        lua_setfield(L, -2, "x");
        lua_pushnumber(L, point.y);
        lua_setfield(L, -2, "y");
        lua_rawseti(L, -2, ++index);
    }
    return lua_gettop(L);
}

} // namespace QNL
