// The instances of one prefab drawn together: 48-byte instance records, the draw list that a
// pass camera's culling builds from them, the distance layers the batch is drawn in and the
// point its draw list is sorted from. (Stand-in for the scene: the culling, the level of
// detail by distance and the sort; flush counts the runs it would draw, because prefabs
// carry no mesh yet.)
//
// Threads: one batch belongs to one caller at a time; no lock.
#pragma once

#include "engine/scene/InstanceRecord.h"

#include <cstdint>
#include <vector>

namespace QNL {

class Camera;
class RenderDevice;
class ModelPrefab;

class InstanceBatch {
public:
    struct DrawItem {
        uint32_t instance;
        uint32_t lod;
        float sortDistance;
    };
    // Distances from the camera past which the next level of detail is used.
    static constexpr float lodDistances[2] = {64.0f, 192.0f};

    explicit InstanceBatch(ModelPrefab* prefab = nullptr) : prefab(prefab) {}

    // Rebuilds the draw list: every instance whose bounding sphere (twice the prefab's
    // radius) passes the camera's frustum planes, with its level of detail by its distance
    // to the camera's eye and its distance to viewPoint.
    void add(const Camera& camera);
    // Sorts the draw list by level of detail, then front to back, and draws it in runs of
    // equal level of detail; the draw list stays for the next pass.
    void flush(RenderDevice* device);

    // Instances and runs of the last flush.
    uint32_t getDrawnCount() const { return drawnCount; }
    uint32_t getRunCount() const { return runCount; }

    ModelPrefab* prefab = nullptr;
    uint8_t dirty = 0;
    std::vector<InstanceRecord> instances;
    std::vector<DrawItem> drawList;
    uint32_t layerMask = 0;
    float viewPoint[3] = {0.0f, 0.0f, 0.0f};

private:
    uint32_t drawnCount = 0;
    uint32_t runCount = 0;
};

} // namespace QNL
