// The options of a prepared map. (The least that the new-game settings need.)
#pragma once

#include <cstdint>
#include <limits>

namespace QNL {

enum HeightmapFormat : int32_t {
    HEIGHTMAP_FORMAT_FLOAT = 0,
    HEIGHTMAP_FORMAT_INT32 = 1,
    HEIGHTMAP_FORMAT_UINT32 = 2,
    HEIGHTMAP_FORMAT_UNKNOWN = 3,
};

struct LandingInfo {
    bool valid = false;
    float x = 0.0f;
    float y = 0.0f;
    float radius = 0.0f;
};

struct MapInfo {
    int32_t format = HEIGHTMAP_FORMAT_UNKNOWN;
    float scale = 0.0f;
    float offset = 0.0f;
    LandingInfo landingInfo;
};

} // namespace QNL
