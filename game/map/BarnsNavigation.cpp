#include "game/map/BarnsNavigation.h"

#include "game/buildings/Building.h"
#include "game/map/GameMap.h"
#include "game/map/HouseWaysInfo.h"

#include <engine/core/Guarded.h>

namespace QNL {

void BarnsNavigation::fill(const std::map<uint32_t, const HouseWaysInfo*>& houseWays) {
    guardedStep(QNL_HERE, "BarnsNavigation.fill", [this, &houseWays] {
        clear();
        for (const auto& entry : houseWays) {
            if (!entry.second)
                continue;
            std::unique_ptr<BarnsList>& list = lists[entry.first];
            if (!list)
                list.reset(new BarnsList);
            list->fill(*entry.second);
        }
    });
}

void BarnsNavigation::checkValid() {
    guardedStep(QNL_HERE, "BarnsNavigation.checkValid", [this] {
        const GameMap* map = GameMap::getInstance();
        for (auto it = lists.begin(); it != lists.end();) {
            const std::shared_ptr<Building> house = map->findBuilding(it->first);
            if (!house) {
                it = lists.erase(it);
                continue;
            }
            BarnsList* list = it->second.get();
            const Building* checked = house.get();
            guardedStep(QNL_HERE, "BarnsNavigation.checkValid(check)",
                        [list, checked] { list->checkValid(checked); });
            ++it;
        }
    });
}

BarnsList* BarnsNavigation::getList(uint32_t houseUid) const {
    const auto it = lists.find(houseUid);
    return it == lists.end() ? nullptr : it->second.get();
}

} // namespace QNL
