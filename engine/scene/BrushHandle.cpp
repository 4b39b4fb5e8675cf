#include "engine/scene/BrushHandle.h"

#include "engine/core/MathUtils.h"
#include "engine/scene/ModelPrefab.h"
#include "engine/scene/SceneCulling.h"
#include "engine/scene/TriMesh.h"

namespace QNL {

void BrushHandle::setTransform(const D3DXMATRIX& world) const {
    const uint16_t s = slot();
    block->worlds[s] = world;
    InstanceRecord& record = block->instances[s];
    for (int row = 0; row < 3; ++row)
        floatToHalf4(record.rows[row], world.m[row]);
    record.translation[0] = world._41;
    record.translation[1] = world._42;
    record.translation[2] = world._43;
    record.one = 1.0f;
    block->updateBounds(id);
}

void BrushHandle::setInstanceParams(const D3DXVECTOR4& params) const {
    const float values[4] = {params.x, params.y, params.z, params.w};
    floatToHalf4(block->instances[slot()].parameters, values);
}

void BrushHandle::setMask(uint32_t mask) const {
    block->masks[slot()] = mask;
}

ModelPrefab* BrushHandle::getPrefab() const {
    return block->prefabs[slot()];
}

const TriMesh& BrushHandle::getMeshBox() const {
    return *getPrefab()->lods[0].lodMesh;
}

float BrushHandle::getModelSize() const {
    return getPrefab()->getModelSize();
}

const D3DXMATRIX& BrushHandle::getWorldMatrix() const {
    return block->worlds[slot()];
}

const D3DXVECTOR4& BrushHandle::getBoundingSphere() const {
    return block->spheres[slot()];
}

void BrushHandle::addToRenderQueue(const Camera& camera, RenderQueue& queue) const {
    if (!isValid())
        return;
    const uint16_t s = slot();
    if (s != SceneBlocks::none)
        addBrushToRenderQueue(*block, s, camera, queue);
}

} // namespace QNL
