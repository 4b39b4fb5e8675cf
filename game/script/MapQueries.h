// Small operations shared by the map and the buildings: radius queries over the map's
// building list, the visit of its resource-out list, the handler of a building's resource
// changes and the visible name of a building without configuration. The list owners call
// them with their own types.
#pragma once

#include "game/map/MyAllocators.h"

#include <engine/lua/FuncPtrClass.h>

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
BuildingList<B> getBuildingsOfKindInRadius(const List& buildings, int32_t kind, unsigned state, float x, float y,
                                           float squaredRadius) {
    BuildingList<B> result;
    for (const std::shared_ptr<B>& building : buildings) {
        if (building->getType() != kind || building->getState() != state)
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
