#include "game/terrain/GameGeometry.h"

#include "game/buildings/Building.h"
#include "game/config/BuildingConfig.h"
#include "game/map/GameMap.h"
#include "game/render/Landscape.h"
#include "game/terrain/CellRect.h"

#include <engine/core/Guarded.h>

#include <mutex>
#include <vector>

namespace QNL {

namespace {

constexpr int32_t geometryTypeRoad = 12;
constexpr int32_t geometryTypePavement = 18;
constexpr uint32_t geometryStateBuilt = 4;
constexpr uint32_t geometryStateTwo = 2;
// Flag bit 1: a road that leaves the cell types alone when placed.
constexpr uint32_t geometryFlagKeepCells = 2;
constexpr const char* geometryStoneRoad = "Stone_road";

// Step 1: the type a placed building writes; false when nothing is to be written.
bool chooseCellType(const Building& building, bool placing, uint8_t& type) {
    type = PathfindingA::cellFree;
    if (!placing)
        return true;
    if (building.getType() != geometryTypeRoad) {
        type = PathfindingA::cellBuilding;
    } else {
        if ((building.flags.load() & geometryFlagKeepCells) != 0)
            return false;
        const BuildingConfig* config = building.getConfig();
        const bool stone = config && config->getName() == geometryStoneRoad;
        if (building.getState() == geometryStateBuilt) {
            type = stone ? PathfindingA::cellStoneRoad : PathfindingA::cellRoad;
        } else {
            type = PathfindingA::cellRoadInConstruction;
            if (Landscape* landscape = GameMap::getInstance()->getLandscape())
                landscape->setRoadType(building.area.x0, building.area.y0, stone ? 4 : 3);
        }
    }
    if (building.getState() == geometryStateTwo)
        type = PathfindingA::cellBuildingState2;
    return true;
}

// Step 2: the other buildings whose footprint contains a cell of these bounds.
std::vector<const Building*> collectOverlaps(const Building& building, const CellRect& bounds) {
    std::vector<const Building*> overlaps;
    for (const std::shared_ptr<Building>& other : GameMap::getInstance()->getBuildings()) {
        if (other.get() == &building || !CellRect::boundsOf(other->area).isIntersected(bounds))
            continue;
        bool contains = false;
        for (int32_t y = bounds.y0; y <= bounds.y1 && !contains; ++y)
            for (int32_t x = bounds.x0; x <= bounds.x1 && !contains; ++x)
                contains = other->area.containCell(x, y);
        if (contains)
            overlaps.push_back(other.get());
    }
    return overlaps;
}

} // namespace

void updateBuildingCells(const Building& building, bool placing) {
    guardedStep(QNL_HERE, "updateBuildingCells", [&] {
        GameMap* map = GameMap::getInstance();
        PathfindingA* pathfinder = map->getPathfinder();
        if (!pathfinder)
            return;
        uint8_t type;
        if (!chooseCellType(building, placing, type))
            return;
        // A placement or a site's state change on one worker and a placement on another may
        // claim the same cells. The removals' script calls run without it, on the step's thread.
        std::unique_lock<std::mutex> ground;
        if (placing)
            ground = map->lockPlacementGround();
        const BuildingArea& area = building.area;
        const CellRect bounds = CellRect::boundsOf(area);
        const std::vector<const Building*> overlaps = collectOverlaps(building, bounds);
        const bool road = building.getType() == geometryTypeRoad;
        const bool pavement = building.getType() == geometryTypePavement;
        for (int32_t y = bounds.y0; y <= bounds.y1; ++y)
            for (int32_t x = bounds.x0; x <= bounds.x1; ++x) {
                if (!area.containCell(x, y))
                    continue;
                if (!road) {
                    const uint8_t current = pathfinder->getCellType(x, y);
                    if (current == PathfindingA::cellRoadInConstruction) {
                        map->deleteRoad(x, y);
                        map->addUpdatingZone(x, y);
                    } else if (current == PathfindingA::cellRoad || current == PathfindingA::cellStoneRoad) {
                        map->addUpdatingZone(x, y);
                    }
                }
                bool shared = false;
                for (const Building* other : overlaps)
                    if (other->area.containCell(x, y)) {
                        shared = true;
                        break;
                    }
                if (shared)
                    continue;
                uint8_t cellType = type;
                if (!placing)
                    cellType = !pavement && map->hasPavement(x / 4, y / 4) ? PathfindingA::cellPavement
                                                                           : PathfindingA::cellFree;
                pathfinder->setCellType(x, y, cellType);
            }
        if (!placing)
            map->refreshPavementCellTypes(bounds.x0, bounds.y0, bounds.x1, bounds.y1);
    });
}

} // namespace QNL
