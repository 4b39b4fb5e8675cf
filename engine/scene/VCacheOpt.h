// Reorders a triangle list for the GPU's vertex cache (linear-speed vertex cache
// optimisation with a simulated cache of 32 scored slots). Only the triangles' order
// changes; the vertex numbering and the order of each triangle's three indices stay.
#pragma once

#include <cstdint>

namespace QNL {

class VCacheOpt {
public:
    static constexpr int resultOk = 0;
    static constexpr int resultNegativeIndex = 1;
    static constexpr int resultNothingToDo = 2;

    // Rewrites indices (3 x triangleCount) in place: resultOk; resultNothingToDo when there
    // are no triangles or no index is 0 or more; resultNegativeIndex when any index is
    // negative. In both failures the list is unchanged.
    static int optimize(int32_t* indices, int32_t triangleCount);
};

} // namespace QNL
