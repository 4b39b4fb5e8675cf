#include "game/terrain/BuildingWaysCell.h"

#include <engine/core/Guarded.h>

namespace QNL {

void BuildingWaysCell::clear() {
    houseWays.clear();
}

void BuildingWaysCell::addHouseWay(uint32_t houseId, uint32_t targetId, bool isBarn, float length) {
    guardedStep(QNL_HERE, "BuildingWaysCell.addHouseWay", [this, houseId, targetId, isBarn, length] {
        std::unique_ptr<HouseWaysInfo>& record = houseWays[houseId];
        if (!record)
            record.reset(new HouseWaysInfo);
        if (isBarn)
            record->addLenToBarn(length, targetId);
        else
            record->ways[targetId] = length;
    });
}

} // namespace QNL
