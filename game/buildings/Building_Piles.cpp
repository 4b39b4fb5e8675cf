// The building's resource piles. (Stand-in.)
#include "game/buildings/Building.h"

namespace QNL {

void Building::releaseResourceGroups() {}

void Building::onStorageChanged(ResourceList&) {}

} // namespace QNL
