#include "engine/scene/BrushHandle.h"

#include "engine/core/MathUtils.h"
#include "engine/scene/ModelPrefab.h"
#include "engine/scene/SceneCulling.h"
#include "engine/scene/TriMesh.h"

#include <cfloat>

namespace QNL {

// A copy of a handle may outlive its brush (a script keeps one): its id then has no slot, and
// the operations leave the block alone.

void BrushHandle::setTransform(const D3DXMATRIX& world) const {
    const uint16_t s = slot();
    if (s == SceneBlocks::none)
        return;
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
    const uint16_t s = slot();
    if (s == SceneBlocks::none)
        return;
    const float values[4] = {params.x, params.y, params.z, params.w};
    floatToHalf4(block->instances[s].parameters, values);
}

void BrushHandle::setMask(uint32_t mask) const {
    const uint16_t s = slot();
    if (s != SceneBlocks::none)
        block->masks[s] = mask;
}

ModelPrefab* BrushHandle::getPrefab() const {
    const uint16_t s = slot();
    return s == SceneBlocks::none ? nullptr : block->prefabs[s];
}

const TriMesh& BrushHandle::getMeshBox() const {
    // Without a brush, or with a level 0 whose model was refused: the box of an empty mesh.
    static const TriMesh* const empty = new TriMesh();
    const ModelPrefab* prefab = getPrefab();
    const TriMesh* mesh = prefab ? prefab->lods[0].lodMesh.get() : nullptr;
    return mesh ? *mesh : *empty;
}

float BrushHandle::getModelSize() const {
    const ModelPrefab* prefab = getPrefab();
    return prefab ? prefab->getModelSize() : 0.0f;
}

const D3DXMATRIX& BrushHandle::getWorldMatrix() const {
    static const D3DXMATRIX none(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    const uint16_t s = slot();
    return s == SceneBlocks::none ? none : block->worlds[s];
}

const D3DXVECTOR4& BrushHandle::getBoundingSphere() const {
    static const D3DXVECTOR4 none(FLT_MAX, FLT_MAX, FLT_MAX, 0.0f);
    const uint16_t s = slot();
    return s == SceneBlocks::none ? none : block->spheres[s];
}

void BrushHandle::addToRenderQueue(const Camera& camera, RenderQueue& queue) const {
    if (!isValid())
        return;
    const uint16_t s = slot();
    if (s != SceneBlocks::none)
        addBrushToRenderQueue(*block, s, camera, queue);
}

} // namespace QNL
