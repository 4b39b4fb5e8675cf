// Terramorphing of the foundation. (Stand-in: the cells are kept.)
#include "game/buildings/Building.h"

namespace QNL {

void Building::setTerramorphing(const std::vector<TerramorphingCell>& cells) {
    terramorphingCells = cells;
}

void Building::updateTerramorphingWeights() {}

} // namespace QNL
