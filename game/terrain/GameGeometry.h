// The terrain's geometry routines over buildings.
#pragma once

namespace QNL {

class Building;

// Writes the path finder's cell types under the footprint of a building or road: placed or
// updated (placing true) or removed (false). A building placed over a road under construction
// deletes that road; cells that another building's footprint contains keep their type; a
// removal hands pavement cells back to the scripts (hasPavement, refreshPavementCellTypes).
// Nothing happens before the level has a path finder. One guarded step "updateBuildingCells";
// runs on the caller's thread and takes no lock of its own.
void updateBuildingCells(const Building& building, bool placing);

} // namespace QNL
