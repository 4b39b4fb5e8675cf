// The triangle mesh of one collision model: points in the model's own space and three vertex
// indices per triangle. The navigation settings make one per model name, keep it in their
// cache and destroy it with themselves; a building's floor-height test reads its triangles.
// The count of live models (crash report, map release dump) changes atomically.
#pragma once

#include <plat/d3dx.h>

#include <atomic>
#include <cstdint>
#include <vector>

namespace QNL {

class CollisionModel {
public:
    CollisionModel();
    ~CollisionModel();
    CollisionModel(const CollisionModel&) = delete;
    CollisionModel& operator=(const CollisionModel&) = delete;

    std::vector<D3DXVECTOR3> vertices;
    std::vector<uint32_t> indices;

    static std::atomic<int64_t> liveCount;
};

} // namespace QNL
