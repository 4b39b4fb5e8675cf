#include "game/terrain/BuildingWaysCell.h"

#include <engine/core/Guarded.h>

namespace QNL {

void BuildingWaysCell::clearHouseWays() {
    houseWays.clear();
}

void BuildingWaysCell::addHouseWay(uint32_t houseUid, uint32_t otherUid, bool isBarn, float length) {
    guardedStep(QNL_HERE, "BuildingWaysCell.addHouseWay", [this, houseUid, otherUid, isBarn, length] {
        std::unique_ptr<HouseWaysInfo>& record = houseWays[houseUid];
        if (!record)
            record.reset(new HouseWaysInfo);
        if (isBarn)
            record->addLenToBarn(length, otherUid);
        else
            record->buildingLengths[otherUid] = length;
    });
}

} // namespace QNL
