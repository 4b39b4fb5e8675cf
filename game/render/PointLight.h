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
    // The kind, vector and value a script gave the light (kept for the world renderer).
    int32_t kind = 0;
    D3DXVECTOR3 vector{0.0f, 0.0f, 0.0f};
    int32_t value = 0;

private:
    uint32_t id_;
};

} // namespace QNL
