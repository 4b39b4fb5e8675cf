// Culling jobs of two cameras on real threads at once: every block of each scene is culled
// by exactly one job of its camera, and the two queues fill independently.
#include "tests/engine/scene/SceneTestSupport.h"

#include <engine/scene/SceneCulling.h>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <thread>

namespace {

using scenetest::TestBlock;
using scenetest::TestPrefab;

class CullJobsThreads : public scenetest::SceneResourceTest {
protected:
    void TearDown() override {
        prefab = TestPrefab();
        SceneResourceTest::TearDown();
    }
    TestPrefab prefab;
};

TEST_F(CullJobsThreads, EachBlockIsCulledOnceWhileAnotherCameraCullsTheSameScene) {
    scenetest::TestLevel& level = prefab.addLod(0.0f);
    level.lodMesh = mesh({0});
    level.lodMaterials[0] = QNL::RefPtr<QNL::Material>(new QNL::Material());
    // 40 blocks of 255 brushes spread over the table: 10,200 brushes, all ahead of both
    // cameras; instance x numbers each brush.
    std::vector<std::unique_ptr<TestBlock>> blocks;
    auto scene = std::make_unique<scenetest::TestScene>();
    for (int b = 0; b < 40; ++b) {
        blocks.push_back(std::make_unique<TestBlock>());
        for (int s = 0; s < 255; ++s)
            blocks.back()->add(&prefab, float(b * 255 + s), 0.0f, 10.0f);
        scene->blocks[b * 25] = blocks.back().get();
    }
    QNL::Camera cameras[2];
    for (QNL::Camera& camera : cameras) {
        camera.setOrthographic(40000.0f, 100.0f, 100.0f);
        camera.lookAt(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 1), D3DXVECTOR3(0, 1, 0));
    }
    auto queues = std::make_unique<QNL::RenderQueue[]>(2);
    std::vector<std::thread> threads;
    for (int c = 0; c < 2; ++c)
        for (const auto& job : QNL::makeCullJobs(*scene, cameras[c], queues[c], 4))
            threads.emplace_back([job] { job->execute(); });
    for (std::thread& thread : threads)
        thread.join();
    for (int c = 0; c < 2; ++c) {
        ASSERT_EQ(queues[c].size(), 10200u);
        std::set<float> numbers;
        for (uint32_t i = 0; i < queues[c].size(); ++i)
            numbers.insert(queues[c].getItems()[i].instance.translation[0]);
        EXPECT_EQ(numbers.size(), 10200u);
    }
}

} // namespace
