// The heights a building will give the grid corners under it. (Stand-in: the interface the
// placement scan calls; the base leaves every height as it is.)
#pragma once

#include <cstdint>

namespace QNL {

class HeighTransform {
public:
    virtual ~HeighTransform() = default;
    // The height the corner (x, y) will have once the building stands.
    virtual float apply(int32_t /*x*/, int32_t /*y*/, float height) const { return height; }
};

} // namespace QNL
