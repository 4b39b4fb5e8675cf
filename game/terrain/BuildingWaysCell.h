// A cell of the building ways grid: the road-length records of the houses in it, by house id.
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

    // Deletes every record.
    void clear() override;
    // Makes the house's record when missing; a barn goes through addLenToBarn, any other
    // building gets its road length set.
    void addHouseWay(uint32_t houseId, uint32_t targetId, bool isBarn, float length);

    std::map<uint32_t, std::unique_ptr<HouseWaysInfo>> houseWays;
};

} // namespace QNL
