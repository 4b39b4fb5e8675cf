// The cell of a script's coordinate, for the map's questions about its grid.
#pragma once

#include <algorithm>
#include <cstdint>

namespace QNL {

// How far from the origin a script's coordinate counts: 2^20 cells, far off any land, while a
// footprint there still has integer cell bounds.
inline constexpr float scriptCoordinateLimit = 1048576.0f;

// Truncated towards zero and held within the limit (no number counts as far below): far off
// the land either way, so every answer stays.
inline int32_t scriptCell(float v) {
    constexpr float far = scriptCoordinateLimit;
    return static_cast<int32_t>(v > -far ? std::min(v, far) : -far);
}

} // namespace QNL
