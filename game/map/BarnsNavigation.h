// The map's barns lists: one BarnsList per house, rebuilt from the houses' ways records when a
// cycle of way measurements ends, and pruned (vanished or unreachable barns, demolished
// houses) before the next cycle begins.
//
// Threads: no lock. fill runs on the simulation thread after the ways task's jobs, checkValid
// in the job "buildingsWaysStart" before the slice's other jobs, clear in the map release; a
// list handed out stays valid until the next fill, clear, or a checkValid that drops its house.
#pragma once

#include "game/map/BarnsList.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>

namespace QNL {

class HouseWaysInfo;

class BarnsNavigation {
public:
    // Empties the navigation, then gives every house with a record a list filled from it
    // (empty when none of its barns is left). Entries without a record are skipped.
    void fill(const std::map<uint32_t, const HouseWaysInfo*>& houseWays);
    // Checks every list against its house; a house that is gone loses its list.
    void checkValid();
    // Deletes every list.
    void clear() { lists.clear(); }
    // The house's list, null when it has none.
    BarnsList* getList(uint32_t houseUid) const;
    size_t size() const { return lists.size(); }

private:
    std::map<uint32_t, std::unique_ptr<BarnsList>> lists;
};

} // namespace QNL
