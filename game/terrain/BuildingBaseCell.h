// One square cell of a building grid: its lower corner in world units. Every live cell is
// counted (the crash report prints the count).
#pragma once

#include <atomic>
#include <cstdint>

namespace QNL {

class BuildingBaseCell {
public:
    BuildingBaseCell(float originX, float originY);
    virtual ~BuildingBaseCell();
    BuildingBaseCell(const BuildingBaseCell&) = delete;
    BuildingBaseCell& operator=(const BuildingBaseCell&) = delete;

    // Empties what the cell holds.
    virtual void clear() {}

    float originX;
    float originY;

    static std::atomic<uint64_t> liveCount;
};

} // namespace QNL
