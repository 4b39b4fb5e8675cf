// An 8 x 8-cell square of one undergrowth layer: the instances its rows place, generated once
// from the corner, the land size, the rows and the ground under it, so that a dropped patch
// comes back identical. Made only through create(); shared by its layer's lists.
#pragma once

#include "engine/scene/InstanceRecord.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace QNL {

struct UndergrowthParams;

// What generation reads of the ground. `fromMap` takes the game map's landscape and building
// mask; tests and benchmarks give their own. Read without locks from worker threads.
struct UndergrowthGround {
    int32_t size = 0; // N, cells per side
    std::function<float(float, float)> height;   // bilinear, -10 outside
    std::function<uint8_t(float, float)> slope;  // whole degrees, 0 outside
    std::function<int8_t(float, float)> ao;      // 0 outside
    std::function<bool(int32_t, int32_t)> built; // building mask bit of the cell

    static UndergrowthGround fromMap();
};

// Live patches, for the crash report.
extern std::atomic<int64_t> undergrowthPatchCount;

class UndergrowthPatch : public std::enable_shared_from_this<UndergrowthPatch> {
public:
    // The only way to make one: random starts at 1; the ranges follow the corner and the land
    // size N (the map's landscape's when landSize is negative).
    static std::shared_ptr<UndergrowthPatch> create(int32_t x, int32_t y, int32_t size, int32_t landSize = -1);
    ~UndergrowthPatch();
    UndergrowthPatch(const UndergrowthPatch&) = delete;
    UndergrowthPatch& operator=(const UndergrowthPatch&) = delete;

    // Appends the instances of every row, in row order, from the map's ground.
    void generate(const std::vector<UndergrowthParams>& params);
    void generate(const std::vector<UndergrowthParams>& params, const UndergrowthGround& ground);

    // The patch key y * 4096 + x.
    int32_t key() const { return y * 4096 + x; }

    uint32_t random = 1;
    double yRange[2];
    double xRange[2];
    double angleRange[2] = {0.0, 360.0};
    double scaleRange[2] = {0.0, 1.0};
    int32_t x;
    int32_t y;
    int32_t size;
    std::vector<InstanceRecord> instances;

private:
    UndergrowthPatch(int32_t x, int32_t y, int32_t size, int32_t landSize);
    // One minimal-standard step and a uniform draw from [low, high).
    double draw(const double (&range)[2]);
    void seed(uint32_t salt, int32_t landSize);
    void generateRow(const UndergrowthParams& p, const UndergrowthGround& ground);
};

} // namespace QNL
