// A cell of the building ways grid: the way-length records of the houses in it, by house id.
// The buildings-ways task that took the cell off the grid's queue clears and refills them.
#pragma once

#include "game/map/HouseWaysInfo.h"
#include "game/terrain/BuildingBaseCell.h"

#include <cstdint>
#include <map>
#include <memory>

namespace QNL {

class BuildingWaysCell : public BuildingBaseCell {
public:
    using BuildingBaseCell::BuildingBaseCell;

    void clear() override { clearHouseWays(); }
    // Deletes every record.
    virtual void clearHouseWays();
    // Makes the house's record when missing (minBarnLength 10000, nothing listed); a barn's
    // length goes through addLenToBarn, any other building's replaces its earlier length.
    void addHouseWay(uint32_t houseUid, uint32_t otherUid, bool isBarn, float length);

    std::map<uint32_t, std::unique_ptr<HouseWaysInfo>> houseWays;
};

} // namespace QNL
