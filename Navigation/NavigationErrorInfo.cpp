#include "Navigation/NavigationErrorInfo.h"

#include "Navigation/QuadTree.h"

namespace QNL {

NavigationErrorInfo navigationErrorInfo;

void recordNavigationError(uint32_t bit, const QuadTree* node) {
    NavigationErrorInfo& info = navigationErrorInfo;
    info.errorBits |= bit;
    info.errorRect = node->rect;
    info.errorStatus = info.updateStatus;
    for (int i = 0; i < 4; ++i)
        info.errorUpdateRects[i] = info.updateRects[i];
    info.errorNeighborCount = static_cast<int32_t>(node->neighbors.size());
}

} // namespace QNL
