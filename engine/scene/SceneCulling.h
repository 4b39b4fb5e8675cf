// Culling the scene into render queues. A scene is a table of 1024 block slots (blocks[i],
// null or a block); a block keeps up to 255 brushes as parallel arrays: count, masks,
// spheres (centre and radius), worlds, scales, prefabs and instances. The functions read
// exactly those members, so they serve the scene's blocks and any block laid out the same;
// CullSceneMT culls a block through its own cull (SceneBlocks::cull).
//
// CullSceneMT: one of W jobs (one per worker) over one queue; the jobs share a counter and
// keep taking the next unclaimed block slot until all 1024 are taken, so each block is culled
// by exactly one job. Items reach the queue through the job's own RenderQueueBatch, in slot
// order within a block and in no particular order between blocks.
//
// Threads: the jobs read the scene and the camera without a lock (brushes must not be added
// or removed while they run) and meet only at the counter and the queue.
#pragma once

#include "engine/jobs/AsyncJob.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Frustum.h"
#include "engine/scene/InstanceBatch.h"
#include "engine/scene/RenderQueue.h"
#include "engine/scene/RenderQueueBatch.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace QNL {

constexpr uint32_t sceneBlockSlots = 1024;
constexpr uint32_t brushesPerBlock = 255;

// The prefab type of a block's brushes and how its levels are read.
template <class Block>
using BlockPrefab = std::remove_cv_t<
    std::remove_pointer_t<std::remove_cv_t<std::remove_reference_t<decltype(std::declval<const Block&>().prefabs[0])>>>>;
template <class Block> using BlockLevels = PrefabLevels<BlockPrefab<Block>>;

// flags[s] = 1 for every brush s of the block that shares a layer bit with the camera and
// whose world sphere passes the frustum, else 0 (all 255 flags are written).
template <class Block> void testBlockVisibility(const Block& block, const Camera& camera, uint8_t* flags) {
    std::memset(flags, 0, brushesPerBlock);
    const uint32_t mask = static_cast<uint32_t>(camera.layerMask);
    for (uint32_t s = 0; s < block.count; ++s) {
        if (!(mask & block.masks[s]))
            continue;
        const auto& sphere = block.spheres[s];
        const float centre[3] = {sphere.x, sphere.y, sphere.z};
        flags[s] = testSphereInFrustum(camera.frustum, centre, sphere.w) ? 1 : 0;
    }
}

// The level of brush s for the camera: the squared distance from lodPosition to the brush's
// translation, divided by its scale squared, picks the prefab's level; null without a prefab.
template <class Block> auto chooseBrushLevel(const Block& block, uint32_t s, const Camera& camera) {
    using Levels = BlockLevels<Block>;
    const auto* prefab = block.prefabs[s];
    if (!prefab)
        return static_cast<const typename Levels::Level*>(nullptr);
    const auto& world = block.worlds[s];
    const float dx = world._41 - camera.lodPosition.x, dy = world._42 - camera.lodPosition.y,
                dz = world._43 - camera.lodPosition.z;
    const float scale = block.scales[s];
    return Levels::select(*prefab, (dx * dx + dy * dy + dz * dz) / (scale * scale));
}

// Stages the chosen level of every visible brush of the block into the batch; flags is the
// caller's 255-byte scratch array.
template <class Block>
void cullBlock(const Block& block, const Camera& camera, RenderQueueBatch& batch, uint8_t* flags) {
    block.testVisibility(camera, flags);
    for (uint32_t s = 0; s < block.count; ++s) {
        if (!flags[s])
            continue;
        const auto* level = chooseBrushLevel(block, s, camera);
        using Levels = BlockLevels<Block>;
        if (level && Levels::mesh(*level))
            batch.addMesh(Levels::mesh(*level), Levels::materials(*level), block.instances[s]);
    }
}

// Adds brush s to the queue directly, without layer or frustum test (the selected object's
// queue).
template <class Block>
void addBrushToRenderQueue(const Block& block, uint32_t s, const Camera& camera, RenderQueue& queue) {
    const auto* level = chooseBrushLevel(block, s, camera);
    using Levels = BlockLevels<Block>;
    if (level && Levels::mesh(*level))
        queue.addMesh(Levels::mesh(*level), Levels::materials(*level), block.instances[s]);
}

template <class Scene> class CullSceneMT : public AsyncJob {
public:
    CullSceneMT(const Camera* cullCamera, const Scene* cullScene, std::shared_ptr<std::atomic<uint32_t>> counter,
                 RenderQueue* target)
        : AsyncJob("CullMT"), scene(cullScene), camera(cullCamera), queue(target), nextBlock(std::move(counter)) {}

    void Run() override {
        RenderQueueBatch batch(*queue);
        uint8_t flags[brushesPerBlock];
        for (uint32_t i = nextBlock->fetch_add(1); i < sceneBlockSlots; i = nextBlock->fetch_add(1)) {
            const auto* block = scene->blocks[i];
            if (block && block->count != 0)
                block->cull(*camera, batch, flags);
        }
        batch.flush();
    }

    const Scene* scene;
    const Camera* camera;
    RenderQueue* queue;
    std::shared_ptr<std::atomic<uint32_t>> nextBlock;
};

// One culling job per worker over the scene, sharing one new counter at 0, in creation order.
template <class Scene>
std::vector<std::shared_ptr<AsyncJob>> makeCullJobs(const Scene& scene, const Camera& camera, RenderQueue& queue,
                                                    unsigned workers) {
    auto counter = std::make_shared<std::atomic<uint32_t>>(0u);
    std::vector<std::shared_ptr<AsyncJob>> jobs;
    for (unsigned w = 0; w < workers; ++w)
        jobs.push_back(std::make_shared<CullSceneMT<Scene>>(&camera, &scene, counter, &queue));
    return jobs;
}

} // namespace QNL
