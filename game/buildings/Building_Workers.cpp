// Worker limits, builder preparation (clearing the site) and the two script callbacks through
// which the map's builder tasks and the first-person actions hand a citizen to the building.
#include "game/buildings/Building.h"

#include "game/citizens/Human.h"
#include "game/citizens/TaskExit.h"
#include "game/config/BuildingConfig.h"
#include "game/config/GameConfig.h"
#include "game/config/HumanConfig.h"
#include "game/map/BuildingAreaCollector.h"
#include "game/map/GameMap.h"
#include "game/terrain/ResourceGridBase.h"
#include "game/world/GameResourcesGrid.h"
#include "game/world/ResourceOut.h"
#include "game/ui/WindowProfessions.h"

#include <algorithm>

namespace QNL {

namespace {

// The kinds of the mineable sources that stand in the way of a building.
constexpr uint16_t workersObstacleClassMask = 0x47;

// cells / perPerson, at least 1 (a zero parameter gives 1).
uint32_t workersForCells(uint32_t cells, uint32_t perPerson) {
    return std::max<uint32_t>(perPerson == 0 ? 1u : cells / perPerson, 1u);
}

// The mineable sources of the map inside the area, in the grid's order.
std::vector<GameResourceSource*> workersCollectSources(const BuildingArea& area) {
    BuildingAreaCollector collector;
    collector.area = area;
    collector.classMask = workersObstacleClassMask;
    GameMap* map = GameMap::getInstance();
    if (map->bigResourceGrid)
        GameResourcesGrid::visitInRect(*map->bigResourceGrid, collector);
    return collector.result;
}

// The piles lying on the ground inside the area, in list order.
std::vector<std::shared_ptr<ResourceOut>> workersCollectPiles(const BuildingArea& area) {
    std::vector<std::shared_ptr<ResourceOut>> result;
    for (const std::shared_ptr<ResourceOut>& pile : GameMap::getInstance()->getResourceOuts()) {
        const D3DXVECTOR2 p = pile->getPos();
        if (area.inBounds(p) && area.containPoint(p))
            result.push_back(pile);
    }
    return result;
}

} // namespace

uint32_t Building::getGlobalMaxWorkerCount() const {
    if (!config) {
        const uint32_t cells = std::max<uint32_t>(getLengthDefault() * getWidthDefault(), 1u);
        return workersForCells(cells, GameConfig::getInstance()->params.getUint("terramorphingCellsPerBuilder"));
    }
    const bool construction = isBuildNow();
    if (config->isCellsBuilding())
        return workersForCells(getCellCount(), construction ? getCellsPerBuilder() : getCellsPerWorker());
    if (!construction)
        return config->workersMax;
    if (upgradeConfig && hasFlag(UPGRADING | REVERTING))
        return upgradeConfig->buildersMax;
    return config->buildersMax;
}

void Building::setMaxWorkerCount(uint32_t count) {
    if (count > getGlobalMaxWorkerCount())
        return;
    maxWorkerCount = count;
    for (;;) {
        LiveObjectMember first(WeakLiveObject(), 0);
        {
            std::lock_guard<std::mutex> lock(workersMutex);
            if (workers.size() <= maxWorkerCount)
                break;
            first = *workers.begin();
        }
        const std::shared_ptr<LiveObject> object = first.lock();
        if (!object) {
            std::lock_guard<std::mutex> lock(workersMutex);
            workers.erase(first);
        } else {
            if (object->getInsideBuilding() == this)
                object->addTask(new TaskExit(object.get()));
            Human* citizen = dynamic_cast<Human*>(object.get());
            if (getType() == House && getState() == BUILDING_BUILT) {
                object->dropHouse();
            } else if (citizen) {
                citizen->dropWorkHouse();
            }
            {
                // Whatever the citizen did, its place here is gone.
                std::lock_guard<std::mutex> lock(workersMutex);
                workers.erase(first);
            }
            if (citizen && citizen->isChild())
                GameMap::getInstance()->relocateChild(citizen, this);
        }
        notifyListeners(ON_WORKERS_CHANGE);
    }
    notifyListeners(ON_MAX_WORKERS_CHANGE);
    updateProfessionsCount();
}

BuildingArea Building::getCleaningArea() const {
    if (getType() != Pavement)
        return area;
    // The bounding box widened by one cell, its corners named as every footprint names them.
    const D3DXVECTOR2 low = area.getPtMin(), high = area.getPtMax();
    return BuildingArea(D3DXVECTOR2(low.x - 1.0f, low.y - 1.0f), D3DXVECTOR2(low.x - 1.0f, high.y + 1.0f),
                        D3DXVECTOR2(high.x + 1.0f, low.y - 1.0f), D3DXVECTOR2(high.x + 1.0f, high.y + 1.0f));
}

uint32_t Building::getObstableCount() const {
    return static_cast<uint32_t>(workersCollectSources(getCleaningArea()).size() + workersCollectPiles(area).size());
}

int32_t Building::planeBuilderPrepareBuild(Human* citizen) {
    if (!citizen)
        return -1;
    GameMap* map = GameMap::getInstance();
    int32_t result = -1;
    const BuildingArea cleaning = getCleaningArea();
    for (GameResourceSource* source : workersCollectSources(cleaning)) {
        if (!cleaning.containPoint(source->getPos()))
            continue;
        if (!map->cancelResourceRemove(source)) {
            result = 0;
            continue;
        }
        if (citizen->canWalk(source->getPos3D())) {
            citizen->mineSource(source);
            return 1;
        }
        map->addResourceToRemove(source, false);
    }
    for (const std::shared_ptr<ResourceOut>& pile : workersCollectPiles(area)) {
        if (!map->takeFreeResourceOut(pile->getUID())) {
            result = 0;
            continue;
        }
        if (citizen->canWalk(pile->getPos()) && citizen->transferResourceOut(pile.get())) {
            pile->holderUID = getUID();
            map->reserveHolderTransportStorage(pile->getUID(), citizen->getUID());
            return 1;
        }
        map->pushFreeResourceOut(pile->getUID(), false);
    }
    return result;
}

int32_t Building::callUpdateBuild(Human* citizen, bool builder) {
    LuaStackValue answer = luaCallEx(BF_UPDATE_BUILD, funcMask, citizen, builder);
    return answer.toInt(0);
}

bool Building::callUpdatePlayer(Human* citizen, bool probe) {
    LuaStackValue answer = luaCallEx(BF_UPDATE_PLAYER, funcMask, citizen, probe);
    return answer.toBool(false);
}

} // namespace QNL
