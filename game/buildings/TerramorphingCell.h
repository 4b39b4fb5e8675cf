// One vertex of a building's foundation that terramorphing reshapes, and the work estimates
// that the tools and the map make for a list of them before a building exists.
//
// Threads: the estimates read the height map without a lock and run where the tool or the
// map's creation runs; they take no building mutex.
#pragma once

#include <cstdint>
#include <vector>

namespace QNL {

class BuildingArea;
class HeighTransform;

struct TerramorphingCell {
    float targetHeight = 0.0f;
    float startHeight = 0.0f;
    // The share of the whole terramorphing work that this vertex takes.
    float weight = 0.0f;
    int32_t x = 0;
    int32_t y = 0;
};

// Height changes summed apart above and under the water level (height 0).
struct TerramorphingVolume {
    float underWater = 0.0f;
    float aboveWater = 0.0f;
    // Adds the change between the two heights, split at the water level.
    void add(float from, float to);
};

// The terramorphing parameters of the game configuration.
struct TerramorphingFactors {
    // P: work per unit of volume above water.
    float workPerMeter = 1.0f;
    // U: work per unit of volume under water.
    float workUnderwaterPerMeter = 1.0f;
    // H: height added to a step per work unit.
    float heightPerUpdate = 1.0f;

    static TerramorphingFactors fromConfig();
    // P x above + U x under.
    float work(const TerramorphingVolume& volume) const;
    // The work of one height step, P x H truncated; at least 1, so that a step always
    // consumes work.
    uint32_t stepUnit() const;
    // The step factor of a vertex at or below the water level: P / U (1 when U is not
    // positive).
    float underWaterStepFactor() const;
};

// Height changes closer than this to 0 are no change.
constexpr float terramorphingThreshold = 1e-4f;

// The work to bring the vertices x0..x1 + 1, y0..y1 + 1 to the heights the transform gives,
// truncated; the changed vertices are appended to cells when given. A null transform is 0.
// The terrain is not changed.
uint32_t calcTerramorphingWorkRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, HeighTransform* transform,
                                   std::vector<TerramorphingCell>* cells);
// The same over the corners of the area's cells; with a list, a vertex already listed is
// skipped, without one a vertex shared by several cells counts once per cell.
uint32_t calcTerramorphingWorkArea(const BuildingArea& area, HeighTransform* transform,
                                   std::vector<TerramorphingCell>* cells);

} // namespace QNL
