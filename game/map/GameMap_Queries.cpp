// The map's building searches (collect through a filter, sort by squared distance, pick the
// first that passes), their script operations, the agent query and the light lookups.
#include "game/map/GameMap.h"

#include "game/buildings/Building.h"
#include "game/config/BuildingConfig.h"
#include "game/config/GameConfig.h"
#include "game/config/ResourceConfig.h"
#include "game/map/BarnWithResourceFilter.h"
#include "game/map/BuildingProfessionFilter.h"
#include "game/map/BuildingStorageClassFilter.h"
#include "game/map/ProfessionWorkplaceFilter.h"
#include "game/map/RelaxationBuildingFilter.h"
#include "game/script/GameLuaMachine.h"
#include "game/citizens/Human.h"
#include "game/config/HumanConfig.h"
#include "game/world/Game.h"
#include "game/world/LiveObject.h"

#include <Navigation/MapQuadTree.h>
#include <Navigation/PathAgent.h>
#include <Navigation/PathAgentManager.h>
#include <engine/lua/LuaMachine.h>

#include <tolua++.h>

#include <algorithm>

namespace QNL {

namespace {

bool queriesInsideRadius(const Building& building, float x, float y, float squaredRadius) {
    return building.squaredDistanceTo(x, y) <= squaredRadius;
}

Building* queriesPlain(const std::shared_ptr<Building>& building) {
    return building.get();
}

std::vector<Building*> queriesNearestFirst(const D3DXVECTOR2& point, GameMap::BuildingVector& found) {
    sortByDistance(point, found);
    std::vector<Building*> result;
    result.reserve(found.size());
    for (const std::shared_ptr<Building>& building : found)
        result.push_back(building.get());
    return result;
}

int queriesPushBuildings(lua_State* L, const std::vector<Building*>& buildings) {
    LuaMutexGuard lock(L);
    lua_newtable(L);
    for (size_t i = 0; i < buildings.size(); ++i) {
        tolua_pushusertype(L, buildings[i], "Building");
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return lua_gettop(L);
}

} // namespace

void sortByDistance(const D3DXVECTOR2& point, GameMap::BuildingVector& candidates) {
    std::sort(candidates.begin(), candidates.end(),
              [&point](const std::shared_ptr<Building>& a, const std::shared_ptr<Building>& b) {
                  return a->squaredDistanceTo(point.x, point.y) < b->squaredDistanceTo(point.x, point.y);
              });
}

bool storageHasAvailableFood(const std::shared_ptr<Building>& storage) {
    const GameConfig* config = GameConfig::getInstance();
    const GameInfo& info = Game::instance().getGameInfo();
    for (const auto& entry : storage->getResources()) {
        if (config->getResourceCfg(entry.first).getFood() == 0)
            continue;
        if (info.isResourceBlocked(entry.first))
            continue;
        if (static_cast<int64_t>(entry.second) + storage->getPickReservation(entry.first) > 0)
            return true;
    }
    return false;
}

// --- collectors ---

void GameMap::collectBuildingsByType(int32_t type, bool paused, uint32_t state, BuildingVector& out) const {
    for (const std::shared_ptr<Building>& building : buildings_)
        if (building->getType() == type && building->isPaused() == paused && building->getState() == state)
            out.push_back(building);
}

void GameMap::collectBuildingsByStorageClassInRadius(uint32_t storageClass, float x, float y, float squaredRadius,
                                                     BuildingVector& out) const {
    for (const std::shared_ptr<Building>& building : buildings_)
        if (building->getStorageClass() == storageClass && queriesInsideRadius(*building, x, y, squaredRadius))
            out.push_back(building);
}

void GameMap::collectWorkingBuildings(bool needsFreePlace, BuildingVector& out) const {
    for (const std::shared_ptr<Building>& building : buildings_) {
        if (needsFreePlace && !building->hasFreeVisitorPlace())
            continue;
        if (building->isWorking())
            out.push_back(building);
    }
}

void GameMap::collectTargetBuildings(uint32_t state, BuildingVector& out) const {
    for (const std::shared_ptr<Building>& building : buildings_)
        if (building->getConfig() && !building->getConfig()->damageIgnore && building->getState() == state)
            out.push_back(building);
}

void GameMap::collectBuildingsByWorkStatus(uint32_t mask, float x, float y, float squaredRadius,
                                           BuildingVector& out) const {
    for (const std::shared_ptr<Building>& building : buildings_)
        if (building->getWorkStatus(mask) && queriesInsideRadius(*building, x, y, squaredRadius))
            out.push_back(building);
}

ObjectList<Building> GameMap::getBuildingsWithStatus(uint32_t mask) const {
    ObjectList<Building> result;
    for (const std::shared_ptr<Building>& building : buildings_)
        if (building->getWorkStatus(mask))
            result.push_back(building);
    return result;
}

void GameMap::collectBuildingsByTypeInRadius(int32_t type, float x, float y, float squaredRadius,
                                             BuildingVector& out) const {
    for (const std::shared_ptr<Building>& building : buildings_)
        if (building->getType() == type && queriesInsideRadius(*building, x, y, squaredRadius))
            out.push_back(building);
}

void GameMap::collectBuildingsByTypeFlags(uint32_t mask, float x, float y, float squaredRadius,
                                          BuildingVector& out) const {
    for (const std::shared_ptr<Building>& building : buildings_)
        if (building->getConfig() && (building->getConfig()->typeFlags & mask) != 0 &&
            queriesInsideRadius(*building, x, y, squaredRadius))
            out.push_back(building);
}

void GameMap::findBuildingsByProfession(const BuildingProfessionFilter& filter, BuildingVector& out) const {
    collectBuildingsByFilter(filter, out);
}

// --- picking and the searches ---

std::shared_ptr<Building> GameMap::findNearestReachableBuilding(
    BuildingVector& candidates, const D3DXVECTOR2& point, const LiveObject* liveObject,
    const std::function<bool(const Building&)>& extraTest) const {
    if (candidates.empty())
        return nullptr;
    sortByDistance(point, candidates);
    for (const std::shared_ptr<Building>& building : candidates) {
        if (extraTest && !extraTest(*building))
            continue;
        if (liveObject && !building->canReach(liveObject))
            continue;
        return building;
    }
    return nullptr;
}

std::shared_ptr<Building> GameMap::findFoodStorage(const LiveObject* liveObject, float squaredRadius) const {
    if (!liveObject)
        return nullptr;
    D3DXVECTOR2 centre = liveObject->getPos();
    if (const Building* house = liveObject->getHouse())
        centre = house->getPos();
    BuildingVector candidates;
    collectBuildingsByStorageClassInRadius(storageClassResource, centre.x, centre.y, squaredRadius, candidates);
    return findNearestReachableBuilding(candidates, centre, liveObject, [](const Building& building) {
        return building.isWorking() &&
               storageHasAvailableFood(std::const_pointer_cast<Building>(building.shared_from_this()));
    });
}

std::shared_ptr<Building> GameMap::findNearestBuilding(const D3DXVECTOR2& point, const LiveObject* liveObject) const {
    BuildingVector candidates(buildings_.begin(), buildings_.end());
    return findNearestReachableBuilding(candidates, point, liveObject);
}

std::shared_ptr<Building> GameMap::findNearestWorkingBuilding(const D3DXVECTOR2& point,
                                                              const LiveObject* liveObject) const {
    BuildingVector candidates;
    collectWorkingBuildings(true, candidates);
    return findNearestReachableBuilding(candidates, point, liveObject);
}

std::shared_ptr<Building> GameMap::findNearestTargetBuilding(const D3DXVECTOR2& point,
                                                             const LiveObject* liveObject) const {
    BuildingVector candidates;
    collectTargetBuildings(4, candidates);
    return findNearestReachableBuilding(candidates, point, liveObject);
}

std::shared_ptr<Building> GameMap::findStorageToDeposit(const D3DXVECTOR2& point, const LiveObject* liveObject,
                                                        uint32_t storageClass,
                                                        const std::map<std::string, uint32_t>& resources,
                                                        const Building* excluded, bool needsFreePlace) const {
    BuildingVector candidates;
    collectBuildingsByFilter(BuildingStorageClassFilter(storageClass, needsFreePlace), candidates);
    return findNearestReachableBuilding(candidates, point, liveObject, [excluded, &resources](const Building& b) {
        return &b != excluded && b.canDeposit(resources);
    });
}

std::shared_ptr<Building> GameMap::findStorageWithResource(const D3DXVECTOR2& point, float squaredRadius,
                                                           const std::string& resource, const LiveObject* liveObject,
                                                           bool needsFreePlace) const {
    const uint32_t storageClass = GameConfig::getInstance()->getResourceCfg(resource).getStorageClass();
    BuildingVector candidates;
    collectBuildingsByFilter(
        BarnWithResourceFilter(storageClass, point.x, point.y, squaredRadius, resource, needsFreePlace), candidates);
    return findNearestReachableBuilding(candidates, point, liveObject);
}

std::shared_ptr<Building> GameMap::findRelaxationBuilding(const LiveObject* liveObject, const D3DXVECTOR2& point,
                                                          float squaredRadius) const {
    BuildingVector candidates;
    collectBuildingsByFilter(RelaxationBuildingFilter(liveObject, point, squaredRadius, true), candidates);
    return findNearestReachableBuilding(candidates, point, liveObject);
}

GameMap::BuildingVector GameMap::getBuildingsByType(int32_t type, bool paused, uint32_t state) const {
    BuildingVector result;
    collectBuildingsByType(type, paused, state, result);
    return result;
}

GameMap::BuildingVector GameMap::getProfessionWorkplaces(const std::string& profession, bool needsFreePlace) const {
    BuildingVector result;
    collectBuildingsByFilter(ProfessionWorkplaceFilter(profession, needsFreePlace), result);
    return result;
}

// --- script operations ---

Building* GameMap::findFood(LiveObject* liveObject, float radius) const {
    return queriesPlain(findFoodStorage(liveObject, radius * radius));
}

Building* GameMap::getNearestBuilding(LiveObject* liveObject, const D3DXVECTOR2& point) const {
    return queriesPlain(findNearestBuilding(point, liveObject));
}

Building* GameMap::getNearestWorkingBuilding(LiveObject* liveObject, const D3DXVECTOR2& point) const {
    return queriesPlain(findNearestWorkingBuilding(point, liveObject));
}

Building* GameMap::getNearestTargetBuilding(LiveObject* liveObject, const D3DXVECTOR2& point) const {
    return queriesPlain(findNearestTargetBuilding(point, liveObject));
}

Building* GameMap::findBarnToDeposit(LiveObject* liveObject, const D3DXVECTOR2& point,
                                     const std::map<std::string, uint32_t>& resources, Building* excluded,
                                     bool needsFreePlace) const {
    if (resources.empty())
        return nullptr;
    // The first resource with an amount decides the storage class.
    const auto chosen = std::find_if(resources.begin(), resources.end(),
                                     [](const auto& entry) { return entry.second != 0; });
    if (chosen == resources.end() || chosen->first.empty()) {
        // A script asked to deposit nothing: where it asked from goes to the log.
        if (GameLuaMachine::hasInstance())
            GameLuaMachine::getInstance()->dumpCallStacks();
        return nullptr;
    }
    if (!scriptKnowsResource(chosen->first))
        return nullptr;
    const uint32_t storageClass = GameConfig::getInstance()->getResourceCfg(chosen->first).getStorageClass();
    return queriesPlain(findStorageToDeposit(point, liveObject, storageClass, resources, excluded, needsFreePlace));
}

Building* GameMap::getNearestBarnToDeposit(LiveObject* liveObject, const D3DXVECTOR2& point,
                                           const std::string& resource, uint32_t amount, Building* excluded,
                                           bool needsFreePlace) const {
    return findBarnToDeposit(liveObject, point, {{resource, amount}}, excluded, needsFreePlace);
}

Building* GameMap::getNearestBarnWithRes(LiveObject* liveObject, const D3DXVECTOR2& point, float radius,
                                         const std::string& resource, bool needsFreePlace) const {
    if (!scriptKnowsResource(resource))
        return nullptr;
    return queriesPlain(findStorageWithResource(point, radius * radius, resource, liveObject, needsFreePlace));
}

Building* GameMap::getRelaxationBuilding(LiveObject* liveObject, const D3DXVECTOR2& point, float radius) const {
    return queriesPlain(findRelaxationBuilding(liveObject, point, radius * radius));
}

std::vector<Building*> GameMap::findBuildingsWithWorkState(uint32_t mask, const D3DXVECTOR2& point,
                                                           float radius) const {
    BuildingVector found;
    collectBuildingsByWorkStatus(mask, point.x, point.y, radius * radius, found);
    return queriesNearestFirst(point, found);
}

std::vector<Building*> GameMap::findBuildingsWithType(int32_t type, const D3DXVECTOR2& point, float radius) const {
    BuildingVector found;
    collectBuildingsByTypeInRadius(type, point.x, point.y, radius * radius, found);
    return queriesNearestFirst(point, found);
}

std::vector<Building*> GameMap::findWorkBuildings(const D3DXVECTOR2& point, float radius) const {
    BuildingVector found;
    collectBuildingsByTypeFlags(BUILDING_FLAG_WORK, point.x, point.y, radius * radius, found);
    return queriesNearestFirst(point, found);
}

std::vector<Building*> GameMap::findBuildingsWithProfession(const std::string& profession, const D3DXVECTOR2& point,
                                                            float radius) const {
    BuildingVector found;
    findBuildingsByProfession(BuildingProfessionFilter(profession, point, radius * radius), found);
    return queriesNearestFirst(point, found);
}

int GameMap::luaFindBuildingsWithWorkState(uint32_t mask, const D3DXVECTOR2& point, float radius,
                                           lua_State* L) const {
    return queriesPushBuildings(L, findBuildingsWithWorkState(mask, point, radius));
}

int GameMap::luaFindBuildingsWithType(int32_t type, const D3DXVECTOR2& point, float radius, lua_State* L) const {
    return queriesPushBuildings(L, findBuildingsWithType(type, point, radius));
}

int GameMap::luaFindWorkBuildings(const D3DXVECTOR2& point, float radius, lua_State* L) const {
    return queriesPushBuildings(L, findWorkBuildings(point, radius));
}

int GameMap::luaFindBuildingsWithProfession(const std::string& profession, const D3DXVECTOR2& point, float radius,
                                            lua_State* L) const {
    return queriesPushBuildings(L, findBuildingsWithProfession(profession, point, radius));
}

int GameMap::luaFindFreeResourceSources(uint32_t resourceClass, const D3DXVECTOR2& point, float radius,
                                        lua_State* L) const {
    const std::vector<GameResourceSource*> sources =
        resourceClass > 0xFFFF ? std::vector<GameResourceSource*>()
                               : findFreeResourceSources(static_cast<uint16_t>(resourceClass), point, radius);
    LuaMutexGuard lock(L);
    lua_newtable(L);
    for (size_t i = 0; i < sources.size(); ++i) {
        tolua_pushusertype(L, sources[i], "GameResourceSource");
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return lua_gettop(L);
}

// --- agents ---

void GameMap::findAgentsInRadius(const D3DXVECTOR3& position, float radius, std::vector<LiveObject*>& result,
                                 const LiveObject* excluded) const {
    if (agentManager_)
        agentManager_->findAgentsInRadius(radius, D3DXVECTOR2(position.x, position.z), excluded, result);
}

D3DXVECTOR3 GameMap::findNavmeshRandomPoint(const D3DXVECTOR2& centre, float radius, uint32_t island) const {
    D3DXVECTOR2 point;
    const MapQuadTree* tree = getQuadTree();
    if (tree && tree->findRandomPoint(point, D3DXVECTOR2(centre.x - radius, centre.y - radius),
                                      D3DXVECTOR2(centre.x + radius, centre.y + radius), island))
        return D3DXVECTOR3(point.x, 0.0f, point.y);
    return D3DXVECTOR3(centre.x, 0.0f, centre.y);
}

Human* GameMap::findEnemyStranger(LiveObject* citizen, const D3DXVECTOR2& point, float radius) const {
    if (strangers_.empty() || !citizen)
        return nullptr;
    const PathAgent* own = citizen->getPathAgent();
    const uint16_t island = own ? own->islandId : 0;
    Human* best = nullptr;
    float bestDistance = radius * radius;
    for (const std::shared_ptr<Human>& stranger : strangers_) {
        if (!stranger || stranger->isReserved() || !stranger->getConfig() || !stranger->getConfig()->getIsEnemy() ||
            stranger->getHealth() == 0)
            continue;
        const PathAgent* agent = stranger->getPathAgent();
        if ((agent ? agent->islandId : 0) != island)
            continue;
        const D3DXVECTOR2 at = stranger->getPos();
        const float dx = at.x - point.x;
        const float dy = at.y - point.y;
        const float distance = dx * dx + dy * dy;
        if (distance <= bestDistance) {
            bestDistance = distance;
            best = stranger.get();
        }
    }
    return best;
}

} // namespace QNL
