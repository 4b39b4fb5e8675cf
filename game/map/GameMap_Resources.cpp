// Resources entering and leaving the map: new resource sources and small growing resources,
// the growth of the latter, the grid removal queues, the piles on the ground and the
// citizens' reach of their house and work building.
#include "game/map/GameMap.h"
#include <engine/jobs/SpreadSharedMutex.h>

#include "game/actions/BuildingArea.h"
#include "game/buildings/Building.h"
#include "game/citizens/Human.h"
#include "game/config/GameConfig.h"
#include "game/config/HumanConfig.h"
#include "game/config/ResourceSourceConfig.h"
#include "game/frame/EventSystem.h"
#include "game/map/LevelSectionChecks.h"
#include "game/map/ResourceKindCollector.h"
#include "game/render/Landscape.h"
#include "game/terrain/ResourceGrid.h"
#include "game/terrain/ResourceGridInstanced.h"
#include "game/world/GameResource.h"
#include "game/world/GameResourcesGrid.h"
#include "game/world/GameTime.h"
#include "game/world/ResourceOut.h"

#include <engine/core/Log.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <utility>
#include <vector>

namespace QNL {

namespace {

// Grid cells of cellSide map cells; lands too small or not divisible (only made by tests)
// get one grid cell.
uint32_t resourceGridSplits(uint32_t side, uint32_t cellSide) {
    const uint32_t splits = side / cellSide;
    return splits != 0 && side % splits == 0 ? splits : 1;
}
constexpr uint32_t reachCheckLimit = 10;

// Where the reachability check resumes; lives for the whole process.
uint32_t humansReachCursor = 0;

bool resourceClassIsSmall(uint32_t resourceClass) {
    return resourceClass == 8 || resourceClass == 32;
}

bool queueUidOnce(std::mutex& mutex, std::vector<ObjectUID>& queue, ObjectUID uid) {
    std::lock_guard<std::mutex> lock(mutex);
    if (std::find(queue.begin(), queue.end(), uid) != queue.end())
        return false;
    queue.push_back(uid);
    return true;
}

void applyGridRemovalQueue(std::mutex& mutex, std::vector<ObjectUID>& queue, ResourceGridBase* grid) {
    std::lock_guard<std::mutex> lock(mutex);
    if (grid)
        grid->removeResources(queue);
    queue.clear();
}

} // namespace

void GameMap::createResourceGrids(uint16_t landSize) {
    // The landscape's side when there is one.
    const uint32_t side = landscape_ ? landscape_->getLandSize() : landSize;
    smallResourceGrid.reset();
    bigResourceGrid.reset();
    if (landscape_) {
        bigResourceGrid = std::make_unique<ResourceGrid>(*landscape_, resourceGridSplits(side, 16), "Trees");
        smallResourceGrid = std::make_unique<ResourceGridInstanced>(*landscape_, resourceGridSplits(side, 8), "SmallRes");
        return;
    }
    bigResourceGrid = std::make_unique<ResourceGrid>(side, resourceGridSplits(side, 16), "Trees");
    smallResourceGrid = std::make_unique<ResourceGridInstanced>(side, resourceGridSplits(side, 8), "SmallRes");
}

void GameMap::addNewResource(const D3DXVECTOR2& position, const std::string& name, uint32_t lifeTime,
                             float angle) {
    // A script's place off the land or no number: no grid cell holds it, no load takes it back.
    if (!levelchecks::isOnLand(position.x, position.y, landSize_)) {
        QLOG(2) << "WARNING! resource source [" << name << "] off the land at (" << position.x << ", "
                << position.y << "): not made";
        return;
    }
    const ResourceSourceConfig& config = GameConfig::getInstance()->getResourceSourceCfg(name);
    if (lifeTime == 0 && resourceClassIsSmall(config.getResourceClass())) {
        auto growing = std::make_unique<GameGrowingResource>(config, 0);
        growing->setPos(position);
        std::lock_guard<std::mutex> lock(growingSmallNewMutex_);
        resourcesGrowingSmallNew_.push_back(std::move(growing));
        return;
    }
    auto source = std::make_unique<GameResourceSource>(config, lifeTime);
    source->setAngle(angle);
    source->setPos(position);
    std::lock_guard<std::mutex> lock(resourceSourcesNewMutex_);
    resourceSourcesNew_.push_back(std::move(source));
}

void GameMap::updateGrowingResources(uint32_t step) {
    // Read before the list's lock: the climate script takes the script lock, and a script that
    // places a building takes this lock holding it.
    const float temperature = GameTime::getInstance()->getTemperature();
    std::lock_guard<std::mutex> lock(growingSmallMutex_);
    for (size_t i = 0; i < resourcesGrowingSmall_.size();) {
        GameGrowingResource& growing = *resourcesGrowingSmall_[i];
        const uint32_t growTime = growing.getGrowTimeMax();
        if (step != 0 && growTime != 0)
            growing.setLifeTime(static_cast<uint32_t>(
                std::min<uint64_t>(static_cast<uint64_t>(growing.getLifeTime()) + step, growTime)));
        if (growing.getLifeTime() < growTime) {
            growing.updateBrush();
            ++i;
            continue;
        }
        const ResourceSourceConfig& config = *growing.getCfg();
        if (temperature > static_cast<float>(config.temperatureMin) &&
            checkResourceSpacing(growing.getPos(), config))
            addNewResource(growing.getPos(), config.getName(), 1, growing.getAngle());
        growing.removeBrush();
        resourcesGrowingSmall_.erase(resourcesGrowingSmall_.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void GameMap::deleteGrowingResources(const BuildingArea& area) {
    std::lock_guard<std::mutex> lock(growingSmallMutex_);
    for (size_t i = 0; i < resourcesGrowingSmall_.size();) {
        GameGrowingResource& growing = *resourcesGrowingSmall_[i];
        const D3DXVECTOR2 p = growing.getPos();
        if (!area.inBounds(p) || !area.containPoint(p)) {
            ++i;
            continue;
        }
        growing.removeBrush();
        resourcesGrowingSmall_.erase(resourcesGrowingSmall_.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void GameMap::addNewGrowingResources() {
    // The growing list's lock first, as the growth step takes it before its spacing check
    // reads the new list.
    std::lock_guard<std::mutex> lock(growingSmallMutex_);
    std::lock_guard<std::mutex> newLock(growingSmallNewMutex_);
    for (std::unique_ptr<GameGrowingResource>& growing : resourcesGrowingSmallNew_) {
        growing->initBrush();
        resourcesGrowingSmall_.push_back(std::move(growing));
    }
    resourcesGrowingSmallNew_.clear();
}

void GameMap::addNewResourceSourcesToGrid(bool small) {
    ResourceGridBase* grid = small ? smallResourceGrid.get() : bigResourceGrid.get();
    if (!grid)
        return;
    std::lock_guard<std::mutex> lock(resourceSourcesNewMutex_);
    for (std::unique_ptr<GameResourceSource>& source : resourceSourcesNew_) {
        if (!source || resourceClassIsSmall(source->getResourceClass()) != small)
            continue;
        grid->addResource(*source);
        source.reset();
    }
}

void GameMap::clearNewResourceSources() {
    std::lock_guard<std::mutex> lock(resourceSourcesNewMutex_);
    resourceSourcesNew_.clear();
}

size_t GameMap::getNewResourceSourceCount() const {
    std::lock_guard<std::mutex> lock(resourceSourcesNewMutex_);
    return static_cast<size_t>(
        std::count_if(resourceSourcesNew_.begin(), resourceSourcesNew_.end(),
                      [](const std::unique_ptr<GameResourceSource>& s) { return !!s; }));
}

std::vector<const GameResourceSource*> GameMap::getWaitingResourceSources(bool small) const {
    std::lock_guard<std::mutex> lock(resourceSourcesNewMutex_);
    std::vector<const GameResourceSource*> waiting;
    for (const std::unique_ptr<GameResourceSource>& source : resourceSourcesNew_)
        if (source && resourceClassIsSmall(source->getResourceClass()) == small)
            waiting.push_back(source.get());
    return waiting;
}

size_t GameMap::getGrowingResourceCount() const {
    std::lock_guard<std::mutex> lock(growingSmallMutex_);
    return resourcesGrowingSmall_.size();
}

std::vector<const GameGrowingResource*> GameMap::getWaitingGrowingResources() const {
    std::lock_guard<std::mutex> lock(growingSmallNewMutex_);
    std::vector<const GameGrowingResource*> waiting;
    for (const std::unique_ptr<GameGrowingResource>& growing : resourcesGrowingSmallNew_)
        waiting.push_back(growing.get());
    return waiting;
}

size_t GameMap::getNewGrowingResourceCount() const {
    std::lock_guard<std::mutex> lock(growingSmallNewMutex_);
    return resourcesGrowingSmallNew_.size();
}

bool GameMap::queueBigGridRemoval(ObjectUID uid) {
    return queueUidOnce(bigGridUpdatesMutex_, bigGridUpdates_, uid);
}

bool GameMap::queueSmallGridRemoval(ObjectUID uid) {
    return queueUidOnce(smallGridUpdatesMutex_, smallGridUpdates_, uid);
}

void GameMap::applyBigGridRemovals() {
    applyGridRemovalQueue(bigGridUpdatesMutex_, bigGridUpdates_, bigResourceGrid.get());
}

void GameMap::applySmallGridRemovals() {
    applyGridRemovalQueue(smallGridUpdatesMutex_, smallGridUpdates_, smallResourceGrid.get());
}

std::vector<ObjectUID> GameMap::getQueuedGridRemovals(bool small) const {
    std::lock_guard<std::mutex> lock(small ? smallGridUpdatesMutex_ : bigGridUpdatesMutex_);
    return small ? smallGridUpdates_ : bigGridUpdates_;
}

void GameMap::insertResourceOut(const std::shared_ptr<ResourceOut>& pile) {
    if (!pile)
        return;
    const auto at = std::upper_bound(
        resourceOuts_.begin(), resourceOuts_.end(), pile->getUID(),
        [](ObjectUID uid, const std::shared_ptr<ResourceOut>& other) { return uid < other->getUID(); });
    resourceOuts_.insert(at, pile);
    addEventUID(8, "new_map_object", pile->getUID());
}

void GameMap::queueResourceOut(const std::shared_ptr<ResourceOut>& pile, ObjectUID holderUID) {
    if (!pile)
        return;
    std::lock_guard<std::mutex> lock(resourceOutNewMutex_);
    resourceOutNew_.emplace_back(pile, holderUID);
}

void GameMap::queueResourceOutRemoval(ObjectUID uid) {
    queueUidOnce(resourceOutRemoveMutex_, resourceOutRemove_, uid);
}

void GameMap::removeQueuedResourceOuts() {
    std::lock_guard<std::mutex> lock(resourceOutRemoveMutex_);
    removeObjectsByUID(resourceOutRemove_, resourceOuts_);
}

void GameMap::addQueuedResourceOuts() {
    std::lock_guard<std::mutex> lock(resourceOutNewMutex_);
    for (const auto& entry : resourceOutNew_) {
        insertResourceOut(entry.first);
        if (entry.second != 0)
            reserveHolderTransportStorage(entry.first->getUID(), entry.second);
        else
            addResourceOutToFreeQueue(entry.first);
    }
    resourceOutNew_.clear();
}

void GameMap::reserveHolderTransportStorage(ObjectUID storageUid, ObjectUID holderUid) {
    std::lock_guard<SpreadSharedMutex> lock(holdersMutex);
    for (auto& entry : holderReservations)
        if (entry.second == holderUid) {
            entry.first = storageUid;
            return;
        }
    holderReservations.emplace_back(storageUid, holderUid);
}

namespace {

using HolderReservations = std::vector<std::pair<ObjectUID, ObjectUID>>;

HolderReservations::iterator findHolder(HolderReservations& reservations, ObjectUID holderUid) {
    return std::find_if(reservations.begin(), reservations.end(),
                        [holderUid](const auto& entry) { return entry.second == holderUid; });
}

} // namespace

std::shared_ptr<ResourceOut> GameMap::getHolderTransportStorage(ObjectUID holderUid) {
    {
        // The map tasks ask for every citizen at once: a reservation whose pile exists, or
        // none, is answered under the shared lock.
        std::shared_lock<SpreadSharedMutex> shared(holdersMutex);
        const auto it = findHolder(holderReservations, holderUid);
        if (it == holderReservations.end())
            return nullptr;
        if (std::shared_ptr<ResourceOut> pile = findResourceOut(it->first))
            return pile;
    }
    std::lock_guard<SpreadSharedMutex> lock(holdersMutex);
    const auto it = findHolder(holderReservations, holderUid);
    if (it == holderReservations.end())
        return nullptr;
    std::shared_ptr<ResourceOut> pile = findResourceOut(it->first);
    if (!pile)
        holderReservations.erase(it);
    return pile;
}

bool GameMap::hasHolderTransportStorage(ObjectUID holderUid) {
    {
        std::shared_lock<SpreadSharedMutex> shared(holdersMutex);
        const auto it = findHolder(holderReservations, holderUid);
        if (it == holderReservations.end())
            return false;
        if (findResourceOutInPlace(it->first))
            return true;
    }
    // The pile is gone: the entry is dropped as there.
    return getHolderTransportStorage(holderUid) != nullptr;
}

void GameMap::unreserveHolderTransportStorage(ObjectUID holderUid) {
    std::lock_guard<SpreadSharedMutex> lock(holdersMutex);
    holderReservations.erase(std::remove_if(holderReservations.begin(), holderReservations.end(),
                                            [holderUid](const auto& entry) { return entry.second == holderUid; }),
                             holderReservations.end());
}

void GameMap::releaseHolderTransportStorage(ObjectUID holderUid, const std::shared_ptr<ResourceOut>& pile) {
    unreserveHolderTransportStorage(holderUid);
    addResourceOutToFreeQueue(pile);
}

bool GameMap::addResourceOutToFreeQueue(const std::shared_ptr<ResourceOut>& pile) {
    if (!pile)
        return false;
    // The building's queue is filled outside holdersMutex: its workers reserve piles while
    // they hold that queue's mutex.
    if (pile->holderUID != 0)
        if (const std::shared_ptr<Building> holder = findBuilding(pile->holderUID)) {
            holder->addWaitingStorage(pile->getUID());
            return false;
        }
    return pushFreeResourceOut(pile->getUID(), false);
}

bool GameMap::takeFreeResourceOut(ObjectUID uid) {
    std::lock_guard<SpreadSharedMutex> lock(holdersMutex);
    const auto it = std::find(freeResourceOuts.begin(), freeResourceOuts.end(), uid);
    if (it != freeResourceOuts.end()) {
        freeResourceOuts.erase(it);
        return true;
    }
    // A pile nobody queued is free unless a holder has reserved it.
    return std::none_of(holderReservations.begin(), holderReservations.end(),
                        [uid](const auto& entry) { return entry.first == uid; });
}

bool GameMap::pushFreeResourceOut(ObjectUID uid, bool urgent) {
    std::lock_guard<SpreadSharedMutex> lock(holdersMutex);
    if (std::find(freeResourceOuts.begin(), freeResourceOuts.end(), uid) != freeResourceOuts.end())
        return false;
    if (urgent)
        freeResourceOuts.insert(freeResourceOuts.begin(), uid);
    else
        freeResourceOuts.push_back(uid);
    return true;
}

std::vector<GameResourceSource*>
GameMap::findFreeResourceSources(uint16_t resourceClass, const D3DXVECTOR2& point, float radius) const {
    if (!bigResourceGrid || resourceClass == 0 || !(radius >= 0.0f))
        return {};
    ResourceKindCollector collector;
    collector.x = point.x;
    collector.y = point.y;
    collector.radius = radius;
    collector.resourceClass = resourceClass;
    {
        std::lock_guard<std::mutex> lock(resourcesToRemoveMutex);
        collector.excluded.assign(resourcesToRemove.begin(), resourcesToRemove.end());
        collector.excluded.insert(collector.excluded.end(), workedResources.begin(), workedResources.end());
    }
    {
        // Mined out and waiting for the grid's next removal step.
        std::lock_guard<std::mutex> lock(bigGridUpdatesMutex_);
        collector.excluded.insert(collector.excluded.end(), bigGridUpdates_.begin(), bigGridUpdates_.end());
    }
    GameResourcesGrid::visitInRadius(*bigResourceGrid, collector);
    collector.result.erase(std::remove_if(collector.result.begin(), collector.result.end(),
                                          [](const GameResourceSource* source) { return source->isMined(); }),
                           collector.result.end());
    const auto squared = [&point](const GameResourceSource* source) {
        const D3DXVECTOR2 p = source->getPos();
        return (p.x - point.x) * (p.x - point.x) + (p.y - point.y) * (p.y - point.y);
    };
    std::stable_sort(collector.result.begin(), collector.result.end(),
                     [&squared](const GameResourceSource* a, const GameResourceSource* b) {
                         return squared(a) < squared(b);
                     });
    return collector.result;
}

uint32_t GameMap::countResourcesToRemove(const D3DXVECTOR2& point, float radius) const {
    if (!bigResourceGrid)
        return 0;
    std::vector<ObjectUID> queued;
    {
        std::lock_guard<std::mutex> lock(resourcesToRemoveMutex);
        queued.assign(resourcesToRemove.begin(), resourcesToRemove.end());
    }
    uint32_t count = 0;
    for (const ObjectUID uid : queued) {
        const GameResourceSource* source = bigResourceGrid->getResourceByUID(uid);
        if (!source)
            continue;
        const D3DXVECTOR2 p = source->getPos();
        if ((p.x - point.x) * (p.x - point.x) + (p.y - point.y) * (p.y - point.y) <= radius * radius)
            ++count;
    }
    return count;
}

void GameMap::checkHumansReachability() {
    const size_t count = citizens_.size();
    if (humansReachCursor >= count)
        humansReachCursor = 0;
    uint32_t visits = 0;
    while (humansReachCursor < count) {
        if (++visits == reachCheckLimit)
            break;
        Human& citizen = *citizens_[humansReachCursor];
        ++humansReachCursor;
        if (Building* house = citizen.getHouse(); house && !house->canReach(&citizen)) {
            citizen.dropHouse();
            if (citizen.getConfig() && citizen.getAge() < citizen.getConfig()->teenAge)
                relocateChild(&citizen, house);
        }
        Building* work = citizen.getWorkHouse();
        if (!work || work->getState() != 4)
            continue;
        const std::string profession = citizen.getWorkRole();
        if (profession.empty() || profession == "builder")
            continue;
        const bool damaged = work->getConfig() && work->getDurability() != work->getDurabilityMax();
        if (!damaged && !work->canReach(&citizen))
            citizen.dropWorkHouse();
    }
}

} // namespace QNL
