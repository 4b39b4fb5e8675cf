// The map services of the tornado, the earthquake and the buildings' updates: the buildings
// in a radius, those of one kind and state, a random point within a radius.
#include "game/map/GameMap.h"

#include "game/buildings/Building.h"
#include "game/script/MapQueries.h"

#include <cmath>
#include <cstdlib>
#include <engine/core/RandomStream.h>

namespace QNL {

ObjectList<Building> GameMap::getBuildingsInRadius(const D3DXVECTOR2& point, float squaredRadius) const {
    return QNL::getBuildingsInRadius<Building>(buildings_, point.x, point.y, squaredRadius);
}

ObjectList<Building> GameMap::getBuildingsOfKindInRadius(int32_t kind, unsigned state, float x, float y,
                                                         float squaredRadius) const {
    return QNL::getBuildingsOfKindInRadius<Building>(buildings_, kind, state, x, y, squaredRadius);
}

D3DXVECTOR2 GameMap::getRandomPosInRadius(const D3DXVECTOR2& centre, float radius) const {
    // Below 0.5 no whole offset but (0, 0) could ever be inside; a radius that is no number or
    // whose diameter no int holds has no offset either.
    if (!(radius >= 0.5f && radius < 1073741824.0f))
        return centre;
    const int n = static_cast<int>(2.0f * radius);
    float dx = 0.0f, dy = 0.0f;
    do {
        dx = std::trunc(static_cast<float>(randomNumber() % n) - radius);
        dy = std::trunc(static_cast<float>(randomNumber() % n) - radius);
    } while (!(std::sqrt(dx * dx + dy * dy) < radius));
    const D3DXVECTOR2 point(centre.x + dx, centre.y + dy);
    const float top = static_cast<float>(landSize_) - 0.1f;
    if (hasLandscape() && point.x >= 0.0f && point.y >= 0.0f && point.x < top && point.y < top)
        return point;
    return centre;
}

} // namespace QNL
