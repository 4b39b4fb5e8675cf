// What scripts, citizens' tasks and the map ask a building about its resources and what they
// place on it: the resources needed to build or upgrade it, the storage checks of crafting, the
// production statistics, setting the construction progress, its named pivots and extra
// collision shapes, its height and the end of a harbour's expedition.
//
// Threads: the caller's. Pivots are read and changed under pivotsMutex, the storage under its
// own locks; the requirement getters hand out maps that the building or its configuration
// owns.
#include "game/buildings/Building.h"

#include "game/buildings/BuildingGround.h"
#include "game/buildings/ResourceGroup.h"
#include "game/config/BuildingConfig.h"
#include "game/config/CraftConfig.h"
#include "game/config/GameConfig.h"
#include "game/map/GameMap.h"
#include "game/world/GameStatistics.h"
#include "game/world/GameTime.h"

#include <engine/core/StringUtils.h>
#include <engine/lua/LuaMachine.h>
#include <engine/scene/ModelPrefab.h>
#include <engine/scene/TriMesh.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace QNL {

namespace {

const std::map<std::string, uint32_t>& noResources() {
    static const std::map<std::string, uint32_t> none;
    return none;
}

// Pivots closer than this in the summed axes are the same point.
constexpr float samePivotDistance = 0.1f;
// The lowest height a building reports.
constexpr float minimumBuildingHeight = 3.0f;

bool pivotNameMatches(const Pivot& pivot, const std::string& prefix) {
    return pivot.name.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

// --- resource requirements ---

int Building::luaGetRequiredResources(lua_State* L) const {
    const std::map<std::string, uint32_t> required = getResourcesToBuilding();
    LuaMutexGuard lock(L);
    lua_newtable(L);
    for (const auto& entry : required) {
        lua_pushnumber(L, static_cast<lua_Number>(entry.second));
        lua_setfield(L, -2, entry.first.c_str());
    }
    return lua_gettop(L);
}

const std::map<std::string, uint32_t>& Building::getResourcesToBuilding() const {
    const unsigned int state = getState();
    if (config && config->isCellsBuilding()) {
        if (hasFlag(REVERTING) || state == BUILDING_DEMOLITION)
            return noResources();
        return hasFlag(UPGRADING) ? cellUpgradeResources : cellBuildResources;
    }
    if (config && config->isHarborBuilding()) {
        if (hasFlag(UPGRADING))
            return getResourcesToUpgrade();
        if (state == BUILDING_DEMOLITION || hasFlag(REVERTING))
            return noResources();
        if (getType() == Harbor)
            return config->buildResources;
        if (getType() == HarborShip)
            return GameConfig::getInstance()->shipStageResources;
        if (getType() == HarborExpedition)
            return GameConfig::getInstance()->expeditionStageResources;
    }
    if ((getType() == Road && hasFlag(REMOVED)) || state == BUILDING_DEMOLITION)
        return noResources();
    if (hasFlag(UPGRADING))
        return getResourcesToUpgrade();
    if (!hasFlag(REVERTING) && config)
        return config->buildResources;
    return noResources();
}

const std::map<std::string, uint32_t>& Building::getResourcesToUpgrade() const {
    switch (getType()) {
    case Apiary:
    case Pasture:
    case Planting:
        return cellUpgradeResources;
    case Harbor:
        return GameConfig::getInstance()->shipStageResources;
    case HarborShip:
        return GameConfig::getInstance()->expeditionStageResources;
    case HarborExpedition:
        return noResources();
    default:
        return upgradeConfig ? upgradeConfig->buildResources : noResources();
    }
}

// --- storage checks of crafting ---

uint32_t Building::getAvailableCount(const std::string& name) const {
    const unsigned stored = getResourceCount(name);
    if (stored == 0)
        return 0;
    const int64_t available = static_cast<int64_t>(stored) + getPickReservation(name);
    return available > 0 ? static_cast<uint32_t>(available) : 0;
}

bool Building::enoughResourcesToCraft(const ResourcesConfig* recipe) const {
    if (!recipe)
        return false;
    for (const auto& ingredient : recipe->needResources)
        if (getAvailableCount(ingredient.first) < ingredient.second)
            return false;
    return true;
}

std::map<std::string, uint32_t> Building::missingResourcesToCraft(const ResourcesConfig* recipe,
                                                                  bool perWorker) const {
    std::map<std::string, uint32_t> missing;
    if (!recipe)
        return missing;
    const uint64_t multiplier = perWorker ? getWorkerCount() : 1u;
    for (const auto& ingredient : recipe->needResources) {
        const int64_t have =
            static_cast<int64_t>(getAvailableCount(ingredient.first)) + getPutReservation(ingredient.first);
        const int64_t need = static_cast<int64_t>(ingredient.second * multiplier);
        if (have < need)
            missing[ingredient.first] = static_cast<uint32_t>(need - have);
    }
    return missing;
}

std::map<std::string, uint32_t> Building::unwantedResourcesToCraft(const ResourcesConfig* recipe) const {
    std::map<std::string, uint32_t> unwanted;
    if (!recipe)
        return unwanted;
    for (const auto& stored : getResources()) {
        if (stored.second == 0 || stored.first == recipe->resourceOut ||
            recipe->needResources.count(stored.first))
            continue;
        unwanted[stored.first] = getAvailableCount(stored.first);
    }
    return unwanted;
}

// --- production statistics ---

void Building::refreshResStatistic(const std::string& name, uint32_t count) {
    if (getState() != BUILDING_BUILT || getType() == Road || name == "water")
        return;
    GameStatistics* statistics = GameStatistics::getInstance();
    statistics->recordStock(getUID(), statistics->getResourceId(name),
                            static_cast<int32_t>(GameTime::getInstance()->time / GameTime::dayMs),
                            static_cast<int32_t>(count));
}

void Building::refreshAllResStatistic() {
    for (const auto& entry : getResources())
        refreshResStatistic(entry.first, entry.second);
}

// --- construction progress ---

void Building::setIntegrity(float share) {
    const uint32_t max = getBuildTimeMax();
    // A share that is no number, or below 0, counts as none.
    const float capped = share > 0.0f ? std::min(share, 1.0f) : 0.0f;
    buildWork = static_cast<uint32_t>(static_cast<double>(max) * capped);
    if (buildWork == max) {
        deleteGround();
        durability = getDurabilityMax();
        setState(BUILDING_BUILT);
        paintBuiltGround();
    } else {
        setState(BUILDING_CONSTRUCTION);
        clearStorage();
        setFlag(COMPLETE);
        resetMaxWorkerCount();
    }
    luaCallEx(BF_ON_STATE_CHANGE, funcMask);
    updateModel();
    refreshPrefab();
}

void Building::setBuildPercent(int32_t percent) {
    setIntegrity(static_cast<float>(percent) * 0.01f);
}

// --- pivots ---

void Building::collectPivots(const std::string& prefix, std::vector<Pivot>& out) const {
    std::lock_guard<std::mutex> lock(pivotsMutex);
    for (const std::shared_ptr<Pivot>& pivot : pivots)
        if (pivotNameMatches(*pivot, prefix))
            out.push_back(*pivot);
}

std::vector<std::shared_ptr<Pivot>> Building::sharePivots(const std::string& prefix) {
    std::vector<std::shared_ptr<Pivot>> selected;
    std::lock_guard<std::mutex> lock(pivotsMutex);
    for (const std::shared_ptr<Pivot>& pivot : pivots)
        if (pivotNameMatches(*pivot, prefix))
            selected.push_back(pivot);
    return selected;
}

void Building::getPivotsInRadius(const std::string& prefix, float x, float y, float z, float radius,
                                 std::vector<Pivot>& out) const {
    std::lock_guard<std::mutex> lock(pivotsMutex);
    for (const std::shared_ptr<Pivot>& pivot : pivots) {
        if (!pivotNameMatches(*pivot, prefix))
            continue;
        const float dx = pivot->position.x - x, dy = pivot->position.y - y, dz = pivot->position.z - z;
        if (dx * dx + dy * dy + dz * dz <= radius * radius)
            out.push_back(*pivot);
    }
}

Pivot Building::getPivot(const std::string& name) const {
    std::lock_guard<std::mutex> lock(pivotsMutex);
    for (const std::shared_ptr<Pivot>& pivot : pivots)
        if (pivot->name == name)
            return *pivot;
    return Pivot(false);
}

Pivot Building::addPivot(const std::string& name, const D3DXVECTOR3& position, const D3DXVECTOR3& direction,
                         bool correction) {
    Pivot pivot(true);
    pivot.name = name;
    pivot.position = position;
    pivot.direction = direction;
    pivot.planarPosition = correction;
    // A snapped pivot stands on the nearest navigation point, or is not added at all.
    if (correction && !GameMap::getInstance()->snapToNavigationNode(pivot.position))
        return pivot;
    std::lock_guard<std::mutex> lock(pivotsMutex);
    pivots.push_back(Pivot::makeOwned(pivot, weak_from_this()));
    return pivot;
}

bool Building::removePivot(const std::string& name, const D3DXVECTOR3& position) {
    std::lock_guard<std::mutex> lock(pivotsMutex);
    for (auto it = pivots.begin(); it != pivots.end(); ++it) {
        const Pivot& pivot = **it;
        if (pivot.name != name)
            continue;
        const float distance = std::fabs(pivot.position.x - position.x) +
                               std::fabs(pivot.position.y - position.y) +
                               std::fabs(pivot.position.z - position.z);
        if (distance < samePivotDistance) {
            pivots.erase(it);
            return true;
        }
    }
    return false;
}

// --- extra collision shapes ---

void Building::addAdditionCollision(int32_t key, const std::string& name) {
    additionCollisions.push_back(AdditionCollision{key, utf8ToWide(name)});
    geometryDirty = true;
}

void Building::removeAdditionCollision(int32_t key) {
    const auto it = std::find_if(additionCollisions.begin(), additionCollisions.end(),
                                 [key](const AdditionCollision& record) { return record.brushKey == key; });
    if (it == additionCollisions.end())
        return;
    additionCollisions.erase(it);
    geometryDirty = true;
}

// --- height and the harbour's expedition ---

float Building::getBuildingHeight() const {
    float height = minimumBuildingHeight;
    // The top of the shown model's full-detail mesh.
    if (sceneHandle.isValid())
        if (const ModelPrefab* prefab = sceneHandle.getPrefab())
            if (const TriMesh* mesh = prefab->lods[0].lodMesh.get())
                height = std::max(height, mesh->boxMax.y);
    if (outputGroup) {
        const float aboveGround = outputGroup->getPos().y - getBuildingCenter().y;
        height = std::max(height, outputGroup->getTopHeight() + aboveGround);
    }
    return height;
}

std::string Building::getExpeditionEndText() const {
    const GameTime* clock = GameTime::getInstance();
    const uint64_t taken = GameMap::hasInstance() ? GameMap::getInstance()->getExpeditionTime(getUID()) : 0;
    const uint64_t expeditionTime = GameConfig::getInstance()->params.getUint("expeditionTime");
    const uint64_t end = clock->resolve(clock->time + expeditionTime - taken);
    return clock->getSeasonName(end) + " " + std::to_string(clock->getYear(end) + 1) + " @year@";
}

} // namespace QNL
