// The cell of a script's coordinate, for the map's questions about its grid.
#pragma once

#include <algorithm>
#include <cstdint>

namespace QNL {

// Truncated towards zero and held within 2^20 cells of the origin (no number counts as far
// below): far off the land either way, so every answer stays.
inline int32_t scriptCell(float v) {
    constexpr float far = 1048576.0f;
    return static_cast<int32_t>(v > -far ? std::min(v, far) : -far);
}

} // namespace QNL
