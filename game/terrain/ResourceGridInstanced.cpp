#include "game/terrain/ResourceGridInstanced.h"

#include "game/config/ResourceSourceConfig.h"
#include "game/map/GameMap.h"

namespace QNL {

void ResourceGridInstanced::updateAroundCamera(const D3DXVECTOR3& lookFrom, const D3DXVECTOR3& lookTo) {
    const D3DXVECTOR2 centre((lookFrom.x + lookTo.x) * 0.5f, (lookFrom.z + lookTo.z) * 0.5f);
    const float mx = centre.x - refreshCentre.x, my = centre.y - refreshCentre.y;
    if (!refreshMark && mx * mx + my * my <= 4.0f)
        return;
    instances.clear();
    for (const auto& source : getResources()) {
        const ResourceSourceConfig* config = source->getCfg();
        const float radius = config ? config->visionRadius : 0.0f;
        const D3DXVECTOR2 pos = source->getPos();
        const float dx = pos.x - centre.x, dy = pos.y - centre.y;
        if (dx * dx + dy * dy > radius * radius)
            continue;
        instances.push_back(
            {source->getUID(), config, makeBrushTransform(source->getAngle(), source->getVisualScale(), source->getPos3D())});
    }
    refreshCentre = centre;
    refreshMark = false;
}

} // namespace QNL
