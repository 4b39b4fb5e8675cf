#include "engine/scene/SceneBlocks.h"

#include "engine/core/Log.h"

namespace QNL {

uint16_t SceneBlocks::addBrush(const D3DXMATRIX& world, float modelSize) {
    std::lock_guard<std::mutex> lock(lock_);
    const uint16_t id = nextId_++;
    brushes_.push_back({id, world, D3DXVECTOR3(world._41, world._42, world._43), modelSize,
                        D3DXVECTOR4(0.0f, 0.0f, 0.0f, 0.0f), 1});
    return id;
}

void SceneBlocks::removeBrush(uint16_t id) {
    std::lock_guard<std::mutex> lock(lock_);
    for (Brush& brush : brushes_)
        if (brush.id == id)
            brush.id = 0xFFFF;
}

bool SceneBlocks::holdsBrush(uint16_t id) const {
    std::lock_guard<std::mutex> lock(lock_);
    for (const Brush& brush : brushes_)
        if (brush.id == id && id != 0xFFFF)
            return true;
    return false;
}

void SceneBlocks::setInstanceParams(uint16_t slot, const D3DXVECTOR4& params) {
    std::lock_guard<std::mutex> lock(lock_);
    brushes_.at(slot).instanceParams = params;
}

D3DXVECTOR4 SceneBlocks::getInstanceParams(uint16_t slot) const {
    std::lock_guard<std::mutex> lock(lock_);
    return brushes_.at(slot).instanceParams;
}

void SceneBlocks::setLayerMask(uint16_t slot, uint8_t mask) {
    std::lock_guard<std::mutex> lock(lock_);
    brushes_.at(slot).layerMask = mask;
}

uint8_t SceneBlocks::getLayerMask(uint16_t slot) const {
    std::lock_guard<std::mutex> lock(lock_);
    return brushes_.at(slot).layerMask;
}

float SceneBlocks::getModelSize(uint16_t slot) const {
    std::lock_guard<std::mutex> lock(lock_);
    return brushes_.at(slot).modelSize;
}

uint16_t SceneBlocks::indexOfBrush(uint16_t id) const {
    std::lock_guard<std::mutex> lock(lock_);
    for (size_t i = 0; i < brushes_.size(); ++i)
        if (brushes_[i].id == id && id != 0xFFFF)
            return static_cast<uint16_t>(i);
    QLOG_STOP << "Bad brushID";
    return 0xFFFF;
}

D3DXMATRIX SceneBlocks::getWorldMatrix(uint16_t slot) const {
    std::lock_guard<std::mutex> lock(lock_);
    return brushes_.at(slot).world;
}

void SceneBlocks::setWorldMatrix(uint16_t slot, const D3DXMATRIX& world) {
    std::lock_guard<std::mutex> lock(lock_);
    Brush& brush = brushes_.at(slot);
    brush.world = world;
    brush.sphereCentre = D3DXVECTOR3(world._41, world._42, world._43);
}

size_t SceneBlocks::size() const {
    std::lock_guard<std::mutex> lock(lock_);
    return brushes_.size();
}

} // namespace QNL
