#include "game/map/HouseWaysInfo.h"

#include "game/map/GameMap.h"

#include <engine/core/Guarded.h>

#include <algorithm>

namespace QNL {

void HouseWaysInfo::addLenToBarn(float length, uint32_t barnId) {
    guardedStep(QNL_HERE, "HouseWaysInfo.addLenToBarn", [this, length, barnId] {
        if (length < barnDistance)
            barnDistance = length;
        if (!GameMap::getInstance()->findBuilding(barnId))
            return;
        const auto at = std::upper_bound(barns.begin(), barns.end(), length,
                                         [](float l, const BarnWay& way) { return l < way.length; });
        barns.insert(at, BarnWay{length, barnId});
    });
}

} // namespace QNL
