// A frame of several hundred brushes through the world renderer's queue path, captured as the
// presented picture: culled by one job per worker on real threads, sorted four ways and
// merged, drawn as one instanced draw per run. Until the frame driver draws scenes, the
// harness below calls the passes in its order: take a queue, cull, sort, clear, bind the
// camera, draw the queue, present, give the queue back.
#include "tests/engine/render/RenderTestSupport.h"
#include "tests/support/CapturedFrames.h"
#include "tests/support/SceneDoubles.h"

#include <game/render/RenderJobs.h>
#include <game/render/RenderStates.h>

#include <engine/core/MathUtils.h>
#include <engine/scene/RenderQueuePool.h>
#include <engine/scene/SceneCulling.h>

#include <plat/testing/config.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <thread>

namespace {

using scenetest::TestBlock;
using scenetest::TestPrefab;

constexpr int viewWidth = 320, viewHeight = 240;
constexpr unsigned cullWorkers = 4;

class SceneCapture : public rendertest::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        testsupport::startCaptures("captures");
        openWindow(viewWidth, viewHeight);
        device()->init();
        view = graphics().createView(window, viewWidth, viewHeight);
        ASSERT_TRUE(view);
        QNL::createRenderStates();
        material = scenetest::makeBrushMaterial(graphics());
        ASSERT_TRUE(material);
        // Two prefabs of their own meshes: two runs of equal keys.
        for (TestPrefab* prefab : {&boxes, &otherBoxes}) {
            scenetest::TestLevel& level = prefab->addLod(0.0f);
            level.lodMesh = scenetest::makeBoxMesh(graphics());
            level.lodMaterials[0] = material;
        }
        placeBrushes();
        camera = view->getCamera();
        camera->lookAt(D3DXVECTOR3(0, 80, -80), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 1, 0));
        camera->setPerspective(43.0f, float(viewWidth) / viewHeight, 0.5f);
    }
    void TearDown() override {
        boxes = TestPrefab();
        otherBoxes = TestPrefab();
        material.reset();
        view.reset();
        QNL::releaseRenderStates();
        QNL::RenderQueuePool::destroyInstance();
        plat::testing::resetConfig();
        std::filesystem::remove_all("captures");
        RenderTest::TearDown();
    }

    // A 20 x 20 grid of 2-unit boxes 4 units apart on the ground, a third of them of the other
    // prefab, each in its own colour; two blocks of 255 and 145 brushes, and one brush behind
    // the camera.
    void placeBrushes() {
        for (int i = 0; i < 400; ++i) {
            TestBlock& block = i < 255 ? *first : *second;
            const float x = float(i % 20) * 4.0f - 38.0f, z = float(i / 20) * 4.0f - 38.0f;
            const uint32_t s = block.add((i % 3) == 0 ? &otherBoxes : &boxes, x, 0.0f, z, 2.0f);
            block.masks[s] = 0x1;
            const D3DXVECTOR4 colour = colourOf(i);
            float params[4] = {colour.x, colour.y, colour.z, colour.w};
            QNL::floatToHalf4(block.instances[s].parameters, params);
        }
        second->add(&boxes, 0.0f, 0.0f, -200.0f, 2.0f);
        scene->blocks[0] = first.get();
        scene->blocks[700] = second.get();
    }
    static D3DXVECTOR4 colourOf(int i) {
        return D3DXVECTOR4(0.25f + 0.25f * float(i % 4), 0.25f + 0.25f * float((i / 4) % 4), 1.0f, 1.0f);
    }

    // One frame in the frame driver's order; the picture it presented, as RGBA words.
    std::vector<uint32_t> frame(int index) {
        QNL::RenderQueue* queue = QNL::RenderQueuePool::getInstance()->acquire();
        queue->setPass(1);
        queue->clear();
        const QNL::JobList culls = QNL::makeCullJobs(*scene, *camera, *queue, cullWorkers);
        QNL::JobList jobs;
        const std::shared_ptr<QNL::AsyncJob> last = QNL::chainRenderQueueSort(culls, queue, jobs, jobs, jobs, true);
        runOnThreads(culls);
        runOnThreads(QNL::JobList(jobs.begin() + cullWorkers, jobs.begin() + cullWorkers + 4));
        EXPECT_TRUE(last->isReady());
        last->execute();
        culledItems = queue->size();
        const boost::shared_ptr<QNL::RenderDevice>& rd = device();
        view->clear(rd, D3DXVECTOR4(0, 0, 0, 1));
        view->applyCamera(rd, camera);
        rd->setPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        rd->setRasterState(QNL::RasterNoCull);
        rd->setDepthStencilState(QNL::DepthLessWrite, 0);
        rd->resetDrawCalls();
        rd->drawRenderQueue(queue);
        draws = rd->getDrawCalls();
        EXPECT_EQ(view->present(0), S_OK);
        QNL::RenderQueuePool::getInstance()->release(queue);
        return readCapture(index);
    }

    // Each job on a thread of its own, all joined.
    static void runOnThreads(const QNL::JobList& jobs) {
        std::vector<std::thread> threads;
        for (const auto& job : jobs)
            threads.emplace_back([job] {
                ASSERT_TRUE(job->isReady());
                job->execute();
            });
        for (std::thread& thread : threads)
            thread.join();
    }

    std::vector<uint32_t> readCapture(int index) {
        const testsupport::CapturedFrame captured = testsupport::readCapturedFrame("captures", index);
        if (captured.pixels.empty()) {
            ADD_FAILURE() << "no readable capture " << index;
            return {};
        }
        EXPECT_EQ(captured.width, viewWidth);
        EXPECT_EQ(captured.height, viewHeight);
        return captured.pixels;
    }

    // The pixel where the camera sees a world point.
    uint32_t pixelAt(const std::vector<uint32_t>& pixels, const D3DXVECTOR3& world) const {
        D3DXVECTOR3 clip;
        D3DXVec3TransformCoord(&clip, &world, &camera->viewProjection);
        const int x = int((clip.x * 0.5f + 0.5f) * viewWidth), y = int((0.5f - clip.y * 0.5f) * viewHeight);
        return pixels.at(size_t(y) * viewWidth + x);
    }

    QNL::RefPtr<QNL::RenderView> view;
    QNL::RefPtr<QNL::Material> material;
    TestPrefab boxes, otherBoxes;
    std::unique_ptr<scenetest::TestScene> scene = std::make_unique<scenetest::TestScene>();
    std::unique_ptr<TestBlock> first = std::make_unique<TestBlock>(), second = std::make_unique<TestBlock>();
    QNL::Camera* camera = nullptr;
    uint32_t culledItems = 0;
    int32_t draws = 0;
};

// Whether an RGBA word (red lowest) is not black.
bool lit(uint32_t pixel) { return (pixel & 0x00FFFFFFu) != 0; }

TEST_F(SceneCapture, BrushesAreDrawnWhereTheyStandAndAMissingLayerHidesThem) {
    const std::vector<uint32_t> pixels = frame(0);
    ASSERT_EQ(pixels.size(), size_t(viewWidth) * viewHeight);
    // Every brush of the grid is in view; the one behind the camera is culled.
    EXPECT_EQ(culledItems, 400u);
    // One instanced draw per prefab: the queue holds two runs of equal keys.
    EXPECT_EQ(draws, 2);
    // Box tops where they stand are lit in their colour; the ground between them is not.
    int litBoxes = 0;
    for (int i : {0, 19, 105, 210, 399}) {
        const float x = float(i % 20) * 4.0f - 38.0f, z = float(i / 20) * 4.0f - 38.0f;
        const uint32_t pixel = pixelAt(pixels, D3DXVECTOR3(x, 1.0f, z));
        litBoxes += lit(pixel) ? 1 : 0;
        EXPECT_EQ((pixel >> 16) & 0xFF, 0xFFu) << "brush " << i << " is blue at full";
    }
    EXPECT_EQ(litBoxes, 5);
    EXPECT_FALSE(lit(pixelAt(pixels, D3DXVECTOR3(-36.0f, 0.0f, -38.0f))));
    EXPECT_FALSE(lit(pixelAt(pixels, D3DXVECTOR3(0.0f, 0.0f, 2.0f))));

    // A layer mask that shares no bit with the brushes' hides them all.
    camera->setLayerMask(0x2);
    const std::vector<uint32_t> hidden = frame(1);
    EXPECT_EQ(culledItems, 0u);
    EXPECT_EQ(std::count_if(hidden.begin(), hidden.end(), lit), 0);
}

} // namespace
