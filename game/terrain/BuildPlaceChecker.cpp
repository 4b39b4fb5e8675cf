#include "game/terrain/BuildPlaceChecker.h"

#include <Navigation/PathAgentManager.h>

namespace QNL {

namespace {
constexpr int32_t placeMaskWet = 1;
constexpr int32_t placeMaskDry = 0;
constexpr int32_t placeMaskEither = 2;
} // namespace

int32_t BuildPlaceChecker::BuildingPlace::maskAt(const CellRect& rect, int32_t x, int32_t y) const {
    if (maskWidth == 0)
        return placeMaskEither;
    const int64_t column = static_cast<int64_t>(x) - rect.x0;
    const int64_t row = static_cast<int64_t>(y) - rect.y0;
    const int64_t index = column + row * static_cast<int64_t>(maskWidth);
    if (column < 0 || row < 0 || column >= static_cast<int64_t>(maskWidth) || index >= static_cast<int64_t>(mask.size()))
        return placeMaskEither;
    return mask[static_cast<size_t>(index)];
}

uint8_t BuildPlaceChecker::BuildingPlace::cellType(int32_t x, int32_t y) const {
    if (!PathAgentManager::hasInstance())
        return 1;
    const int type = PathAgentManager::getInstance()->cellTypeAt(static_cast<float>(x) + 0.5f,
                                                                 static_cast<float>(y) + 0.5f);
    return type < 0 ? 128 : static_cast<uint8_t>(type);
}

uint32_t BuildPlaceChecker::BuildingPlace::checkCell(const CellRect& rect, int32_t x, int32_t y,
                                                     const D3DXVECTOR3& n1, const D3DXVECTOR3& n2, bool wet) const {
    if (!acceptsCellType(cellType(x, y)))
        return 3;
    const int32_t need = maskAt(rect, x, y);
    if (need == placeMaskWet) {
        if (!wet)
            return 3;
        return 0;
    }
    if (need == placeMaskDry && wet)
        return 3;
    if (slopeThreshold >= n1.y || slopeThreshold >= n2.y)
        return 4;
    return 0;
}

} // namespace QNL
