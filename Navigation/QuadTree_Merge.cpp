// Merge, reset and the small-island marks.
#include "Navigation/QuadTree.h"

namespace QNL {

void QuadTree::merge(QuadRect*, IslandManager*) {}

void QuadTree::reset() {}

void QuadTree::unmarkSmallIsland() {}

} // namespace QNL
