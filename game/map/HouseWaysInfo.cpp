#include "game/map/HouseWaysInfo.h"

#include "game/buildings/Building.h"
#include "game/map/GameMap.h"

#include <engine/core/Guarded.h>

#include <algorithm>

namespace QNL {

void HouseWaysInfo::addLenToBarn(float length, uint32_t barnUid) {
    guardedStep(QNL_HERE, "HouseWaysInfo.addLenToBarn", [this, length, barnUid] {
        minBarnLength = std::min(minBarnLength, length);
        const std::shared_ptr<Building> barn = GameMap::getInstance()->findBuilding(barnUid);
        if (!barn)
            return;
        const auto at = std::lower_bound(barns.begin(), barns.end(), length,
                                         [](const BarnWay& way, float l) { return way.length < l; });
        barns.insert(at, BarnWay{barn, length});
    });
}

} // namespace QNL
