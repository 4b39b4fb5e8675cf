// The handle of one scene brush: its block, its id inside the block and the block's index
// in the scene's table (0xFFFF in either for none). Map objects own their brushes through
// it; it does not own the brush: the owner removes the brush through the scene and then
// resets its handle. The operations take no lock (see SceneBlocks); on an id no longer in use
// the setters do nothing and the getters answer no prefab, a zero matrix, a sphere nowhere
// and the box of an empty mesh.
#pragma once

#include "engine/scene/SceneBlocks.h"

#include <plat/d3dx.h>

#include <cstdint>

namespace QNL {

class Camera;
class ModelPrefab;
class RenderQueue;
class TriMesh;

class BrushHandle {
public:
    BrushHandle() = default;
    BrushHandle(SceneBlocks* block, uint16_t id, uint16_t blockIndex) : block(block), id(id), blockIndex(blockIndex) {}

    bool isValid() const { return block && id != SceneBlocks::none && blockIndex != SceneBlocks::none; }
    // Valid, and its id still holds a brush of the block.
    bool inUse() const { return isValid() && block->indexOfBrush(id) != SceneBlocks::none; }
    // Stores the world matrix, refreshes the instance record's matrix rows and translation
    // (its parameters stay) and the bounds. Owners hide a brush with an all-zero matrix.
    void setTransform(const D3DXMATRIX& world) const;
    // Packs the four values into the instance record's parameters.
    void setInstanceParams(const D3DXVECTOR4& params) const;
    // The layers of cameras that draw the brush.
    void setMask(uint32_t mask) const;
    ModelPrefab* getPrefab() const;
    // The model-space box of the prefab's level-0 mesh (an empty mesh's box without one).
    const TriMesh& getMeshBox() const;
    // The radius of the prefab's level-0 mesh: the size of the brush's model.
    float getModelSize() const;
    const D3DXMATRIX& getWorldMatrix() const;
    const D3DXVECTOR4& getBoundingSphere() const;
    // Adds the brush's level for the camera straight to the queue, without layer or frustum
    // test (the selected object's queue); nothing for an invalid handle or an unused id.
    void addToRenderQueue(const Camera& camera, RenderQueue& queue) const;

    SceneBlocks* block = nullptr;
    uint16_t id = SceneBlocks::none;
    uint16_t blockIndex = SceneBlocks::none;

private:
    uint16_t slot() const { return block->indexOfBrush(id); }
};

} // namespace QNL
