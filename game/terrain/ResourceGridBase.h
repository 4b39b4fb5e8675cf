// A grid of resource sources: the sources by value in one vector and an index of their
// positions sorted by bucket key ((y / bucket) * 65536 + x / bucket), which the grid visits
// walk. Stand-in for the terrain grids: only what the map's visits, area removals, grid
// removal queues and the world update's grid jobs need (no save).
//
// Threads: the world-update jobs change a grid while no visit runs; `updating` is set for
// the length of a change so that a visit that comes at the wrong moment stops the program.
#pragma once

#include "game/world/GameResource.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace QNL {

class ResourceGridBase {
public:
    // size: cells per side; bucketSize: cells per bucket side (at least 1).
    ResourceGridBase(std::string name, uint16_t size, uint16_t bucketSize);
    virtual ~ResourceGridBase() = default;

    const std::string& getName() const { return name; }
    bool isUpdating() const { return updating.load(std::memory_order_acquire); }
    void setUpdating(bool on) { updating.store(on, std::memory_order_release); }
    uint16_t getSize() const { return size; }
    uint16_t getBucketSize() const { return bucketSize; }
    const std::vector<std::unique_ptr<GameResourceSource>>& getResources() const { return resources; }
    // Positions into getResources(), ascending by bucket key.
    const std::vector<uint32_t>& getSortedIndex() const { return sortedIndex; }
    size_t getResourceCount() const { return resources.size(); }
    // The bucket key of a map position.
    uint32_t bucketKey(const D3DXVECTOR2& pos) const;

    // Takes the source into the grid; null is ignored.
    void addResource(std::unique_ptr<GameResourceSource> source);
    // Sorts the list and takes every listed source out; a UID the grid does not hold, or
    // one listed twice, is logged and skipped.
    void removeResources(std::vector<ObjectUID> uids);
    GameResourceSource* getResourceByUID(ObjectUID uid) const;

    // The growth step of every source at the current temperature (a source may die and
    // queue its own removal). Refused, like updateVisual, while the grid is being changed:
    // "ERROR! Resource grid[name] is in update state", then the program stops.
    void updateResources(uint32_t step);
    // With all, writes the transform of every source; otherwise of the next eighth of them
    // (sources n*k/8 up to n*k/8 + n/8 + 8, k the phase 0..7), then moves the phase on.
    void updateVisual(bool all);
    unsigned getVisualPhase() const { return visualPhase; }

protected:
    // Set when sources join, leave or change their look; the instanced grid clears it.
    bool refreshMark = true;

private:
    void rebuildIndex();
    void refuseWhileUpdating() const;

    std::string name;
    std::atomic<bool> updating{false};
    uint16_t size;
    uint16_t bucketSize;
    std::vector<std::unique_ptr<GameResourceSource>> resources;
    std::vector<uint32_t> sortedIndex;
    unsigned visualPhase = 0;
};

} // namespace QNL
