#include "game/render/SeaFishRender.h"

#include "game/map/GameMap.h"
#include "game/render/Landscape.h"
#include "game/render/WorldRenderer.h"

#include <engine/core/MathUtils.h>
#include <engine/render/DataBuffer.h>
#include <engine/render/Graphics.h>
#include <engine/render/RenderDevice.h>
#include <engine/scene/Camera.h>
#include <engine/scene/Frustum.h>
#include <engine/scene/TriMesh.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <engine/core/RandomStream.h>

namespace QNL {

namespace {

constexpr float legPerMs = 0.0005f;
constexpr uint32_t poolGranule = 1023;
constexpr int32_t windowHalf = 64;

float randomOffset() {
    return static_cast<float>(randomNumber() & 255) / 64.0f - 2.0f;
}

InstanceRecord fishInstance(const SeaFish& fish, int32_t x, int32_t z) {
    const int32_t v = ((x * x + z * z) / 4 + (x + z) / 2) % 20;
    InstanceRecord record;
    record.translation[0] = static_cast<float>(x) + fish.position.x;
    record.translation[1] = -0.5f - 0.5f * static_cast<float>(v);
    record.translation[2] = static_cast<float>(z) + fish.position.z;
    record.one = 1.0f;
    const float params[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const float dx = fish.direction.x, dz = fish.direction.z;
    const float rows[3][4] = {{dx, 0.0f, dz, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {-dz, 0.0f, dx, 0.0f}};
    floatToHalf4(record.parameters, params);
    for (int r = 0; r < 3; ++r)
        floatToHalf4(record.rows[r], rows[r]);
    return record;
}

} // namespace

SeaFish::SeaFish() {
    pickTarget();
    pickTarget();
    phase = seaFishPhase();
}

void SeaFish::pickTarget() {
    const float x = randomOffset();
    from = to;
    const float z = randomOffset();
    to = D3DXVECTOR3(x, 0.0f, z);
    const float dx = to.x - from.x, dz = to.z - from.z;
    const float lengthSquared = dx * dx + dz * dz;
    if (lengthSquared > 0.0001f) {
        const float length = std::sqrt(lengthSquared);
        direction = D3DXVECTOR3(dx / length, 0.0f, dz / length);
    }
}

SeaFishRender::SeaFishRender() {
    const float params[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    for (InstanceRecord& record : instances) {
        record = InstanceRecord();
        floatToHalf4(record.parameters, params);
    }
}

SeaFishRender::~SeaFishRender() {
    if (instanceBuffer)
        instancePool.release(instanceBuffer);
}

void SeaFishRender::update(uint32_t elapsedMs) {
    const float step = static_cast<float>(elapsedMs) * legPerMs;
    for (SeaFish& fish : fishes) {
        fish.phase += step;
        if (fish.phase >= 1.0f) {
            fish.pickTarget();
            fish.phase -= 1.0f;
        }
        const float t = fish.phase;
        const float e = (2.0f - t) * (1.0f - t) * 0.5f;
        fish.position = fish.from * e + fish.to * (1.0f - e);
    }
    dirty = true;
}

void SeaFishRender::followCamera(const Camera& camera) {
    const D3DXVECTOR3& eye = camera.getPosition();
    // A camera a script sent beyond any map (or to no number at all) keeps the last window.
    constexpr float reach = 1.0e9f;
    if (!(std::fabs(eye.x) < reach && std::fabs(eye.z) < reach))
        return;
    const int32_t x = static_cast<int32_t>(eye.x) - windowHalf;
    const int32_t z = static_cast<int32_t>(eye.z) - windowHalf;
    if (x != windowX || z != windowZ) {
        windowX = x;
        windowZ = z;
    }
}

void SeaFishRender::rebuildInstances(uint32_t size) {
    const int32_t side = static_cast<int32_t>(size);
    const int32_t x0 = std::max(windowX, 0) & 0xFFFE;
    const int32_t z0 = std::max(windowZ, 0) & 0xFFFE;
    // The window's far edge, computed wide so that the unset origin does not overflow.
    const int32_t x1 = static_cast<int32_t>(std::min<int64_t>(int64_t{windowX} + windowCells, side - 2));
    const int32_t z1 = static_cast<int32_t>(std::min<int64_t>(int64_t{windowZ} + windowCells, side - 2));
    const GameMap* map = GameMap::getInstance();
    instanceCount = 0;
    for (int32_t z = z0; z < z1; z += 2)
        for (int32_t x = x0; x < x1; x += 2) {
            if (instanceCount >= fishCount || !map->hasFish(static_cast<uint32_t>(x), static_cast<uint32_t>(z)))
                continue;
            const SeaFish& fish = fishes[static_cast<size_t>((x / 2) % 64 + 64 * ((z / 2) % 64))];
            instances[static_cast<size_t>(instanceCount++)] = fishInstance(fish, x, z);
        }
}

void SeaFishRender::loadModel() {
    if (modelRequested)
        return;
    modelRequested = true;
    mesh = Graphics::getInstance()->LoadTriMesh(L"models/objects/SeaFish.mdl", nullptr);
    material = Graphics::getInstance()->LoadMaterial(0, true, L"materials/SeaFish.mtl");
}

void SeaFishRender::render(RenderDevice& device) {
    const Landscape* landscape = GameMap::getInstance()->getLandscape();
    if (!landscape)
        return;
    const bool rebuild = dirty.load();
    if (rebuild) {
        rebuildInstances(landscape->getLandSize());
        if (instanceBuffer)
            instancePool.release(instanceBuffer);
        instanceBuffer.reset();
        // Sizes in steps of 1024 records, so the pool hands the same buffers back.
        if (instanceCount > 0)
            instanceBuffer = instancePool.allocate((static_cast<uint32_t>(instanceCount) | poolGranule) + 1,
                                                   sizeof(InstanceRecord));
    }
    // The model is loaded with the first fish to draw.
    if (instanceCount > 0)
        loadModel();
    if (instanceCount > 0 && instanceBuffer && mesh) {
        const uint32_t drawn = cullInstances(device.getBoundFrustum(), meshReach(*mesh));
        if (drawn > 0) {
            device.updateBuffer(instanceBuffer, inView.data(), drawn);
            device.bindVertexBuffer(1, instanceBuffer);
            if (device.setMaterial(material.get()))
                device.drawSubmeshInstanced(mesh.get(), 0, drawn);
        }
    }
    dirty = false;
}

float SeaFishRender::meshReach(const TriMesh& mesh) {
    const D3DXVECTOR3& c = mesh.sphereCenter;
    // A mesh without its sphere yet culls nothing.
    if (!(mesh.sphereRadius > 0.0f))
        return -1.0f;
    // A little over the exact reach: the records' rows are unit vectors in half floats.
    return (std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z) + mesh.sphereRadius) * 1.01f + 0.01f;
}

uint32_t SeaFishRender::cullInstances(const Frustum& frustum, float reach) {
    uint32_t count = 0;
    for (int32_t i = 0; i < instanceCount; ++i)
        if (reach < 0.0f || testSphereInFrustum(frustum, instances[static_cast<size_t>(i)].translation, reach))
            inView[count++] = instances[static_cast<size_t>(i)];
    return count;
}

} // namespace QNL
