// The map services of the tornado and the earthquake: the buildings in a radius, a random
// point within a radius, and the dust they raise.
#include "game/map/GameMap.h"

#include "game/buildings/Building.h"
#include "game/script/MapQueries.h"

#include <cmath>
#include <cstdlib>
#include <mutex>

namespace QNL {

ObjectList<Building> GameMap::getBuildingsInRadius(const D3DXVECTOR2& point, float squaredRadius) const {
    return QNL::getBuildingsInRadius<Building>(buildings_, point.x, point.y, squaredRadius);
}

D3DXVECTOR2 GameMap::getRandomPosInRadius(const D3DXVECTOR2& centre, float radius) const {
    const int n = static_cast<int>(2.0f * radius);
    // Below 0.5 no whole offset but (0, 0) could ever be inside.
    if (n <= 0)
        return centre;
    float dx = 0.0f, dy = 0.0f;
    do {
        dx = std::trunc(static_cast<float>(std::rand() % n) - radius);
        dy = std::trunc(static_cast<float>(std::rand() % n) - radius);
    } while (!(std::sqrt(dx * dx + dy * dy) < radius));
    const D3DXVECTOR2 point(centre.x + dx, centre.y + dy);
    const float top = static_cast<float>(landSize_) - 0.1f;
    if (hasLandscape() && point.x >= 0.0f && point.y >= 0.0f && point.x < top && point.y < top)
        return point;
    return centre;
}

void GameMap::emitDust(int x0, int y0, int x1, int y1, float rate) {
    const float count = static_cast<float>(x1 - x0) * static_cast<float>(y1 - y0) * 2.0f * rate;
    const uint32_t particles = count > 0.0f ? static_cast<uint32_t>(std::ceil(count)) : 0;
    std::lock_guard<std::mutex> lock(dustMutex_);
    lastDust_ = DustEmission{x0, y0, x1, y1, particles};
    dustParticles_ += particles;
    ++dustEmissions_;
}

GameMap::DustEmission GameMap::getLastDustEmission() const {
    std::lock_guard<std::mutex> lock(dustMutex_);
    return lastDust_;
}

uint64_t GameMap::getDustParticleCount() const {
    std::lock_guard<std::mutex> lock(dustMutex_);
    return dustParticles_;
}

uint64_t GameMap::getDustEmissionCount() const {
    std::lock_guard<std::mutex> lock(dustMutex_);
    return dustEmissions_;
}

} // namespace QNL
