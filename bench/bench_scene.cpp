// Main-view culling and sorting of 100,000 brushes in 393 blocks, and the draw of the sorted
// queue on llvmpipe. "CullScene" runs one culling job per worker (the main thread and
// workers - 1 threads of the task manager); "SortAndMerge" four partial sorts side by side and
// the merge; "DrawQueue" the instanced draw of the queue into a 1280 x 720 target, waiting
// for the picture. Brushes stand on a 316 x 316 grid 2 units apart, 16 prefabs of their own
// meshes; the camera looks across the grid from one corner so that about half are in view.
#include "tests/support/SceneDoubles.h"

#include <game/render/RenderJobs.h>

#include <engine/jobs/TaskManager.h>
#include <engine/render/Graphics.h>
#include <engine/render/RenderDevice.h>
#include <engine/render/ResourceLock.h>
#include <engine/scene/Camera.h>
#include <engine/scene/RenderQueue.h>
#include <engine/scene/SceneCulling.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using scenetest::TestBlock;
using scenetest::TestPrefab;

constexpr uint32_t benchBrushes = 100000;

// Posts the jobs to the task manager and helps with them until all are done.
void post(const QNL::JobList& jobs) {
    QNL::TaskManager* tasks = QNL::TaskManager::getInstance();
    tasks->addTasks(jobs);
    tasks->runTasksAndWait(jobs);
}

struct BenchScene {
    std::vector<std::unique_ptr<TestBlock>> blocks;
    std::unique_ptr<scenetest::TestScene> scene = std::make_unique<scenetest::TestScene>();
    std::unique_ptr<TestPrefab[]> prefabs = std::make_unique<TestPrefab[]>(16);
    QNL::RefPtr<QNL::Material> material;
    QNL::Camera camera;
    std::unique_ptr<QNL::RenderQueue> queue = std::make_unique<QNL::RenderQueue>();

    bool make() {
        QNL::Graphics& graphics = *QNL::Graphics::getInstance();
        material = scenetest::makeBrushMaterial(graphics);
        if (!material)
            return false;
        for (int p = 0; p < 16; ++p) {
            scenetest::TestLevel& level = prefabs[p].addLod(0.0f);
            level.lodMesh = scenetest::makeBoxMesh(graphics);
            level.lodMaterials[0] = material;
        }
        for (uint32_t i = 0; i < benchBrushes; ++i) {
            if (i % 255 == 0) {
                blocks.push_back(std::make_unique<TestBlock>());
                scene->blocks[blocks.size() - 1] = blocks.back().get();
            }
            const float x = float(i % 316) * 2.0f, z = float(i / 316) * 2.0f;
            blocks.back()->add(&prefabs[(i * 7) % 16], x, 0.0f, z, 1.0f);
        }
        camera.lookAt(D3DXVECTOR3(-20, 40, -20), D3DXVECTOR3(316, 0, 316), D3DXVECTOR3(0, 1, 0));
        camera.setPerspective(43.0f, 16.0f / 9.0f, 0.5f);
        queue->setPass(1);
        return true;
    }

    void cull(unsigned workers) {
        queue->clear();
        const QNL::JobList jobs = QNL::makeCullJobs(*scene, camera, *queue, workers);
        if (workers == 1)
            jobs[0]->execute();
        else
            post(jobs);
    }
};

BenchScene& benchScene() {
    static BenchScene* scene = [] {
        auto* made = new BenchScene();
        if (!made->make()) {
            delete made;
            return static_cast<BenchScene*>(nullptr);
        }
        return made;
    }();
    return *scene;
}

void CullScene(benchmark::State& state) {
    BenchScene& scene = benchScene();
    const unsigned workers = unsigned(state.range(0));
    for (auto _ : state)
        scene.cull(workers);
    state.counters["items"] = double(scene.queue->size());
}

void SortAndMerge(benchmark::State& state) {
    BenchScene& scene = benchScene();
    scene.cull(8);
    const uint32_t n = scene.queue->size();
    std::vector<QNL::RenderItem> culled(scene.queue->getItems(), scene.queue->getItems() + n);
    for (auto _ : state) {
        state.PauseTiming();
        std::copy(culled.begin(), culled.end(), scene.queue->getItems());
        QNL::JobList all, sorts, finals;
        const auto merge = QNL::chainRenderQueueSort({}, scene.queue.get(), all, sorts, finals, true);
        state.ResumeTiming();
        post(sorts);
        merge->execute();
    }
    state.counters["items"] = double(n);
}

void DrawQueue(benchmark::State& state) {
    BenchScene& scene = benchScene();
    QNL::Graphics& graphics = *QNL::Graphics::getInstance();
    const boost::shared_ptr<QNL::RenderDevice>& device = graphics.getRenderDevice(0);
    device->init();
    QNL::RefPtr<QNL::Texture> target = graphics.CreateRenderTarget(1280, 720, DXGI_FORMAT_R8G8B8A8_UNORM);
    QNL::Camera camera(target, QNL::RefPtr<QNL::Texture>());
    camera = scene.camera;
    scene.cull(8);
    QNL::sortRenderItems(scene.queue->getItems(), scene.queue->getItems() + scene.queue->size());
    device->setCamera(&camera);
    device->setPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    // One texel of the target is read back after each draw, so the time includes the GPU's.
    D3D11_TEXTURE2D_DESC desc{1, 1, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D11_USAGE_STAGING, 0,
                              D3D11_CPU_ACCESS_READ, 0};
    ID3D11Texture2D* staging = nullptr;
    graphics.getD3DDevice()->CreateTexture2D(&desc, nullptr, &staging);
    QNL::RefPtr<QNL::Texture> readable(new QNL::Texture(staging, 0));
    const D3D11_BOX texel{0, 0, 0, 1, 1, 1};
    for (auto _ : state) {
        device->resetDrawCalls();
        device->drawRenderQueue(scene.queue.get());
        {
            QNL::ResourceLock lock(device.get());
            device->getContext()->CopySubresourceRegion(staging, 0, 0, 0, 0, target->getResource(), 0, &texel);
        }
        D3D11_MAPPED_SUBRESOURCE mapped{};
        if (SUCCEEDED(device->Map(readable, 0, D3D11_MAP_READ, 0, &mapped)))
            device->unmapTexture(readable, 0);
    }
    state.counters["items"] = double(scene.queue->size());
    state.counters["draws"] = double(device->getDrawCalls());
}

BENCHMARK(CullScene)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(SortAndMerge)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(DrawQueue)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
