#include "engine/scene/SceneBlocks.h"

#include "engine/core/Log.h"

namespace QNL {

uint16_t SceneBlocks::addBrush(const D3DXMATRIX& world) {
    std::lock_guard<std::mutex> lock(lock_);
    const uint16_t id = nextId_++;
    brushes_.push_back({id, world, D3DXVECTOR3(world._41, world._42, world._43)});
    return id;
}

uint16_t SceneBlocks::indexOfBrush(uint16_t id) const {
    std::lock_guard<std::mutex> lock(lock_);
    for (size_t i = 0; i < brushes_.size(); ++i)
        if (brushes_[i].id == id)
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

void SceneBlocks::removeBrush(uint16_t id) {
    std::lock_guard<std::mutex> lock(lock_);
    for (Brush& brush : brushes_)
        if (brush.id == id && id != 0xFFFF)
            brush.id = 0xFFFF;
}

size_t SceneBlocks::size() const {
    std::lock_guard<std::mutex> lock(lock_);
    size_t used = 0;
    for (const Brush& brush : brushes_)
        used += brush.id != 0xFFFF;
    return used;
}

} // namespace QNL
