// A grid of resource sources: the sources by value in one aligned array sorted by object id,
// and the search map, the positions of that array ordered by the bucket key of the source at
// each position ((row << 16) | column of the grid cell it stands in, compared as signed
// numbers; among equal keys the source added last comes first). Lookups by id are binary
// searches; area visits scan one contiguous run of the search map per cell row.
//
// Threads: writers (addResource, removeResources) take `mutex` and set `inUpdate` while they
// change the arrays; readers take no lock and stop the program when they find `inUpdate` set
// ("ERROR! Resource grid[name] is in update state").
#pragma once

#include "game/map/MyAllocators.h"
#include "game/world/GameResource.h"

#include <pugixml.hpp>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace QNL {

class Landscape;
struct ResourceSourceConfig;

class ResourceGridBase {
public:
    using SourceArray = std::vector<GameResourceSource, AlignedContainerAllocator<GameResourceSource>>;
    // The map's pending-removal lists.
    using UIDList = std::vector<ObjectUID>;

    // Reads the land size of the landscape. landSize must be a multiple of gridSplits.
    ResourceGridBase(const Landscape& landscape, uint32_t gridSplits, std::string name);
    // The same for a land of the given side.
    ResourceGridBase(uint32_t landSize, uint32_t gridSplits, std::string name);
    // Removes the scene brushes of the sources that still have one.
    virtual ~ResourceGridBase();
    ResourceGridBase(const ResourceGridBase&) = delete;
    ResourceGridBase& operator=(const ResourceGridBase&) = delete;

    // Whether this grid keeps sources of that kind.
    virtual bool acceptResource(const GameResourceSource& source) = 0;
    // Called for every source that removeResources takes out, while it is still stored.
    virtual void onRemoveResource(GameResourceSource& source);
    // Called on the caller's source before its copy goes in.
    virtual void onAddResource(GameResourceSource& source);

    // Stores a copy of the source (refused kinds are not added); the caller keeps its own.
    void addResource(GameResourceSource& source);
    // Many sources at once (a new level's, a loaded one's): from beginBulk to endBulk a source
    // with an id above every stored one goes to the end of the array and waits in its cell's
    // list rather than in the search map. Visits see it where the search map would have it;
    // endBulk merges the lists in, to the search map that adding one by one would have made.
    void beginBulk();
    void endBulk();
    // Sorts the list and removes every listed source; the list is empty afterwards. A listed
    // id twice, or one the grid does not hold, stops the program.
    void removeResources(UIDList& uids);
    // Puts the sources back in id order (equal ids keep theirs) after their ids were changed
    // in place; the search map keeps its order and follows the sources to their new positions.
    void sortByUID();
    // The grid's copy, or null. Valid only until the grid changes next.
    GameResourceSource* getResourceByUID(ObjectUID uid);
    uint32_t getBucketKey(const GameResourceSource& source) const;
    // A coordinate truncated toward zero, held to the int range; not a number counts as far
    // below it (a damaged document's position, a query's corner).
    static int32_t truncatedCoordinate(float v) {
        if (!(v > -2147483648.0f))
            return std::numeric_limits<int32_t>::min();
        return v < 2147483648.0f ? static_cast<int32_t>(v) : std::numeric_limits<int32_t>::max();
    }
    // The key of a cell row and column.
    static int32_t makeBucketKey(int32_t row, int32_t column) {
        return static_cast<int32_t>((static_cast<uint32_t>(row) << 16) | static_cast<uint32_t>(column));
    }

    // Reads the grid's section of a level document: "res" groups (version 8 on) or bare "r"
    // entries (version 7 and lower). counter grows by one per group (per entry in old
    // documents); accept picks the configurations this grid takes.
    void load(const pugi::xml_node& node, std::atomic<int32_t>& counter, uint32_t version,
              const std::function<bool(const ResourceSourceConfig&)>& accept);
    // Writes one "res" group per configuration, one "r" per source, in id order, then the
    // waiting sources (queued to join the grid at its next update) in their order; the sources
    // in leftOut (queued for the grid's next removal step) are not written.
    void save(pugi::xml_node& node, UIDList leftOut = {},
              const std::vector<const GameResourceSource*>& waiting = {}) const;

    // The growth step of every source at the current temperature.
    void updateResources(uint32_t amount);
    // Brush transforms of the sources flagged for it: all, or the next eighth (round robin).
    void updateVisual(bool all);
    // Seats every source on reshaped terrain; those below height 0 are queued for removal.
    void initResources();

    const std::string& getName() const { return name; }
    size_t getResourceCount() const { return resources.size(); }
    const SourceArray& getResources() const { return resources; }
    const std::vector<uint32_t>& getSearchMap() const { return searchMap; }

    // Visits every source whose grid cell lies in the rectangle x0..x1, y0..y1 (map cells,
    // clamped to the land), row by row. Visitor: visit(GameResourceSource*).
    template <class Visitor> void visitRect(float x0, float y0, float x1, float y1, Visitor& visitor) const;

    // The first entry of searchMap in [first, last) whose source's key is not less than key
    // (keys as signed numbers).
    std::vector<uint32_t>::const_iterator findBucketStart(std::vector<uint32_t>::const_iterator first,
                                                          std::vector<uint32_t>::const_iterator last,
                                                          int32_t key) const;

    // Stops the program when the grid is being changed.
    void checkNotInUpdate() const;

    // Read directly by the visits; changed only by the grid's own operations.
    std::atomic<bool> inUpdate{false};
    uint32_t visualCursor = 0;
    SourceArray resources;
    std::string name;
    uint32_t landSize = 0;
    uint32_t gridSplits = 0;
    uint32_t cellSize = 0;
    std::vector<uint32_t> searchMap;
    // The bucket key of each searchMap entry's source, in the same order: the searches read
    // the keys from one array rather than from the sources.
    std::vector<int32_t> searchKeys;
    std::mutex mutex;

private:
    void addUnderLock(GameResourceSource& source);
    // Puts the waiting positions into the search map.
    void mergeWaiting();

    bool bulk = false;
    // A source added in bulk: its position in resources, with its place and class beside it
    // so that a visit can pass it over without reading the source.
    struct Waiting {
        uint32_t index;
        float x, y;
        uint16_t resourceClass;
    };
    // Sources added in bulk and not yet in the search map, per grid cell (row * gridSplits +
    // column), oldest first; waitingCount counts them all.
    std::vector<std::vector<Waiting>> waiting;
    size_t waitingCount = 0;
};

// A visitor with skips(x, y, resourceClass) is asked first for each waiting source, and one
// it skips is not visited; a skip must answer what its visit would do with the source.
template <class Visitor, class = void> struct VisitorSkipsWaiting : std::false_type {};
template <class Visitor>
struct VisitorSkipsWaiting<Visitor,
                           std::void_t<decltype(std::declval<Visitor&>().skips(0.0f, 0.0f, uint16_t()))>>
    : std::true_type {};

template <class Visitor>
void ResourceGridBase::visitRect(float x0, float y0, float x1, float y1, Visitor& visitor) const {
    checkNotInUpdate();
    const int last = static_cast<int>(landSize) - 1;
    // The corners truncated toward zero, then held to the grid: a corner just outside
    // still visits the edge cells. Not a number counts as far below the grid.
    const auto truncated = [](float v) { return static_cast<int>(truncatedCoordinate(v)); };
    const int cx0 = std::max(truncated(x0), 0), cy0 = std::max(truncated(y0), 0);
    const int cx1 = std::min(truncated(x1), last), cy1 = std::min(truncated(y1), last);
    if (cellSize == 0 || cx0 > last || cy0 > last || cx1 < 0 || cy1 < 0)
        return;
    const int cell = static_cast<int>(cellSize);
    const int col0 = cx0 / cell, col1 = cx1 / cell;
    auto from = searchMap.cbegin();
    const auto end = searchMap.cend();
    if (waitingCount == 0) {
        for (int row = cy0 / cell; row <= cy1 / cell && from != end; ++row) {
            const auto start = findBucketStart(from, end, makeBucketKey(row, col0));
            const auto stop = findBucketStart(start, end, makeBucketKey(row, col1) + 1);
            for (auto it = start; it != stop; ++it)
                visitor.visit(const_cast<GameResourceSource*>(&resources[*it]));
            from = stop;
        }
        return;
    }
    // Cell by cell: a cell's waiting sources, the last added first, come before its mapped ones.
    for (int row = cy0 / cell; row <= cy1 / cell; ++row)
        for (int column = col0; column <= col1; ++column) {
            const std::vector<Waiting>& added =
                waiting[static_cast<size_t>(row) * gridSplits + static_cast<size_t>(column)];
            for (auto it = added.rbegin(); it != added.rend(); ++it) {
                if constexpr (VisitorSkipsWaiting<Visitor>::value)
                    if (visitor.skips(it->x, it->y, it->resourceClass))
                        continue;
                visitor.visit(const_cast<GameResourceSource*>(&resources[it->index]));
            }
            const auto start = findBucketStart(from, end, makeBucketKey(row, column));
            const auto stop = findBucketStart(start, end, makeBucketKey(row, column) + 1);
            for (auto it = start; it != stop; ++it)
                visitor.visit(const_cast<GameResourceSource*>(&resources[*it]));
            from = stop;
        }
}

} // namespace QNL
