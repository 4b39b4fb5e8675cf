// A building of 2 x 2 cells, 3 high, whose box the map's building hit test sees.
#pragma once

#include "tests/game/world/LiveWorldTestSupport.h"

#include <cstdint>

namespace QNL::livetest {

class HitBoxBuilding : public LiveTestBuilding {
public:
    using LiveTestBuilding::LiveTestBuilding;
    uint32_t getWidthDefault() const override { return 2; }
    uint32_t getLengthDefault() const override { return 2; }
    float getBuildingHeight() const override { return 3.0f; }
};

} // namespace QNL::livetest
