#include "engine/scene/Scene.h"

#include "engine/core/Guarded.h"
#include "engine/core/Log.h"
#include "engine/scene/PrefabManager.h"

#include <algorithm>

namespace QNL {

Scene::Scene() {
    std::fill(std::begin(blocks), std::end(blocks), nullptr);
}

Scene::~Scene() {
    clear();
}

BrushHandle Scene::addBrush(const std::wstring& prefabName) {
    ModelPrefab* prefab = nullptr;
    guardedStep(QNL_HERE, [&] { prefab = PrefabManager::getInstance()->getPrefab(prefabName, {}); });
    std::lock_guard<std::mutex> lock(mutex);
    BrushHandle handle;
    guardedStep(QNL_HERE, [&] {
        uint32_t index = 0;
        for (; index < blockCount; ++index) {
            if (!blocks[index]) {
                SceneBlocks* block = nullptr;
                {
                    std::lock_guard<std::mutex> poolLock(pool.mutex);
                    block = pool.allocateUnlocked();
                }
                blocks[index] = block;
                block->reset();
                break;
            }
            if (blocks[index]->count < SceneBlocks::maxBrushes)
                break;
        }
        if (index == blockCount)
            QLOG_STOP << "No more blocks in scene";
        SceneBlocks* block = blocks[index];
        handle = BrushHandle(block, block->addBrush(prefab), static_cast<uint16_t>(index));
    });
    return handle;
}

void Scene::removeBrush(BrushHandle& handle) {
    std::lock_guard<std::mutex> lock(mutex);
    guardedStep(QNL_HERE, [&] {
        if (handle.blockIndex >= blockCount || handle.block != blocks[handle.blockIndex])
            QLOG_STOP << "Bad block index";
        handle.block->removeBrush(handle.id);
        if (handle.block->count == 0) {
            freeBlock(handle.blockIndex);
            handle = BrushHandle();
        }
    });
}

void Scene::freeBlock(uint32_t index) {
    pool.release(blocks[index]);
    blocks[index] = nullptr;
}

void Scene::clear() {
    for (uint32_t index = 0; index < blockCount; ++index)
        if (blocks[index])
            freeBlock(index);
}

bool Scene::holdsBrush(const BrushHandle& handle) const {
    return handle.isValid() && handle.blockIndex < blockCount && blocks[handle.blockIndex] == handle.block;
}

} // namespace QNL
