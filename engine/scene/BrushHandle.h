// The handle of one scene brush: its block, its id and its slot; 0xFFFF in id or slot means
// none. (The least that the scripts need.)
#pragma once

#include "engine/scene/SceneBlocks.h"

#include <cstdint>

namespace QNL {

class BrushHandle {
public:
    BrushHandle() = default;
    BrushHandle(SceneBlocks* block, uint16_t id, uint16_t slot) : block(block), id(id), slot(slot) {}

    bool isValid() const { return block && id != 0xFFFF && slot != 0xFFFF; }
    // Writes the brush's world matrix into its block.
    void setTransform(const D3DXMATRIX& world) const { block->setWorldMatrix(slot, world); }
    // Packs four floats into the brush's instance record.
    void setInstanceParams(const D3DXVECTOR4& params) const { block->setInstanceParams(slot, params); }
    void setDistanceLayerMask(uint8_t mask) const { block->setLayerMask(slot, mask); }
    // The size of the model of the brush's prefab.
    float getModelSize() const { return block->getModelSize(slot); }

    SceneBlocks* block = nullptr;
    uint16_t id = 0xFFFF;
    uint16_t slot = 0xFFFF;
};

} // namespace QNL
