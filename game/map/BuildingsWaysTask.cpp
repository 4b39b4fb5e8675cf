#include "game/map/BuildingsWaysTask.h"

#include "game/buildings/Building.h"
#include "game/config/BuildingConfig.h"
#include "game/config/GameConfig.h"
#include "game/map/GameMap.h"

#include <engine/core/Guarded.h>
#include <engine/core/Log.h>

#include <algorithm>

namespace QNL {

namespace {

float waysTaskDistanceSq(const D3DXVECTOR2& a, const D3DXVECTOR2& b) {
    return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
}

bool waysTaskIsBarn(const Building& building) {
    return building.getType() == 10 && building.getName() == "Barn" && building.getState() == 4;
}

bool waysTaskIsOfInterest(const Building& building) {
    const uint32_t state = building.getState();
    if (state == 1 || state == 3 || state == 6)
        return true;
    return state == 4 && building.getConfig() && building.getConfig()->isWorkBuilding();
}

} // namespace

void BuildingsWaysTask::init(PathfindingA* pathfinder) {
    guardedStep(QNL_HERE, "BuildingsWaysTask.init", [this, pathfinder] {
        clear();
        manager_ = std::make_unique<PathSlicedManager>(pathfinder);
        if (!manager_)
            QLOG_STOP << "ERROR! BuildingsWaysTask can't create path sliced manager";
    });
}

bool BuildingsWaysTask::start(uint16_t cell, const D3DXVECTOR2& min, const D3DXVECTOR2& max) {
    cell_ = cell;
    houses_.clear();
    if (!manager_)
        init(GameMap::getInstance()->getPathfinder());
    const GameParams& params = GameConfig::getInstance()->params;
    const float workRadius = params.getFloat("pathBuildingsRadiusMax");
    const float barnRadius = params.getFloat("pathBarnsRadiusMax") + 15.0f;
    const auto& buildings = GameMap::getInstance()->getBuildings();
    for (const std::shared_ptr<Building>& house : buildings) {
        if (house->getType() != 9 || house->getState() != 4)
            continue;
        const D3DXVECTOR2 at = house->getPos();
        if (at.x < min.x || at.y < min.y || at.x >= max.x || at.y >= max.y)
            continue;
        houses_.push_back(house->getUID());
        for (const std::shared_ptr<Building>& other : buildings) {
            if (other == house)
                continue;
            const D3DXVECTOR2 to = other->getPos();
            const float d2 = waysTaskDistanceSq(at, to);
            const bool barn = waysTaskIsBarn(*other) && d2 <= barnRadius * barnRadius;
            const bool work = waysTaskIsOfInterest(*other) && d2 <= workRadius * workRadius;
            if (!barn && !work)
                continue;
            manager_->addNewPath(at, to, new PathBuildingObject(other->getUID(), house->getUID(), barn));
        }
    }
    return !houses_.empty();
}

void BuildingsWaysTask::update() {
    guardedStep(QNL_HERE, "BuildingsWaysTask.update", [this] {
        if (manager_)
            manager_->update();
    });
}

void BuildingsWaysTask::storeResult(BuildingWaysCell& cell) const {
    cell.clear();
    for (const uint32_t uid : houses_)
        cell.houseWays[uid].reset(new HouseWaysInfo);
    if (!manager_)
        return;
    for (const std::unique_ptr<QuadTreePathSliced>& search : manager_->searches) {
        if (search->state != QuadTreePathSliced::SlicedFound)
            continue;
        const auto* request = static_cast<const PathBuildingObject*>(search->owner);
        cell.addHouseWay(request->houseUid, request->destinationUid, request->isBarn, search->getLength());
    }
}

} // namespace QNL
