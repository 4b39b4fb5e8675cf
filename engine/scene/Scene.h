// The scene: every brush of the world in a table of 1024 block slots, each empty or holding
// a block of up to 255 brushes, whose storage comes from the scene's own pool. The game map
// owns one; map objects own their brushes through the handles that addBrush returns.
//
// Threads: mutex serialises addBrush and removeBrush from any thread (lock order: scene,
// then pool). The culling jobs read the table and the blocks without a lock; clear and the
// destructor run only while nothing else touches the scene.
#pragma once

#include "engine/scene/BrushHandle.h"
#include "engine/scene/SceneBlockPool.h"

#include <cstdint>
#include <mutex>
#include <string>

namespace QNL {

class Scene {
public:
    static constexpr uint32_t blockCount = 1024;

    Scene();
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // A new brush of the named prefab (loaded on first use) in the first table entry with
    // room; its transform is the caller's to set at once. No room stops the program.
    BrushHandle addBrush(const std::wstring& prefabName);
    // Removes the brush of a valid handle; when its block empties, the block goes back to
    // the pool and the handle is reset (otherwise it is left as it was).
    void removeBrush(BrushHandle& handle);
    // Returns the block of entry index to the pool.
    void freeBlock(uint32_t index);
    // Returns every block to the pool; handles still held become meaningless.
    void clear();
    // Whether the handle names a block of this scene's table.
    bool holdsBrush(const BrushHandle& handle) const;

    std::mutex mutex;
    SceneBlocks* blocks[blockCount];
    SceneBlockPool pool;
};

} // namespace QNL
