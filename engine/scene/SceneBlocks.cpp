#include "engine/scene/SceneBlocks.h"

#include "engine/core/Log.h"
#include "engine/scene/ModelPrefab.h"
#include "engine/scene/SceneCulling.h"
#include "engine/scene/TriMesh.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>

namespace QNL {

namespace {

// The sphere of a brush that no frustum contains.
const D3DXVECTOR4 nowhere(FLT_MAX, FLT_MAX, FLT_MAX, 0.0f);

// The largest scale factor of a row-vector world matrix: the longest of its first three rows.
float largestScale(const D3DXMATRIX& m) {
    float largest = 0.0f;
    for (int row = 0; row < 3; ++row)
        largest = std::max(largest, std::sqrt(m.m[row][0] * m.m[row][0] + m.m[row][1] * m.m[row][1] +
                                              m.m[row][2] * m.m[row][2]));
    return largest;
}

} // namespace

void SceneBlocks::reset() {
    count = 0;
    link = 0;
    std::fill(std::begin(prefabs), std::end(prefabs), nullptr);
    std::fill(std::begin(idToSlot), std::end(idToSlot), none);
    std::fill(std::begin(slotToId), std::end(slotToId), none);
}

uint16_t SceneBlocks::indexOfBrush(uint16_t id) const {
    if (id >= slotCount)
        QLOG_STOP << "Bad brushID";
    return idToSlot[id];
}

uint16_t SceneBlocks::findFreeId() const {
    for (uint16_t id = 0; id < slotCount; ++id)
        if (idToSlot[id] == none)
            return id;
    QLOG_STOP << "No free space in block";
    return none;
}

uint16_t SceneBlocks::addBrush(ModelPrefab* prefab) {
    if (count >= maxBrushes)
        QLOG_STOP << "Block is full";
    const uint16_t id = findFreeId();
    const uint32_t slot = count;
    prefabs[slot] = prefab;
    slotToId[slot] = id;
    masks[slot] = 0xFFFFFFFFu;
    idToSlot[id] = static_cast<uint16_t>(slot);
    // Until the owner's first transform the brush stands nowhere, unscaled, with the
    // parameters of a default render item.
    worlds[slot] = D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    spheres[slot] = nowhere;
    scales[slot] = 1.0f;
    instances[slot] =
        InstanceRecord(worlds[slot], D3DXVECTOR3(0.0f, 0.0f, 0.0f), D3DXVECTOR4(1.0f, 1.0f, 1.0f, 1.0f));
    ++count;
    return id;
}

void SceneBlocks::removeBrush(uint16_t id) {
    const uint16_t slot = indexOfBrush(id);
    if (slot >= slotCount)
        QLOG_STOP << "Brush[" << id << "] doesn't exist (total " << count
                  << " in block, search index = " << slot << ")";
    if (slot >= count)
        QLOG_STOP << "Bad data. Memory corruption?";
    const uint32_t last = count - 1;
    std::swap(masks[slot], masks[last]);
    std::swap(spheres[slot], spheres[last]);
    std::swap(worlds[slot], worlds[last]);
    std::swap(scales[slot], scales[last]);
    std::swap(prefabs[slot], prefabs[last]);
    std::swap(instances[slot], instances[last]);
    std::swap(slotToId[slot], slotToId[last]);
    idToSlot[slotToId[slot]] = slot;
    idToSlot[slotToId[last]] = none;
    prefabs[last] = nullptr;
    slotToId[last] = none;
    --count;
}

void SceneBlocks::updateBounds(uint16_t id) {
    const uint16_t slot = indexOfBrush(id);
    const ModelPrefab* prefab = prefabs[slot];
    if (!prefab) {
        spheres[slot] = nowhere;
        return;
    }
    const TriMesh* mesh = prefab->lods[0].lodMesh.get();
    const D3DXVECTOR3 local = mesh ? mesh->sphereCenter : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    D3DXVECTOR3 centre;
    D3DXVec3TransformCoord(&centre, &local, &worlds[slot]);
    scales[slot] = largestScale(worlds[slot]);
    const float radius = (mesh ? mesh->sphereRadius : 0.0f) * scales[slot];
    // A matrix that puts the centre at no point (the all-zero matrix that hides a brush, or
    // one that is not finite) would pass every frustum test: such a brush is nowhere.
    const bool finite = std::isfinite(centre.x) && std::isfinite(centre.y) && std::isfinite(centre.z) &&
                        std::isfinite(radius);
    spheres[slot] = finite ? D3DXVECTOR4(centre.x, centre.y, centre.z, radius) : nowhere;
}

void SceneBlocks::testVisibility(const Camera& camera, uint8_t* flags) const {
    testBlockVisibility(*this, camera, flags);
}

void SceneBlocks::cull(const Camera& camera, RenderQueueBatch& batch, uint8_t* flags) const {
    cullBlock(*this, camera, batch, flags);
}

} // namespace QNL
