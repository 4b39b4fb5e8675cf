// The scripts' searches over living objects and resource sources: threats around a point,
// citizens and animals of the agents grid, reachable resource sources, and the whole lists
// as script tables.
#include "game/map/GameMap.h"

#include "game/buildings/Building.h"
#include "game/citizens/Human.h"
#include "game/config/AnimalConfig.h"
#include "game/config/HumanConfig.h"
#include "game/map/ResourceKindCollector.h"
#include "game/terrain/ResourceGridBase.h"
#include "game/world/Animal.h"
#include "game/world/GameResource.h"
#include "game/world/GameResourcesGrid.h"

#include <Navigation/PathAgent.h>
#include <Navigation/PathAgentManager.h>
#include <engine/lua/LuaMachine.h>

#include <tolua++.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace QNL {

namespace {

constexpr uint8_t livingCitizen = 0;
constexpr uint8_t livingAnimal = 1;
constexpr uint8_t enemyCitizenDanger = 10;
constexpr uint16_t smallResourceClasses = 8 | 32;

// Dangerous kinds score: a wild animal its hunter priority, an enemy citizen 10, any other
// kind of object 0. Tame animals and friendly citizens are no threat (false).
bool dangerOf(LiveObject& object, uint8_t& score) {
    score = 0;
    if (object.getType() == livingAnimal) {
        const auto* animal = dynamic_cast<const Animal*>(&object);
        if (!animal || !animal->getConfig() || !animal->getConfig()->isWild())
            return false;
        score = animal->getConfig()->hunterPriority;
        return true;
    }
    if (object.getType() == livingCitizen) {
        const auto* human = dynamic_cast<const Human*>(&object);
        if (!human || !human->getConfig() || !human->getConfig()->getIsEnemy())
            return false;
        score = enemyCitizenDanger;
    }
    return true;
}

template <class T> int pushObjectTable(lua_State* L, const std::vector<T*>& objects, const char* luaClass) {
    LuaMutexGuard lock(L);
    lua_newtable(L);
    for (size_t i = 0; i < objects.size(); ++i) {
        if (luaClass)
            tolua_pushusertype(L, objects[i], luaClass);
        else
            luaPush(L, static_cast<const ILuaClass*>(objects[i]));
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return lua_gettop(L);
}

template <class List> void appendObjects(const List& list, std::vector<LiveObject*>& out) {
    for (const auto& object : list)
        out.push_back(object.get());
}

float squaredPlaneDistance(const D3DXVECTOR2& a, const D3DXVECTOR2& b) {
    return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
}

} // namespace

LiveObject* GameMap::findNearestDangerEnemy(const D3DXVECTOR3& position, float radius) const {
    std::vector<LiveObject*> candidates;
    findAgentsInRadius(position, radius, candidates, nullptr);
    const D3DXVECTOR2 centre(position.x, position.z);
    LiveObject* nearest = nullptr;
    float best = 0.0f;
    for (LiveObject* object : candidates) {
        uint8_t score = 0;
        if (object->getHealth() == 0 || !dangerOf(*object, score))
            continue;
        const float distance = squaredPlaneDistance(object->getPos(), centre);
        if (!nearest || distance < best) {
            nearest = object;
            best = distance;
        }
    }
    return nearest;
}

LiveObject* GameMap::findMostDangerEnemy(LiveObject* citizen, const D3DXVECTOR3& position, float radius) const {
    std::vector<LiveObject*> candidates;
    findAgentsInRadius(position, radius, candidates, nullptr);
    std::vector<std::pair<uint8_t, LiveObject*>> scored;
    for (LiveObject* object : candidates) {
        uint8_t score = 0;
        if (object->getHealth() == 0 || !dangerOf(*object, score))
            continue;
        const D3DXVECTOR2 at = object->getPos();
        const int blockX = static_cast<int>(at.x) / 4;
        const int blockY = static_cast<int>(at.y) / 4;
        scored.emplace_back(static_cast<uint8_t>(score + getHazardValue(blockX, blockY)), object);
    }
    std::sort(scored.begin(), scored.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    const PathAgent* own = citizen ? citizen->getPathAgent() : nullptr;
    for (const auto& entry : scored) {
        if (entry.second->isReserved())
            continue;
        if (PathAgentManager::canWay(own, entry.second->getPathAgent()))
            return entry.second;
    }
    return nullptr;
}

namespace {

// The sources of exactly the class within the radius that no citizen is removing now, in the
// grid's order.
std::vector<GameResourceSource*> collectFreeSources(const GameMap& map, const D3DXVECTOR2& centre,
                                                    uint32_t resourceClass, float radius) {
    const ResourceGridBase* grid =
        (resourceClass & smallResourceClasses) != 0 ? map.smallResourceGrid.get() : map.bigResourceGrid.get();
    if (!grid || resourceClass == 0 || resourceClass > 0xFFFF || !(radius >= 0.0f))
        return {};
    ResourceKindCollector collector;
    collector.x = centre.x;
    collector.y = centre.y;
    collector.radius = radius;
    collector.resourceClass = static_cast<uint16_t>(resourceClass);
    {
        std::lock_guard<std::mutex> lock(map.resourcesToRemoveMutex);
        collector.excluded = map.workedResources;
    }
    GameResourcesGrid::visitInRadius(*grid, collector);
    return collector.result;
}

// Life over the ripe age; 1 when that age is 0 or the ratio is no finite number (the sort needs
// keys that compare).
float ageRatio(const GameResourceSource& source) {
    const float ripeAge = static_cast<float>(source.getGrowTime()) * source.getLifeTimeCoef();
    if (!(ripeAge > 0.0f))
        return 1.0f;
    const float ratio = static_cast<float>(source.getLifeTime()) / ripeAge;
    return std::isfinite(ratio) ? ratio : 1.0f;
}

} // namespace

std::vector<GameResourceSource*> GameMap::findResourceSources(const D3DXVECTOR2& position, LiveObject* citizen,
                                                              uint32_t resourceClass, float radius) const {
    std::vector<GameResourceSource*> sources = collectFreeSources(*this, position, resourceClass, radius);
    if (!citizen)
        return {};
    sources.erase(std::remove_if(sources.begin(), sources.end(),
                                 [citizen](const GameResourceSource* source) {
                                     return !citizen->canWalk(source->getPos());
                                 }),
                  sources.end());
    return sources;
}

GameResourceSource* GameMap::findNearestResource(Human* citizen, uint32_t resourceClass, float radius,
                                                 bool ripestFirst) const {
    if (!citizen)
        return nullptr;
    const Building* work = citizen->getWorkHouse();
    const D3DXVECTOR2 centre = work ? work->getPos() : citizen->getPos();
    std::vector<GameResourceSource*> sources = collectFreeSources(*this, centre, resourceClass, radius);
    if (ripestFirst)
        std::sort(sources.begin(), sources.end(), [](const GameResourceSource* a, const GameResourceSource* b) {
            return ageRatio(*a) > ageRatio(*b);
        });
    else
        std::sort(sources.begin(), sources.end(), [&centre](const GameResourceSource* a, const GameResourceSource* b) {
            return squaredPlaneDistance(a->getPos(), centre) < squaredPlaneDistance(b->getPos(), centre);
        });
    for (GameResourceSource* source : sources)
        if (citizen->canWalk(source->getPos()))
            return source;
    return nullptr;
}

std::vector<LiveObject*> GameMap::findWorkers(const D3DXVECTOR3& position, float radius, LiveObject* excluded) const {
    std::vector<LiveObject*> found;
    findAgentsInRadius(position, radius, found, excluded);
    found.erase(std::remove_if(found.begin(), found.end(),
                               [](const LiveObject* object) { return object->getType() != livingCitizen; }),
                found.end());
    return found;
}

std::vector<LiveObject*> GameMap::findAnimals(const D3DXVECTOR3& position, float radius, LiveObject* excluded) const {
    std::vector<LiveObject*> found;
    findAgentsInRadius(position, radius, found, excluded);
    found.erase(std::remove_if(found.begin(), found.end(),
                               [](const LiveObject* object) { return object->getType() != livingAnimal; }),
                found.end());
    return found;
}

int GameMap::luaFindWorkers(const D3DXVECTOR3& position, float radius, LiveObject* excluded, lua_State* L) const {
    return pushObjectTable<LiveObject>(L, findWorkers(position, radius, excluded), nullptr);
}

int GameMap::luaFindAnimals(const D3DXVECTOR3& position, float radius, LiveObject* excluded, lua_State* L) const {
    return pushObjectTable<LiveObject>(L, findAnimals(position, radius, excluded), nullptr);
}

int GameMap::luaFindBuildings(const D3DXVECTOR2& position, float radius, lua_State* L) const {
    std::vector<Building*> found;
    for (const std::shared_ptr<Building>& building : getBuildingsInRadius(position, radius * radius))
        found.push_back(building.get());
    return pushObjectTable<Building>(L, found, "Building");
}

int GameMap::luaFindResourceSources(const D3DXVECTOR2& position, LiveObject* citizen, uint32_t resourceClass,
                                    float radius, lua_State* L) const {
    return pushObjectTable<GameResourceSource>(L, findResourceSources(position, citizen, resourceClass, radius),
                                               "GameResourceSource");
}

int GameMap::luaGetPivotsInRadius(const D3DXVECTOR3& point, float radius, const std::string& prefix, lua_State* L) {
    const std::vector<Pivot> pivots = getPivotsInRadius(point, radius, prefix);
    LuaMutexGuard lock(L);
    lua_newtable(L);
    for (size_t i = 0; i < pivots.size(); ++i) {
        luaPush(L, pivots[i]);
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return lua_gettop(L);
}

int GameMap::luaGetAnimals(lua_State* L) const {
    std::vector<LiveObject*> all;
    appendObjects(animals_, all);
    appendObjects(wildAnimals_, all);
    return pushObjectTable<LiveObject>(L, all, nullptr);
}

int GameMap::luaGetBuildings(lua_State* L) const {
    std::vector<Building*> all;
    for (const std::shared_ptr<Building>& building : buildings_)
        all.push_back(building.get());
    return pushObjectTable<Building>(L, all, "Building");
}

int GameMap::luaGetWorkers(lua_State* L) const {
    std::vector<LiveObject*> all;
    appendObjects(citizens_, all);
    return pushObjectTable<LiveObject>(L, all, nullptr);
}

} // namespace QNL
