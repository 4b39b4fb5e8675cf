// The building's work once per frame: the script's animation before drawing, the extra
// brushes following the building, the generated instances drawn per pass, and the box
// that hit tests use.
#include "game/buildings/Building.h"

#include "game/map/GameMap.h"

#include <engine/core/Guarded.h>
#include <engine/scene/Camera.h>

#include <cmath>

namespace QNL {

namespace {

D3DXVECTOR3 renderUnitOnGround(float x, float z) {
    const float length = std::sqrt(x * x + z * z);
    return length > 0.0f ? D3DXVECTOR3(x / length, 0.0f, z / length) : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
}

} // namespace

void Building::preRender() {
    guardedStep(QNL_HERE, "Building.preRender(callAnimationFunc)", [&] { callAnimationFunc(); });
    if (!brushes.empty())
        guardedStep(QNL_HERE, "Building.preRender(matrix update)", [&] {
            // Taken first: a new height sets matrixDirty, and every brush then follows.
            const D3DXMATRIX world = getWorldMatrix();
            for (BuildingBrush& brush : brushes) {
                if (!brush.dirty && !matrixDirty)
                    continue;
                if (brush.isValid())
                    brush.setTransform(brush.local * world);
                brush.dirty = false;
            }
        });
    matrixDirty = false;
}

void Building::renderInstanced(RenderDevice* device, const Camera* camera) {
    if (!instancesGenerator || !camera)
        return;
    GeneratedInstances& generated = instancesGenerator->getInstances();
    InstanceBatch& batch = instancesGenerator->batch;
    if (generated.changed) {
        batch.instances = generated.records;
        batch.prefab = generated.prefab;
        generated.changed = false;
    }
    if (!(static_cast<uint32_t>(camera->layerMask) & batch.layerMask))
        return;
    batch.cull(*camera);
    batch.flush(device);
}

OBB Building::getOBB() {
    const D3DXVECTOR2 position = getPos();
    const float width = static_cast<float>(getWidthDefault()), length = static_cast<float>(getLengthDefault());
    const float c = std::cos(angle), s = std::sin(angle);
    // The corners (-w/2, -l/2), (-w/2, +l/2) and (+w/2, -l/2), turned and moved.
    const auto corner = [&](float x, float z) {
        return D3DXVECTOR2(position.x + x * c + z * s, position.y - x * s + z * c);
    };
    const D3DXVECTOR2 p1 = corner(-width * 0.5f, -length * 0.5f);
    const D3DXVECTOR2 p2 = corner(-width * 0.5f, length * 0.5f);
    const D3DXVECTOR2 p3 = corner(width * 0.5f, -length * 0.5f);
    const float height = getBuildingHeight();
    const float cx = (p2.x + p3.x) * 0.5f, cz = (p2.y + p3.y) * 0.5f;
    const float ground = GameMap::getInstance()->getTerrainHeight(cx, cz);
    return OBB(D3DXVECTOR3(cx, ground + height * 0.5f, cz), D3DXVECTOR3(width * 0.5f, height * 0.5f, length * 0.5f),
               renderUnitOnGround(p3.x - p1.x, p3.y - p1.y), renderUnitOnGround(p2.x - p1.x, p2.y - p1.y));
}

} // namespace QNL
