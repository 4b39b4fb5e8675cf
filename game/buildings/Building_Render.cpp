// The building's per-frame work before drawing. (Stand-in.)
#include "game/buildings/Building.h"

namespace QNL {

void Building::preRender(uint64_t, uint64_t) {}

} // namespace QNL
