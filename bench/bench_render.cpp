// RenderDevice::drawRenderQueue with 10,000 items in 10, 100 and 1,000 runs of equal batch
// keys. "DeviceOnly" puts a context in front of the device that drops every call, so it
// measures the device's own work (instance copy, key compares, registry look-ups, caches,
// use lock); "Llvmpipe" draws for real on the OpenGL back end and waits for the picture,
// so the difference is the driver's time. Runs alternate two meshes and cycle through 16
// textures; each instance is one pixel-sized square of a 64x64 target.
#include <engine/core/Log.h>
#include <engine/render/Graphics.h>
#include <engine/render/RenderDevice.h>
#include <engine/scene/Camera.h>
#include <engine/scene/RenderQueue.h>
#include <engine/scene/TriMesh.h>

#include "tests/engine/render/DeviceProbeContext.h"

#include <benchmark/benchmark.h>

#include <boost/make_shared.hpp>

#include <cstring>
#include <memory>
#include <vector>

namespace {

const char* const benchQueueVs = R"(
cbuffer Camera : register(b0) { float4 rows[40]; };
struct In { float3 pos : POSITION; float4 place : TEXCOORD1; float4 colour : TEXCOORD2; };
struct Out { float4 pos : SV_Position; float4 colour : COLOR0; };
Out main(In i) {
    Out o;
    float2 px = i.place.xy + i.pos.xy * i.place.z;
    o.pos = float4(px.x / rows[37].x * 2.0 - 1.0, 1.0 - px.y / rows[37].y * 2.0, 0.5, 1.0);
    o.colour = i.colour;
    return o;
})";

const char* const benchQueuePs = R"(
Texture2D tint : register(t0);
float4 main(float4 pos : SV_Position, float4 colour : COLOR0) : SV_Target { return colour * tint.Load(int3(0, 0, 0)); })";

constexpr uint32_t benchItems = 10000;

// The resources of the queue, registered in the Graphics singleton.
struct BenchScene {
    QNL::RefPtr<QNL::VertexShader> vs;
    QNL::RefPtr<QNL::PixelShader> ps;
    QNL::RefPtr<QNL::TriMesh> meshes[2];
    std::vector<QNL::RefPtr<QNL::Texture>> textures;
    QNL::RefPtr<QNL::Texture> target;
    std::unique_ptr<QNL::RenderQueue> queue = std::make_unique<QNL::RenderQueue>();

    bool make() {
        QNL::Graphics& g = *QNL::Graphics::getInstance();
        vs = g.CreateVertexShader(benchQueueVs, "bench vs", "main", "vs_5_0");
        ps = g.CreatePixelShader(benchQueuePs, "bench ps", "main", "ps_5_0");
        if (!vs || !ps || vs->enableSkining(false) != S_OK)
            return false;
        const float square[4][8] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
        for (int m = 0; m < 2; ++m) {
            meshes[m] = g.meshes.add(new QNL::TriMesh());
            meshes[m]->setBuffers(g.CreateStaticVertexBuffer(square, 4, 32), g.CreateStaticIndexBuffer(indices, 6, 2));
            meshes[m]->addSubMesh(0, m == 0 ? 6u : 3u);
        }
        for (uint32_t t = 0; t < 16; ++t) {
            const uint32_t texel = 0xFF000000u | (t * 0x0F0F0F);
            D3D11_TEXTURE2D_DESC desc{1, 1, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D11_USAGE_DEFAULT,
                                      D3D11_BIND_SHADER_RESOURCE, 0, 0};
            D3D11_SUBRESOURCE_DATA data{&texel, 4, 0};
            textures.push_back(g.CreateTexture(desc, &data));
        }
        target = g.CreateRenderTarget(64, 64, DXGI_FORMAT_R8G8B8A8_UNORM);
        return target != nullptr;
    }

    // benchItems items in runs equal runs, sorted as the world renderer hands them over.
    void fill(uint32_t runs) {
        queue->clear();
        for (uint32_t k = 0; k < benchItems; ++k) {
            const uint32_t run = k * runs / benchItems;
            const QNL::TriMesh& mesh = *meshes[run % 2];
            QNL::RenderItem* item = &queue->getItems()[queue->count++];
            *item = QNL::RenderItem();
            item->alphaClip = uint16_t(run);
            item->vertexShader = uint16_t(vs->resourceId());
            item->pixelShader = uint16_t(ps->resourceId());
            item->indexBuffer = uint16_t(mesh.getIndexBuffer()->resourceId());
            item->vertexBuffer = uint16_t(mesh.getVertexBuffer()->resourceId());
            item->indexCount = uint16_t(mesh.subMeshes()[0].indexCount);
            item->textures[0] = uint16_t(textures[run % 16]->resourceId());
            const float place[4] = {float(k % 64), float((k / 64) % 64), 1.0f, 0.0f};
            std::memcpy(&item->instance, place, 16);
            const uint16_t white[4] = {0x3C00, 0x3C00, 0x3C00, 0x3C00};
            std::memcpy(item->instance.parameters, white, 8);
        }
        QNL::sortRenderItems(queue->getItems(), queue->getItems() + queue->size());
    }
};

// Binds the frame state once, as the world renderer does before a queue.
void benchPrepare(QNL::RenderDevice& device, BenchScene& scene) {
    QNL::Camera camera(scene.target, QNL::RefPtr<QNL::Texture>());
    device.setCamera(&camera);
    device.setPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
}

void reportPerItem(benchmark::State& state) {
    state.counters["per_item"] =
        benchmark::Counter(double(benchItems), benchmark::Counter::kIsIterationInvariantRate |
                                                   benchmark::Counter::kInvert);
    state.counters["draws"] = double(state.range(0));
}

void drawRenderQueueDeviceOnly(benchmark::State& state) {
    QNL::Graphics::getInstance();
    BenchScene scene;
    if (!scene.make()) {
        state.SkipWithError("no scene");
        return;
    }
    scene.fill(uint32_t(state.range(0)));
    auto* dropping = new deviceprobe::ProbeContext(nullptr);
    dropping->record = false;
    {
        auto device = boost::make_shared<QNL::RenderDevice>(dropping, "bench");
        device->init();
        benchPrepare(*device, scene);
        for (auto _ : state)
            device->drawRenderQueue(scene.queue.get());
    }
    reportPerItem(state);
}

void drawRenderQueueLlvmpipe(benchmark::State& state) {
    QNL::Graphics& g = *QNL::Graphics::getInstance();
    const boost::shared_ptr<QNL::RenderDevice>& device = g.getRenderDevice(0);
    BenchScene scene;
    if (!device || !scene.make()) {
        state.SkipWithError("no device");
        return;
    }
    device->init();
    scene.fill(uint32_t(state.range(0)));
    benchPrepare(*device, scene);
    // One texel of the target is read back after each queue, so the time includes the GPU's.
    D3D11_TEXTURE2D_DESC desc{1, 1, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D11_USAGE_STAGING, 0,
                              D3D11_CPU_ACCESS_READ, 0};
    ID3D11Texture2D* staging = nullptr;
    g.getD3DDevice()->CreateTexture2D(&desc, nullptr, &staging);
    QNL::RefPtr<QNL::Texture> readable(new QNL::Texture(staging, 0));
    const D3D11_BOX texel{0, 0, 0, 1, 1, 1};
    for (auto _ : state) {
        device->drawRenderQueue(scene.queue.get());
        {
            QNL::ResourceLock lock(device.get());
            device->getContext()->CopySubresourceRegion(staging, 0, 0, 0, 0, scene.target->getResource(), 0, &texel);
        }
        D3D11_MAPPED_SUBRESOURCE mapped{};
        if (SUCCEEDED(device->Map(readable, 0, D3D11_MAP_READ, 0, &mapped)))
            device->unmapTexture(readable, 0);
    }
    reportPerItem(state);
}

} // namespace

BENCHMARK(drawRenderQueueDeviceOnly)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(drawRenderQueueLlvmpipe)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
