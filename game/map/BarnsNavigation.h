// The barns reachable from each house. (Stand-in for the map tasks' barns navigation: the
// barn distance of every house ways record by house UID.)
#pragma once

#include "game/map/HouseWaysInfo.h"

#include <cstddef>
#include <cstdint>
#include <map>

namespace QNL {

class BarnsNavigation {
public:
    // Rebuilds the table from the map's house ways.
    void fill(const std::map<uint32_t, const HouseWaysInfo*>& houseWays);
    // Drops the houses that no longer exist.
    void checkValid();
    void clear() { barnDistances_.clear(); }
    // The house's barn distance; false when the house is not known.
    bool getBarnDistance(uint32_t houseUid, float& distance) const;
    size_t size() const { return barnDistances_.size(); }

private:
    std::map<uint32_t, float> barnDistances_;
};

} // namespace QNL
