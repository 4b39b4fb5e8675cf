// A block of scene brushes: each brush's world matrix kept in a slot, found by the brush's
// id. (The least that the scripts need; meshes, culling and drawing come with the scene.)
#pragma once

#include <plat/d3dx.h>

#include <cstdint>
#include <mutex>
#include <vector>

namespace QNL {

class SceneBlocks {
public:
    // A new brush with that world matrix; its id.
    uint16_t addBrush(const D3DXMATRIX& world);
    // The brush's slot; an id that the block does not hold writes "Bad brushID" and stops.
    uint16_t indexOfBrush(uint16_t id) const;
    D3DXMATRIX getWorldMatrix(uint16_t slot) const;
    // Writes the world matrix and refreshes the brush's bounding sphere centre.
    void setWorldMatrix(uint16_t slot, const D3DXMATRIX& world);
    // Frees the brush's slot (the other brushes keep theirs); an unknown id does nothing.
    void removeBrush(uint16_t id);
    // Slots in use.
    size_t size() const;

private:
    struct Brush {
        uint16_t id;
        D3DXMATRIX world;
        D3DXVECTOR3 sphereCentre;
    };
    mutable std::mutex lock_;
    // A freed slot has the id 0xFFFF.
    std::vector<Brush> brushes_;
    uint16_t nextId_ = 0;
};

} // namespace QNL
