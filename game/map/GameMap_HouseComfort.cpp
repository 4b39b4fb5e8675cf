// House comfort and the house data caches: the decorations' bonus to the houses they reach,
// and the per-house food and warmth caches handed out from the process-wide cell pool.
#include "game/map/GameMap.h"

#include "game/buildings/Building.h"
#include "game/config/BuildingConfig.h"
#include "game/config/BuildingType.h"
#include "game/map/HouseDataCachePool.h"

#include <vector>

namespace QNL {

namespace {

// The straight line through one of the quad's edges meets the circle: with d the edge and
// f = edge start - centre, (f.d)^2 - (f.f - r^2)(d.d) >= 0. A circle wholly inside the quad
// touching no edge line does not count.
bool circleTouchesQuadEdges(const D3DXVECTOR2& centre, const std::array<D3DXVECTOR2, 4>& corners, float radius) {
    for (size_t i = 0; i < corners.size(); ++i) {
        const D3DXVECTOR2& from = corners[i];
        const D3DXVECTOR2& to = corners[(i + 1) % corners.size()];
        const float dx = to.x - from.x, dy = to.y - from.y;
        const float fx = from.x - centre.x, fy = from.y - centre.y;
        const float fd = fx * dx + fy * dy;
        if (fd * fd - (fx * fx + fy * fy - radius * radius) * (dx * dx + dy * dy) >= 0.0f)
            return true;
    }
    return false;
}

bool decorationReaches(const Building& decoration, const Building& house) {
    const D3DXVECTOR2 c = decoration.getPos();
    const float r = decoration.getConfig()->actionRadius;
    const D3DXVECTOR2 min = house.area.getPtMin();
    const D3DXVECTOR2 max = house.area.getPtMax();
    if (min.x > c.x + r || min.y > c.y + r || c.x - r > max.x || c.y - r > max.y)
        return false;
    return circleTouchesQuadEdges(c, house.area.corners, r);
}

void finishHouseDataCache(HouseDataCache* cache) {
    cache->~HouseDataCache();
    HouseDataCachePool::instance.release(cache);
}

} // namespace

void GameMap::updateHousesHappiness(uint64_t) {
    if (!housesHappinessFlag)
        return;
    std::vector<Building*> houses;
    std::vector<Building*> decorations;
    houses.reserve(100);
    decorations.reserve(100);
    for (const std::shared_ptr<Building>& building : buildings_) {
        const BuildingConfig* config = building->getConfig();
        if (!config)
            continue;
        if (config->getType() == House)
            houses.push_back(building.get());
        else if (config->getType() == Decorate)
            decorations.push_back(building.get());
    }
    for (Building* house : houses) {
        int32_t bonus = 0;
        for (const Building* decoration : decorations)
            if (decorationReaches(*decoration, *house))
                bonus += decoration->getConfig()->happiness;
        if (bonus != house->mapHappiness) {
            house->mapHappiness = bonus;
            house->onBuffsChanged();
        }
    }
    housesHappinessFlag = false;
}

HouseDataCache* GameMap::getHouseDataCache(Building* house) {
    if (!house)
        return nullptr;
    {
        std::shared_lock<std::shared_mutex> shared(houseCachesMutex_);
        const auto it = houseDataCaches_.find(house->getUID());
        if (it != houseDataCaches_.end())
            return it->second;
    }
    std::lock_guard<std::shared_mutex> lock(houseCachesMutex_);
    const auto it = houseDataCaches_.find(house->getUID());
    if (it != houseDataCaches_.end())
        return it->second;
    HouseDataCache* cache = nullptr;
    if (void* cell = HouseDataCachePool::instance.acquire())
        cache = new (cell) HouseDataCache(house->weak_from_this());
    houseDataCaches_.emplace(house->getUID(), cache);
    return cache;
}

void GameMap::refreshHouseDataCaches() {
    std::lock_guard<std::shared_mutex> lock(houseCachesMutex_);
    for (auto it = houseDataCaches_.begin(); it != houseDataCaches_.end();) {
        HouseDataCache* cache = it->second;
        if (cache && !cache->isHouseGone()) {
            cache->invalidate();
            ++it;
            continue;
        }
        if (cache)
            finishHouseDataCache(cache);
        it = houseDataCaches_.erase(it);
    }
}

size_t GameMap::getHouseDataCacheCount() const {
    std::shared_lock<std::shared_mutex> lock(houseCachesMutex_);
    return houseDataCaches_.size();
}

void GameMap::clearHouseDataCaches() {
    std::lock_guard<std::shared_mutex> lock(houseCachesMutex_);
    for (const auto& entry : houseDataCaches_)
        if (entry.second)
            finishHouseDataCache(entry.second);
    houseDataCaches_.clear();
}

} // namespace QNL
