#include "game/terrain/BuildingBaseCell.h"

namespace QNL {

std::atomic<uint64_t> BuildingBaseCell::liveCount{0};

BuildingBaseCell::BuildingBaseCell(float x, float y) : originX(x), originY(y) {
    liveCount.fetch_add(1);
}

BuildingBaseCell::~BuildingBaseCell() {
    liveCount.fetch_sub(1);
}

} // namespace QNL
