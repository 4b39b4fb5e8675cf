// The viking raid: a timer checked against the year's raid table, and the search for a
// landing place on the coast from which the map's script sends a ship with its raiders.
#pragma once

#include <plat/d3dx.h>

#include <cstdint>

namespace pugi {
class xml_node;
}

namespace QNL {

class VikingRaid {
public:
    // Counts the slice's game milliseconds down; when the timeout runs out the year's entry
    // decides by chance (with disasters on) whether a ship comes, and the next timeout is drawn.
    void update(uint64_t sliceMs);
    // timeout = the "timeout" of the current year's entry (the last entry past the table's end).
    void drawTimeout();
    // Looks for a landing place that reaches a built building and hands the ship's start, its
    // target off the coast and count to the map's script method "createVikingShip".
    void createVikingShip(uint32_t count);
    // timeout = "raid_timeout" of the map's node, 0 when missing.
    void load(const pugi::xml_node& node);

    // Game milliseconds until the next raid check; saved as "raid_timeout".
    uint32_t timeout = 0;
};

} // namespace QNL
