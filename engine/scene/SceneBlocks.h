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
    // A new brush with that world matrix; its id. modelSize is the size of its prefab's model.
    uint16_t addBrush(const D3DXMATRIX& world, float modelSize = 1.0f);
    // Takes the brush out; its slot stays empty so that other slots keep their place.
    void removeBrush(uint16_t id);
    bool holdsBrush(uint16_t id) const;
    // The brush's slot; an id that the block does not hold writes "Bad brushID" and stops.
    uint16_t indexOfBrush(uint16_t id) const;
    D3DXMATRIX getWorldMatrix(uint16_t slot) const;
    // Writes the world matrix and refreshes the brush's bounding sphere centre.
    void setWorldMatrix(uint16_t slot, const D3DXMATRIX& world);
    size_t size() const;
    // The four floats of the brush's instance record.
    void setInstanceParams(uint16_t slot, const D3DXVECTOR4& params);
    D3DXVECTOR4 getInstanceParams(uint16_t slot) const;
    // The distance layers the brush is drawn in.
    void setLayerMask(uint16_t slot, uint8_t mask);
    uint8_t getLayerMask(uint16_t slot) const;
    float getModelSize(uint16_t slot) const;
private:
    struct Brush {
        uint16_t id;
        D3DXMATRIX world;
        D3DXVECTOR3 sphereCentre;
        float modelSize;
        D3DXVECTOR4 instanceParams;
        uint8_t layerMask;
    };
    mutable std::mutex lock_;
    std::vector<Brush> brushes_;
    uint16_t nextId_ = 0;
};

} // namespace QNL
