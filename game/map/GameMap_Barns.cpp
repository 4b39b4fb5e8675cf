// The houses' barns lists.
#include "game/map/GameMap.h"

#include "game/buildings/Building.h"

namespace QNL {

BarnsList* GameMap::getBarnsList(uint32_t houseUid) {
    std::lock_guard<std::mutex> lock(barnsListsMutex_);
    const auto it = barnsLists_.find(houseUid);
    if (it != barnsLists_.end())
        return it->second.get();
    const std::shared_ptr<Building> house = findBuilding(houseUid);
    if (!house)
        return nullptr;
    auto list = std::make_unique<BarnsList>();
    list->fillNearest(*house, std::vector<std::shared_ptr<Building>>(buildings_.begin(), buildings_.end()));
    return barnsLists_.emplace(houseUid, std::move(list)).first->second.get();
}

void GameMap::clearBarnsLists() {
    std::lock_guard<std::mutex> lock(barnsListsMutex_);
    barnsLists_.clear();
}

} // namespace QNL
