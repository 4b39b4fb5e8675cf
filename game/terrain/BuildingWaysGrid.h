// The building ways grid: chunks that hold the ways records of the houses inside them, and a
// queue of chunk cells waiting for a way update. (Stand-in for the terrain grids: a cell's
// update queues the cell and its neighbours within updateRadius; the records are filled by
// the map's building-paths task.)
#pragma once

#include "game/terrain/BuildingBaseGrid.h"

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

namespace QNL {

// The ways record of one house: the path length to the nearest barn and to each building of
// interest by its UID.
struct HouseWaysInfo {
    uint32_t houseUid = 0;
    float barnDistance = 10000.0f;
    std::map<uint32_t, float> ways;
};

class BuildingWaysGrid : public BuildingBaseGrid {
public:
    // One chunk: the records of the houses inside it by house UID.
    struct Chunk {
        std::map<uint32_t, HouseWaysInfo> houses;
    };

    BuildingWaysGrid(uint16_t cellsPerSide, uint16_t landSize);

    // Queues the cell and every cell within updateRadius of it (each once).
    void updateCell(uint16_t index) override;
    bool hasUpdatingCells() const;
    // Takes the next queued cell off the queue and gives its rectangle; an empty queue stops
    // the program.
    uint16_t getUpdatingCell(D3DXVECTOR2& min, D3DXVECTOR2& max);
    // Every record of every chunk by house UID.
    void collectHouseWays(std::map<uint32_t, const HouseWaysInfo*>& houseWays) const;
    Chunk& getChunk(uint16_t index) { return chunks_[index]; }
    size_t queuedCount() const;

    int updateRadius = 1;

private:
    mutable std::mutex mutex_;
    std::deque<uint16_t> queue_;
    std::vector<bool> queued_;
    std::vector<Chunk> chunks_;
};

} // namespace QNL
