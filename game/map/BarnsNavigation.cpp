#include "game/map/BarnsNavigation.h"

#include "game/map/GameMap.h"

#include <engine/core/Guarded.h>

namespace QNL {

void BarnsNavigation::fill(const std::map<uint32_t, const HouseWaysInfo*>& houseWays) {
    barnDistances_.clear();
    for (const auto& entry : houseWays)
        if (entry.second)
            barnDistances_[entry.first] = entry.second->barnDistance;
}

void BarnsNavigation::checkValid() {
    guardedStep(QNL_HERE, "BarnsNavigation.checkValid(check)", [this] {
        const GameMap* map = GameMap::getInstance();
        for (auto it = barnDistances_.begin(); it != barnDistances_.end();)
            it = map->findBuilding(it->first) ? std::next(it) : barnDistances_.erase(it);
    });
}

bool BarnsNavigation::getBarnDistance(uint32_t houseUid, float& distance) const {
    const auto it = barnDistances_.find(houseUid);
    if (it == barnDistances_.end())
        return false;
    distance = it->second;
    return true;
}

} // namespace QNL
