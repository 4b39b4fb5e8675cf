// What the world update's jobs reach of the map beyond its resource queues.
#include "game/map/GameMap.h"

#include "game/terrain/ResourceGridInstanced.h"

namespace QNL {

ResourceGridInstanced* GameMap::getSmallResourceGridInstanced() const {
    return static_cast<ResourceGridInstanced*>(smallResourceGrid.get());
}

} // namespace QNL
