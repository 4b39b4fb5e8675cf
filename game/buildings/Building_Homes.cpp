// The building's inhabitants and workers, its relocation cost, reach and passability.
#include "game/buildings/Building.h"

#include "game/citizens/Human.h"
#include "game/config/BuildingConfig.h"
#include "game/config/GameConfig.h"
#include "game/config/ResourceConfig.h"
#include "game/map/GameMap.h"
#include "game/map/HouseWaysInfo.h"

#include <Navigation/PathAgent.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace QNL {

namespace {

void removePerson(std::vector<std::weak_ptr<Human>>& list, const Human* human) {
    list.erase(std::remove_if(list.begin(), list.end(),
                              [human](const std::weak_ptr<Human>& entry) {
                                  const std::shared_ptr<Human> alive = entry.lock();
                                  return !alive || alive.get() == human;
                              }),
               list.end());
}

} // namespace

int32_t Building::getType() const {
    return config_ ? config_->type : 16;
}

std::string Building::getName() const {
    return config_ ? config_->name : std::string();
}

void Building::addInhabitant(const std::weak_ptr<Human>& human) {
    std::lock_guard<std::mutex> lock(peopleMutex_);
    inhabitants_.push_back(human);
}

void Building::removeInhabitant(const Human* human) {
    std::lock_guard<std::mutex> lock(peopleMutex_);
    removePerson(inhabitants_, human);
}

void Building::addWorker(const std::weak_ptr<Human>& human) {
    std::lock_guard<std::mutex> lock(peopleMutex_);
    workers_.push_back(human);
}

void Building::removeWorker(const Human* human) {
    std::lock_guard<std::mutex> lock(peopleMutex_);
    removePerson(workers_, human);
}

size_t Building::getWorkersNumber() const {
    std::lock_guard<std::mutex> lock(peopleMutex_);
    return static_cast<size_t>(
        std::count_if(workers_.begin(), workers_.end(), [](const std::weak_ptr<Human>& w) { return !w.expired(); }));
}

uint32_t Building::getLivingCount() const {
    std::lock_guard<std::mutex> lock(peopleMutex_);
    uint32_t count = 0;
    for (const std::weak_ptr<Human>& entry : inhabitants_)
        if (const std::shared_ptr<Human> human = entry.lock())
            count += human->isChildbearing() ? 2 : 1;
    return count;
}

Human* Building::getWorker(size_t index) const {
    std::lock_guard<std::mutex> lock(peopleMutex_);
    const std::vector<std::weak_ptr<Human>>& list = getType() == 9 ? inhabitants_ : workers_;
    if (index >= list.size())
        return nullptr;
    return list[index].lock().get();
}

size_t Building::getWorkerSlots() const {
    std::lock_guard<std::mutex> lock(peopleMutex_);
    return getType() == 9 ? inhabitants_.size() : workers_.size();
}

float Building::getRelocationCost(const Human* citizen, float level) const {
    const GameParams& params = GameConfig::getInstance()->params;
    const uint32_t n = getLivingCount() + (citizen->getHouse() == this ? 0u : 1u);
    const float occupancy = static_cast<float>(n) / static_cast<float>(getMaxWorkerCount());
    const float t = std::max(occupancy - level + 1.0f, 0.0f);
    const float b = (t / level + 1.0f) * 0.5f;
    const HouseWaysInfo* record = GameMap::getInstance()->getHouseWays(getUID());
    float work = b * 200.0f;
    if (const Building* workHouse = citizen->getWorkHouse()) {
        float d = 0.0f;
        const auto entry = record ? record->ways.find(workHouse->getUID()) : std::map<uint32_t, float>::const_iterator();
        if (record && entry != record->ways.end()) {
            d = entry->second;
        } else {
            const D3DXVECTOR2 a = getPos();
            const D3DXVECTOR2 w = workHouse->getPos();
            d = 2.0f * std::sqrt((a.x - w.x) * (a.x - w.x) + (a.y - w.y) * (a.y - w.y));
        }
        work = d * b * params.getFloat("workerRelocationWorkCoeff");
    }
    const float barn = (record ? record->barnDistance : 10000.0f) * b * params.getFloat("workerRelocationBarnCoeff");
    const float cost = barn + work;
    // A house without places or unset weights must still sort.
    return std::isnan(cost) ? std::numeric_limits<float>::max() : cost;
}

void Building::checkPassability(const std::set<uint16_t>& islands) {
    if (islands.empty()) {
        noPassage = false;
        return;
    }
    noPassage = !accessIslands.empty() && std::none_of(accessIslands.begin(), accessIslands.end(),
                             [&islands](uint16_t island) { return islands.count(island) != 0; });
}

Building::CellArea Building::getCellArea() const {
    if (area_.x1 >= area_.x0 && area_.y1 >= area_.y0)
        return area_;
    const int x = static_cast<int>(std::floor(x_));
    const int y = static_cast<int>(std::floor(z_));
    return CellArea{x, y, x, y};
}

bool Building::containCell(int x, int y) const {
    const CellArea area = getCellArea();
    return x >= area.x0 && x <= area.x1 && y >= area.y0 && y <= area.y1;
}

void Building::getFoodAndWarm(uint32_t& food, uint32_t& warm) const {
    food = 0;
    warm = 0;
    const GameConfig* config = GameConfig::getInstance();
    for (const auto& entry : getResources()) {
        const uint32_t available = getAvailableCount(entry.first);
        if (available == 0)
            continue;
        const ResourceConfig& resource = config->getResourceCfg(entry.first);
        food += available * resource.food;
        warm += available * resource.warm;
    }
}

} // namespace QNL
