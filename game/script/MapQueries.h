// Small operations shared by the map, the buildings and the resource grids: radius queries
// over the map's building list, the rectangle visit of a resource grid, the handler of a
// building's resource changes and the visible name of a building without configuration.
// The list and grid owners call them with their own types.
#pragma once

#include "game/map/MyAllocators.h"

#include <engine/lua/FuncPtrClass.h>
#include <engine/core/Log.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace QNL {

// Aligned like the map's lists; a refused block ends the program instead of leaving the
// vector without storage.
template <class B>
using BuildingList = std::vector<std::shared_ptr<B>, AlignedContainerAllocator<std::shared_ptr<B>>>;

// Every building whose position lies within the radius (squaredRadius >= distance squared).
template <class B, class List>
BuildingList<B> getBuildingsInRadius(const List& buildings, float x, float y, float squaredRadius) {
    BuildingList<B> result;
    for (const std::shared_ptr<B>& building : buildings) {
        const auto pos = building->getPos();
        const float dx = x - pos.x, dy = y - pos.y;
        if (squaredRadius >= dx * dx + dy * dy)
            result.push_back(building);
    }
    return result;
}

// The same, keeping buildings of one kind (16: no configuration) in one state.
template <class B, class List>
BuildingList<B> getBuildingsOfKindInRadius(const List& buildings, int kind, unsigned state, float x, float y,
                                           float squaredRadius) {
    BuildingList<B> result;
    for (const std::shared_ptr<B>& building : buildings) {
        if (building->getKind() != kind || building->getState() != state)
            continue;
        const auto pos = building->getPos();
        const float dx = x - pos.x, dy = y - pos.y;
        if (squaredRadius >= dx * dx + dy * dy)
            result.push_back(building);
    }
    return result;
}

// Hands every object of the list, in order, to the collector.
template <class List, class Collector>
void collectObjectsInRect(const List& objects, Collector& collector) {
    for (const auto& object : objects)
        collector.visit(object);
}

// Visits the records of every bucket of the grid that the visitor's area rectangle touches.
// Grid: name, isUpdating, size, bucketSize, records, sortedIndex (record indices sorted by
// bucket key BY * 65536 + BX) and bucketKey(record). Visitor: area() with x0, y0, x1, y1 and
// visit(record).
template <class Grid, class Visitor>
void visitRect(const Grid& grid, Visitor& visitor) {
    if (grid.isUpdating)
        QLOG_STOP << "ERROR! Resource grid[" << grid.name << "] is in update state";
    const auto& area = visitor.area();
    int x0 = std::max(0, static_cast<int>(area.x0));
    int y0 = std::max(0, static_cast<int>(area.y0));
    int x1 = std::min(static_cast<int>(grid.size) - 1, static_cast<int>(area.x1));
    int y1 = std::min(static_cast<int>(grid.size) - 1, static_cast<int>(area.y1));
    if (x0 > static_cast<int>(grid.size) - 1 || y0 > static_cast<int>(grid.size) - 1 || x1 < 0 || y1 < 0)
        return;
    const int bucket = static_cast<int>(grid.bucketSize);
    const int bx0 = x0 / bucket, bx1 = x1 / bucket, by0 = y0 / bucket, by1 = y1 / bucket;
    auto keyOf = [&](size_t index) { return grid.bucketKey(grid.records[index]); };
    auto begin = grid.sortedIndex.begin();
    for (int by = by0; by <= by1 && bx0 <= bx1; ++by) {
        const uint32_t low = static_cast<uint32_t>(by) * 65536u + static_cast<uint32_t>(bx0);
        const uint32_t high = static_cast<uint32_t>(by) * 65536u + static_cast<uint32_t>(bx1);
        auto first = std::lower_bound(begin, grid.sortedIndex.end(), low,
                                      [&](size_t index, uint32_t key) { return keyOf(index) < key; });
        begin = first;
        for (auto it = first; it != grid.sortedIndex.end() && keyOf(*it) <= high; ++it)
            visitor.visit(grid.records[*it]);
    }
}

// A resource-change handler of a building under shared ownership.
template <class B>
std::shared_ptr<BaseFunctionPointer<void, std::map<std::string, unsigned>&>>
makeResourceChangeHandler(B* building, void (B::*handler)(std::map<std::string, unsigned>&)) {
    return makeFuncPtr(building, handler);
}

// The visible name of a building without a configuration record (the terramorphing area).
inline std::wstring terramorphingVisibleName() {
    return L"@bld_Terramorphing@";
}

} // namespace QNL
