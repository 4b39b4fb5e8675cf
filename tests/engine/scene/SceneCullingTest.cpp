// Culling blocks of brushes into render queues: layer masks, the frustum, the level of
// detail by scaled distance, and the jobs that share the block slots.
#include "SceneTestSupport.h"

#include <engine/scene/SceneCulling.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

using scenetest::TestBlock;
using scenetest::TestPrefab;

class SceneCulling : public scenetest::SceneResourceTest {
protected:
    void SetUp() override {
        SceneResourceTest::SetUp();
        material = QNL::RefPtr<QNL::Material>(new QNL::Material());
        // Levels from 0, 50 and 100 units; level 2 has no mesh.
        for (float distance : {0.0f, 50.0f, 100.0f}) {
            scenetest::TestLevel& level = prefab.addLod(distance);
            if (distance < 100.0f)
                level.lodMesh = mesh({0}, 1.0f);
            level.lodMaterials[0] = material;
        }
        camera.lookAt(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 1), D3DXVECTOR3(0, 1, 0));
        camera.setPerspective(90.0f, 1.0f, 0.5f);
        queue = std::make_unique<QNL::RenderQueue>();
    }
    void TearDown() override {
        prefab = TestPrefab();
        material.reset();
        queue.reset();
        SceneResourceTest::TearDown();
    }

    // The level-0 or level-1 mesh of each item, in queue order.
    std::vector<int> levelsInQueue() {
        std::vector<int> levels;
        for (uint32_t i = 0; i < queue->size(); ++i) {
            const uint16_t buffer = queue->getItems()[i].vertexBuffer;
            levels.push_back(buffer == prefab.lods[0].lodMesh->getVertexBuffer()->resourceId() ? 0 : 1);
        }
        return levels;
    }

    TestPrefab prefab;
    QNL::RefPtr<QNL::Material> material;
    QNL::Camera camera;
    std::unique_ptr<QNL::RenderQueue> queue;
};

TEST_F(SceneCulling, BrushesNeedASharedLayerBitAndTheFrustum) {
    auto block = std::make_unique<TestBlock>();
    block->add(&prefab, 0, 0, 10);                                 // visible
    block->masks[block->add(&prefab, 0, 0, 20)] = 0x10;            // outside the camera's layers
    block->add(&prefab, 0, 0, -10);                                // behind the camera
    block->add(&prefab, 0, 0, 30);                                 // visible
    block->add(nullptr, 0, 0, 10);                                 // no prefab: sphere of radius 0, no level
    camera.setLayerMask(0x0F);
    uint8_t flags[255];
    std::fill(flags, flags + 255, uint8_t(7));
    QNL::testBlockVisibility(*block, camera, flags);
    EXPECT_EQ(std::vector<int>(flags, flags + 6), (std::vector<int>{1, 0, 0, 1, 1, 0}));
    {
        QNL::RenderQueueBatch batch(*queue);
        QNL::cullBlock(*block, camera, batch, flags);
    }
    ASSERT_EQ(queue->size(), 2u);
    EXPECT_EQ(queue->getItems()[0].instance.translation[2], 10.0f);
    EXPECT_EQ(queue->getItems()[1].instance.translation[2], 30.0f);
    // With every bit the masked brush is drawn too.
    queue->clear();
    camera.setLayerMask(-1);
    {
        QNL::RenderQueueBatch batch(*queue);
        QNL::cullBlock(*block, camera, batch, flags);
    }
    EXPECT_EQ(queue->size(), 3u);
}

TEST_F(SceneCulling, TheLevelFollowsTheDistanceDividedByTheBrushScale) {
    auto block = std::make_unique<TestBlock>();
    const struct {
        float z, scale;
        int level; // -1: the level without a mesh
    } cases[] = {{70, 2, 0}, {70, 1, 1}, {49, 1, 0}, {50, 1, 1}, {99, 1, 1}, {120, 1, -1}, {120, 2, 1}};
    for (const auto& c : cases)
        block->add(&prefab, 0, 0, c.z, c.scale);
    uint8_t flags[255];
    {
        QNL::RenderQueueBatch batch(*queue);
        QNL::cullBlock(*block, camera, batch, flags);
    }
    std::vector<int> expected;
    for (const auto& c : cases)
        if (c.level >= 0)
            expected.push_back(c.level);
    EXPECT_EQ(levelsInQueue(), expected);
    // A larger screen keeps finer levels further.
    scenetest::lodDistanceScale = 4.0f;
    queue->clear();
    QNL::addBrushToRenderQueue(*block, 3, camera, *queue); // 50 units: now below 100 scaled
    scenetest::lodDistanceScale = 1.0f;
    EXPECT_EQ(levelsInQueue(), std::vector<int>{0});
}

TEST_F(SceneCulling, ASingleBrushIsAddedEvenOutsideTheFrustum) {
    auto block = std::make_unique<TestBlock>();
    const uint32_t behind = block->add(&prefab, 0, 0, -10);
    block->masks[behind] = 0;
    queue->setPass(1);
    QNL::addBrushToRenderQueue(*block, behind, camera, *queue);
    ASSERT_EQ(queue->size(), 1u);
    EXPECT_EQ(queue->getItems()[0].instance.translation[2], -10.0f);
}

TEST_F(SceneCulling, JobsShareTheBlockSlotsSoEachBlockIsCulledOnce) {
    auto scene = std::make_unique<scenetest::TestScene>();
    auto first = std::make_unique<TestBlock>(), last = std::make_unique<TestBlock>(),
         empty = std::make_unique<TestBlock>();
    for (int i = 0; i < 3; ++i)
        first->add(&prefab, float(i), 0, 10);
    last->add(&prefab, 0, 0, 20);
    scene->blocks[0] = first.get();
    scene->blocks[5] = empty.get();
    scene->blocks[1023] = last.get();
    queue->setPass(1);
    const auto jobs = QNL::makeCullJobs(*scene, camera, *queue, 4);
    ASSERT_EQ(jobs.size(), 4u);
    auto* job0 = static_cast<QNL::CullSceneMT<scenetest::TestScene>*>(jobs[0].get());
    EXPECT_EQ(jobs[0]->getName(), "CullMT");
    for (const auto& job : jobs) {
        auto* cull = static_cast<QNL::CullSceneMT<scenetest::TestScene>*>(job.get());
        EXPECT_EQ(cull->nextBlock, job0->nextBlock); // one counter for the four
        EXPECT_EQ(cull->queue, queue.get());
    }
    EXPECT_EQ(job0->nextBlock->load(), 0u);
    // Run one after another: the first takes every slot, the others find none left.
    for (const auto& job : jobs)
        job->execute();
    EXPECT_EQ(queue->size(), 4u);
    EXPECT_GE(job0->nextBlock->load(), 1024u + 4u - 1u);
    // Another camera gets jobs with a counter of its own.
    const auto more = QNL::makeCullJobs(*scene, camera, *queue, 2);
    EXPECT_NE(static_cast<QNL::CullSceneMT<scenetest::TestScene>*>(more[0].get())->nextBlock, job0->nextBlock);
}

} // namespace
