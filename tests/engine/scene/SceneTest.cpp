// The scene's table of blocks: first-fit placement, blocks going back to the pool and coming
// back first, clearing, and the checks that stop the program.
#include "ModelFiles.h"

#include "tests/support/StopChecks.h"

#include <engine/core/Log.h>
#include <engine/scene/PrefabManager.h>
#include <engine/scene/Scene.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

const std::wstring crate = L"models/scene/crate.prefab";

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QNL::openLogFile());
        QNL::PrefabManager::getInstance()->addPrefab(crate, scenetest::boxMesh({-1, -1, -1}, {1, 1, 1}));
    }
    void TearDown() override {
        scene.reset();
        QNL::PrefabManager::getInstance()->releasePrefabs();
    }

    std::vector<QNL::BrushHandle> add(int count) {
        std::vector<QNL::BrushHandle> handles;
        for (int i = 0; i < count; ++i)
            handles.push_back(scene->addBrush(crate));
        return handles;
    }
    // Puts a block holding 255 brushes into table entry index.
    void fillEntry(uint32_t index) {
        QNL::SceneBlocks* block = nullptr;
        {
            std::lock_guard<std::mutex> lock(scene->pool.mutex);
            block = scene->pool.allocateUnlocked();
        }
        block->reset();
        block->count = QNL::SceneBlocks::maxBrushes;
        scene->blocks[index] = block;
    }

    std::unique_ptr<QNL::Scene> scene = std::make_unique<QNL::Scene>();
};

TEST_F(SceneTest, theBrushAfterAFullBlockOpensTheNextEntry) {
    const std::vector<QNL::BrushHandle> handles = add(256);
    EXPECT_EQ(handles[0].blockIndex, 0);
    EXPECT_EQ(handles[0].id, 0);
    EXPECT_EQ(handles[254].blockIndex, 0);
    EXPECT_EQ(handles[254].id, 254);
    EXPECT_EQ(handles[255].blockIndex, 1);
    EXPECT_EQ(handles[255].id, 0);
    EXPECT_EQ(handles[255].block, scene->blocks[1]);
    EXPECT_EQ(scene->blocks[0]->prefabs[0], QNL::PrefabManager::getInstance()->getPrefab(crate, {}));
    EXPECT_EQ(scene->pool.getHandedOut(), 2u);
}

TEST_F(SceneTest, anEmptiedBlockGoesBackAndIsTakenFirst) {
    std::vector<QNL::BrushHandle> handles = add(3);
    QNL::SceneBlocks* first = scene->blocks[0];
    scene->removeBrush(handles[1]);
    // The block still holds brushes: the handle stays as it was.
    EXPECT_TRUE(handles[1].isValid());
    EXPECT_EQ(handles[1].id, 1);
    scene->removeBrush(handles[0]);
    scene->removeBrush(handles[2]);
    EXPECT_FALSE(handles[2].isValid());
    EXPECT_EQ(handles[2].blockIndex, QNL::SceneBlocks::none);
    EXPECT_EQ(scene->blocks[0], nullptr);
    EXPECT_EQ(scene->pool.getHandedOut(), 0u);
    const QNL::BrushHandle again = scene->addBrush(crate);
    EXPECT_EQ(again.blockIndex, 0);
    EXPECT_EQ(again.block, first);
    EXPECT_EQ(again.id, 0);
}

TEST_F(SceneTest, placementIsFirstFitInTableOrder) {
    fillEntry(0);
    fillEntry(1);
    EXPECT_EQ(scene->addBrush(crate).blockIndex, 2);
    scene->blocks[0]->count = 254;
    EXPECT_EQ(scene->addBrush(crate).blockIndex, 0);
    // An empty entry in front of blocks with room gets a new block.
    fillEntry(4);
    scene->freeBlock(1);
    EXPECT_EQ(scene->addBrush(crate).blockIndex, 1);
}

TEST_F(SceneTest, clearingReturnsEveryBlockInTableOrder) {
    for (uint32_t index : {0u, 5u, 1023u})
        fillEntry(index);
    QNL::SceneBlocks* last = scene->blocks[1023];
    scene->clear();
    for (QNL::SceneBlocks* block : scene->blocks)
        EXPECT_EQ(block, nullptr);
    EXPECT_EQ(scene->pool.getHandedOut(), 0u);
    const QNL::BrushHandle next = scene->addBrush(crate);
    EXPECT_EQ(next.blockIndex, 0);
    EXPECT_EQ(next.block, last);
}

TEST_F(SceneTest, aFullSceneAndAForeignHandleStop) {
    for (uint32_t index = 0; index < QNL::Scene::blockCount; ++index)
        fillEntry(index);
    EXPECT_STOPS_LOGGING(scene->addBrush(crate), "No more blocks in scene");
    QNL::BrushHandle foreign(scene->blocks[3], 0, 2);
    EXPECT_STOPS_LOGGING(scene->removeBrush(foreign), "Bad block index");
    EXPECT_FALSE(scene->holdsBrush(foreign));
    EXPECT_TRUE(scene->holdsBrush(QNL::BrushHandle(scene->blocks[3], 0, 3)));
}

TEST_F(SceneTest, aChunkIsCutIntoAlignedBlocks) {
    QNL::SceneBlockPool pool;
    const uint32_t blockBytes = sizeof(QNL::SceneBlocks);
    std::vector<uint64_t> storage((blockBytes * 3 + 16) / 8);
    auto* bytes = reinterpret_cast<uint8_t*>(storage.data());
    EXPECT_EQ(pool.carveChunk(bytes, blockBytes * 3), 3u);
    // From an odd address the padding to the block's alignment leaves room for two.
    EXPECT_EQ(pool.carveChunk(bytes + 1, blockBytes * 3), 2u);
}

} // namespace
