// What the navigation update was doing, for the crash report: the running update's step and
// rectangles, and a snapshot taken whenever a tree operation meets a node that still carries
// an island id. Written without a lock by the one updating thread; read by the crash report.
#pragma once

#include "Navigation/QuadRect.h"

#include <cstdint>

namespace QNL {

class QuadTree;

struct NavigationErrorInfo {
    // Indices of updateRects / errorUpdateRects.
    enum { rectStrongL = 0, rectStrong = 1, rectSmooth = 2, rectRestore = 3 };

    int32_t updateStatus = 0;
    bool clearIslandsStatus = false;
    uint16_t lastIsland = 0;
    QuadRect updateRects[4];
    uint32_t errorBits = 0;
    int32_t errorStatus = 0;
    QuadRect errorUpdateRects[4];
    QuadRect errorRect;
    int32_t errorNeighborCount = 0;
    bool recordOnDestroy = true;
};

extern NavigationErrorInfo navigationErrorInfo;

// Notes that the operation of this bit met a node that still carries an island id. The
// operation goes on as usual.
void recordNavigationError(uint32_t bit, const QuadTree* node);

} // namespace QNL
