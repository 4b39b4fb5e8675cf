// A point light of the world, known to the map by its id. (Stand-in: the id, position,
// radius and colour; culling and drawing come with the world renderer.)
#pragma once

#include <plat/d3dx.h>

#include <cstdint>

namespace QNL {

class PointLight {
public:
    explicit PointLight(uint32_t id = 0) : id_(id) {}
    uint32_t getId() const { return id_; }

    D3DXVECTOR3 position{0.0f, 0.0f, 0.0f};
    float radius = 0.0f;
    D3DXVECTOR4 colour{1.0f, 1.0f, 1.0f, 1.0f};

private:
    uint32_t id_;
};

} // namespace QNL
