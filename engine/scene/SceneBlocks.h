// One block of scene brushes, a structure of arrays of 256 slots of which at most 255 are
// used. Slots 0 .. count - 1 are packed at the front; a brush keeps its id while its slot
// moves (removal swaps the last slot into the hole), so handles hold ids, never slots.
//
// Threads: no lock of its own. Adding and removing brushes and resetting run under the
// scene's mutex; the brushes' owners write transforms, masks and parameters without a lock
// and the culling jobs read the arrays without one.
#pragma once

#include "engine/scene/InstanceRecord.h"

#include <plat/d3dx.h>

#include <cstdint>

namespace QNL {

class Camera;
class ModelPrefab;
class RenderQueueBatch;

class SceneBlocks {
public:
    static constexpr uint32_t slotCount = 256;
    static constexpr uint32_t maxBrushes = 255;
    static constexpr uint16_t none = 0xFFFF;

    // Empties the block: no brushes, every slot and id free.
    void reset();
    // The slot of a brush id, none for an id not in use; an id above 255 stops.
    uint16_t indexOfBrush(uint16_t id) const;
    // The lowest free id; a block without one stops.
    uint16_t findFreeId() const;
    // A new brush of the prefab in the first free slot (layer mask all bits, bounds unset
    // until its first transform); its id. A full block stops.
    uint16_t addBrush(ModelPrefab* prefab);
    // Removes the brush, moving the last slot into its place; an id not in use stops.
    void removeBrush(uint16_t id);
    // The brush's world sphere and largest scale from its matrix and its prefab's mesh.
    void updateBounds(uint16_t id);
    // flags[s] = 1 for every brush s that shares a layer bit with the camera and whose world
    // sphere passes its frustum, else 0 (all 255 flags are written).
    void testVisibility(const Camera& camera, uint8_t* flags) const;
    // Stages the chosen level of every visible brush into the batch; flags is the caller's
    // 255-byte scratch array.
    void cull(const Camera& camera, RenderQueueBatch& batch, uint8_t* flags) const;

    uint32_t link = 0;
    uint32_t count = 0;
    uint32_t masks[slotCount];
    D3DXVECTOR4 spheres[slotCount];
    D3DXMATRIX worlds[slotCount];
    float scales[slotCount];
    ModelPrefab* prefabs[slotCount];
    InstanceRecord instances[slotCount];
    uint16_t idToSlot[slotCount];
    uint16_t slotToId[slotCount];
};

} // namespace QNL
