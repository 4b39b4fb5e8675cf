#include "game/map/BuildingsWaysTask.h"

#include "game/buildings/Building.h"
#include "game/config/BuildingConfig.h"
#include "game/config/BuildingType.h"
#include "game/config/GameConfig.h"
#include "game/map/GameMap.h"
#include "game/terrain/BuildingWaysCell.h"

#include <engine/core/Guarded.h>
#include <engine/core/Log.h>

#include <new>

namespace QNL {

BuildingsWaysTask::~BuildingsWaysTask() {
    clear();
}

void BuildingsWaysTask::init(PathfindingA* pathfinder) {
    guardedStep(QNL_HERE, "BuildingsWaysTask.init", [this, pathfinder] {
        clear();
        manager.reset(new (std::nothrow) PathSlicedManager(pathfinder));
        if (!manager)
            QLOG_STOP << "ERROR! BuildingsWaysTask can't create path sliced manager";
    });
}

void BuildingsWaysTask::clear() {
    guardedStep(QNL_HERE, "BuildingsWaysTask.clear", [this] { manager.reset(); });
}

void BuildingsWaysTask::sortBuildings(const D3DXVECTOR2& min, const D3DXVECTOR2& max, Roles& roles) {
    for (const std::shared_ptr<Building>& building : GameMap::getInstance()->getBuildings()) {
        switch (building->getState()) {
        case BUILDING_PLACED:
        case BUILDING_CONSTRUCTION:
        case BUILDING_DEMOLITION:
            roles.sites.push_back(building.get());
            break;
        case BUILDING_BUILT: {
            const BuildingConfig* config = building->getConfig();
            if (!config)
                break;
            if (config->housesBarn)
                roles.barns.push_back(building.get());
            if (config->isWorkBuilding())
                roles.workBuildings.push_back(building.get());
            if (building->getType() != House)
                break;
            const D3DXVECTOR2 at = building->getPos();
            if (min.x <= at.x && at.x <= max.x && min.y <= at.y && at.y <= max.y)
                roles.houses.push_back(building.get());
            break;
        }
        default:
            break;
        }
    }
}

void BuildingsWaysTask::addPaths(const Building& house, const BuildingPointers& destinations, float limitSq,
                                 bool isBarn) {
    for (const Building* destination : destinations) {
        D3DXVECTOR3 houseDoor;
        D3DXVECTOR3 destinationDoor;
        bool houseFound = false;
        bool destinationFound = false;
        guardedStep(QNL_HERE, "BuildingsWaysTask.start(getDoorPosition1)",
                    [&] { houseFound = house.getDoorPosition(destination->getPos(), houseDoor); });
        guardedStep(QNL_HERE, "BuildingsWaysTask.start(getDoorPosition2)", [&] {
            destinationFound = destination->getDoorPosition(house.getPos(), destinationDoor);
        });
        guardedStep(QNL_HERE, "BuildingsWaysTask.start(addNewPath)", [&] {
            if (!houseFound || !destinationFound)
                return;
            const D3DXVECTOR2 from(houseDoor.x, houseDoor.z);
            const D3DXVECTOR2 to(destinationDoor.x, destinationDoor.z);
            const float dx = from.x - to.x;
            const float dy = from.y - to.y;
            if (dx * dx + dy * dy > limitSq)
                return;
            manager->addNewPath(from, to,
                                new PathBuildingObject(destination->getUID(), house.getUID(), isBarn));
        });
    }
}

bool BuildingsWaysTask::start(uint16_t index, const D3DXVECTOR2& min, const D3DXVECTOR2& max) {
    cellIndex = index;
    bool anyHouse = false;
    guardedStep(QNL_HERE, "BuildingsWaysTask.start", [&] {
        Roles roles;
        guardedStep(QNL_HERE, "BuildingsWaysTask.start(sort)", [&] { sortBuildings(min, max, roles); });
        // No manager: the task was never initialised and can queue nothing.
        if (roles.houses.empty() || !manager)
            return;
        anyHouse = true;
        const GameParams& params = GameConfig::getInstance()->params;
        const float buildingRadius = params.getFloat("pathBuildingsRadiusMax");
        const float barnRadius = params.getFloat("pathBarnsRadiusMax") + barnRadiusMargin;
        const float buildingLimit = buildingRadius * buildingRadius;
        const float barnLimit = barnRadius * barnRadius;
        guardedStep(QNL_HERE, "BuildingsWaysTask.start(add paths)", [&] {
            for (const Building* house : roles.houses) {
                guardedStep(QNL_HERE, "BuildingsWaysTask.start(ConstructBuildings)",
                            [&] { addPaths(*house, roles.sites, buildingLimit, false); });
                guardedStep(QNL_HERE, "BuildingsWaysTask.start(WorkerBuildings)",
                            [&] { addPaths(*house, roles.workBuildings, buildingLimit, false); });
                guardedStep(QNL_HERE, "BuildingsWaysTask.start(barns)",
                            [&] { addPaths(*house, roles.barns, barnLimit, true); });
            }
        });
    });
    return anyHouse;
}

void BuildingsWaysTask::update() {
    guardedStep(QNL_HERE, "BuildingsWaysTask.update", [this] {
        if (manager)
            manager->update();
    });
}

void BuildingsWaysTask::perform(BuildingWaysCell& cell) {
    guardedStep(QNL_HERE, "BuildingsWaysTask.perform", [this, &cell] {
        cell.clearHouseWays();
        if (!manager)
            return;
        for (const std::unique_ptr<QuadTreePathSliced>& search : manager->searches) {
            if (search->state != QuadTreePathSliced::SlicedFound)
                continue;
            const auto* request = static_cast<const PathBuildingObject*>(search->owner);
            cell.addHouseWay(request->houseUid, request->destinationUid, request->isBarn,
                             search->getLength());
        }
        manager->clear();
    });
}

} // namespace QNL
