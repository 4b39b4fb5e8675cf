// The water plane's patches that the terrain hides from a view. A patch counts only where the
// land's corners over it and `reach` cells around it all stand above the waves; a view then
// sees none of it when every ray to it comes out of that ground within the reach, in front of
// the near plane, and that ground's depth lies nearer than the water's by more than the
// rounding of both depths.
//
// The ground of a patch is read from the heights on first use for a version of them and kept
// until the version changes. Render thread only; the heights must be the ones the terrain in
// the depth buffer was drawn with.
#pragma once

#include <cstdint>
#include <vector>

namespace QNL {

class Camera;

class WaterCover {
public:
    // The land's corners around a patch: the lowest, the highest and the largest difference
    // between two neighbours along a row or a column.
    struct Ground {
        float low = 0.0f;
        float high = 0.0f;
        float step = 0.0f;
    };
    // The cells around a patch whose corners are read with it.
    static constexpr int32_t reach = 4;

    // The ground of the water patch whose lower corner is x0, z0, from heights (size x size,
    // row by row) of that version; false when the patch and its reach leave the land's corners.
    bool groundOf(int32_t x0, int32_t z0, const float* heights, uint32_t size, uint64_t version,
                  Ground& ground);

    // Whether camera sees no fragment of the water patch at x0, z0 in front of the terrain
    // drawn over ground.
    static bool hidden(const Camera& camera, int32_t x0, int32_t z0, const Ground& ground);

private:
    struct Entry {
        uint64_t version = ~uint64_t(0);
        bool inside = false;
        Ground ground;
    };
    static Ground readGround(int32_t x0, int32_t z0, const float* heights, uint32_t size);
    std::vector<Entry> entries;
    uint32_t entriesSize = 0;
};

} // namespace QNL
