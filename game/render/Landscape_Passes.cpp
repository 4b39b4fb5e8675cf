// The landscape's per-cell queries that the passes and the undergrowth read.
#include "game/render/Landscape.h"

#include <cstddef>

namespace QNL {

namespace {

uint8_t landscapeCellByte(const std::vector<uint8_t>& bytes, uint16_t size, float x, float y) {
    const int cx = static_cast<int>(x), cy = static_cast<int>(y);
    if (cx < 0 || cy < 0 || cx >= size || cy >= size)
        return 0;
    const size_t at = static_cast<size_t>(cx) + static_cast<size_t>(cy) * size;
    return at < bytes.size() ? bytes[at] : 0;
}

} // namespace

uint8_t Landscape::getSlope(float x, float y) const {
    return landscapeCellByte(slopeMap, getLandSize(), x, y);
}

uint8_t Landscape::getAO(float x, float y) const {
    return landscapeCellByte(aoMap, getLandSize(), x, y);
}

} // namespace QNL
