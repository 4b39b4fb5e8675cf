#include "game/buildings/BuildingGround.h"

#include "game/map/GameMap.h"
#include "game/render/Landscape.h"

#include <engine/render/DataBuffer.h>
#include <engine/render/Graphics.h>
#include <engine/render/RenderDevice.h>
#include <engine/render/Texture.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <sstream>

namespace QNL {

namespace {

// The height of a vertex outside the landscape.
constexpr float groundOutsideHeight = -10.0f;

} // namespace

std::atomic<uint64_t> BuildingGround::groundCounter{0};

BuildingGround::BuildingGround(float angle, const std::wstring& textureName, const int32_t (&cellRect)[4])
    : angle(angle), boundsMin(FLT_MAX, FLT_MAX, FLT_MAX), boundsMax(-FLT_MAX, -FLT_MAX, -FLT_MAX),
      cells{cellRect[0], cellRect[1], cellRect[2], cellRect[3]}, textureName(textureName) {
    uint64_t count = groundCounter.load();
    while (!groundCounter.compare_exchange_weak(count, count + 1)) {
    }
    updateBounds();
}

BuildingGround::~BuildingGround() {
    uint64_t count = groundCounter.load();
    while (!groundCounter.compare_exchange_weak(count, count - 1)) {
    }
}

void BuildingGround::update(uint32_t ms) {
    std::lock_guard<std::mutex> lock(mutex);
    if (fadeSpeed == 0)
        return;
    const int64_t next = int64_t{fade} + int64_t{ms} * fadeSpeed;
    if (next > fadeFull - 1) {
        fade = fadeFull;
        fadeSpeed = 0;
    } else if (next <= 0) {
        fade = 0;
        fadeSpeed = 0;
    } else {
        fade = static_cast<int32_t>(next);
    }
    dirty = true;
}

void BuildingGround::updateBounds() {
    const Landscape* landscape = GameMap::getInstance()->getLandscape();
    const int32_t side = landscape ? landscape->getLandSize() : 0;
    std::lock_guard<std::mutex> lock(mutex);
    for (int32_t z = cells[1]; z <= cells[3] + 1; ++z)
        for (int32_t x = cells[0]; x <= cells[2] + 1; ++x) {
            const bool inside = x >= 0 && z >= 0 && x < side && z < side;
            const float h = inside ? landscape->getCellHeight(x, z) : groundOutsideHeight;
            const D3DXVECTOR3 point(static_cast<float>(x), h, static_cast<float>(z));
            boundsMin.x = std::min(boundsMin.x, point.x);
            boundsMin.y = std::min(boundsMin.y, point.y);
            boundsMin.z = std::min(boundsMin.z, point.z);
            boundsMax.x = std::max(boundsMax.x, point.x);
            boundsMax.y = std::max(boundsMax.y, point.y);
            boundsMax.z = std::max(boundsMax.z, point.z);
        }
    boundsHalf = (boundsMax - boundsMin) * 0.5f;
    boundsCenter = boundsMin + boundsHalf;
}

void BuildingGround::resetVertices() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        vertices.clear();
        dirty = true;
    }
    updateBounds();
}

void BuildingGround::setFade(int32_t value) {
    std::lock_guard<std::mutex> lock(mutex);
    fade = value;
    dirty = true;
}

void BuildingGround::setFadeSpeed(int32_t value) {
    std::lock_guard<std::mutex> lock(mutex);
    fadeSpeed = value;
}

int32_t BuildingGround::getFade() const {
    std::lock_guard<std::mutex> lock(mutex);
    return fade;
}

int32_t BuildingGround::getFadeSpeed() const {
    std::lock_guard<std::mutex> lock(mutex);
    return fadeSpeed;
}

bool BuildingGround::isFadedOut() const {
    std::lock_guard<std::mutex> lock(mutex);
    return ((fade >> 8) & 0xFF) == 0 && fadeSpeed <= 0;
}

bool BuildingGround::isDirty() const {
    std::lock_guard<std::mutex> lock(mutex);
    return dirty;
}

std::vector<BuildingGround::Vertex> BuildingGround::getVertices() const {
    std::lock_guard<std::mutex> lock(mutex);
    return vertices;
}

float BuildingGround::nineSlice(int32_t k, int32_t n) {
    if (k < 2)
        return static_cast<float>(k) * 0.333f;
    if (k <= n - 2) {
        // Three cells along the axis put line 2 on both ends of the inner span.
        if (n - 4 <= 0)
            return 0.333f;
        return (static_cast<float>(k - 2) / static_cast<float>(n - 4) + 1.0f) * 0.333f;
    }
    return static_cast<float>(k - n + 2) * 0.333f + 0.666f;
}

void BuildingGround::textureCoordinate(int32_t x, int32_t z, float c, float s, float& u, float& v) const {
    const float fx = static_cast<float>(x);
    const float fz = static_cast<float>(z);
    switch (mode) {
    case MODE_TILED: {
        // A configuration without a repeat (or with one below a cell) repeats every cell.
        const float tile = static_cast<float>(std::max(tileCells, 1));
        const float a = (fx - static_cast<float>(originX)) / tile;
        const float b = 1.0f - (fz - static_cast<float>(originZ)) / tile;
        u = a * c + b * s;
        v = -a * s + b * c;
        break;
    }
    case MODE_NINE_SLICE:
        u = nineSlice(x - cells[0], cells[2] - cells[0] + 2);
        v = 1.0f - nineSlice(z - cells[1], cells[3] - cells[1] + 2);
        break;
    default:
        u = ((fx - centerX) * c - (fz - centerZ) * s) / width + 0.5f;
        v = -((fx - centerX) * s + (fz - centerZ) * c) / length + 0.5f;
        break;
    }
}

void BuildingGround::generateVertices(float turn) {
    const Landscape* landscape = GameMap::getInstance()->getLandscape();
    const int32_t side = landscape ? landscape->getLandSize() : 0;
    const uint32_t stride = static_cast<uint32_t>(side);
    const float c = std::cos(turn);
    const float s = std::sin(turn);
    vertices.clear();
    for (int32_t z = cells[1]; z <= cells[3]; ++z)
        for (int32_t x = cells[0]; x <= cells[2]; ++x) {
            const uint32_t base = static_cast<uint32_t>(z) * stride + static_cast<uint32_t>(x);
            Vertex corner[4];
            const int32_t cx[4] = {x, x + 1, x, x + 1};
            const int32_t cz[4] = {z, z, z + 1, z + 1};
            const uint32_t index[4] = {base, base + 1, base + stride, base + stride + 1};
            for (int k = 0; k < 4; ++k) {
                textureCoordinate(cx[k], cz[k], c, s, corner[k].u, corner[k].v);
                corner[k].index = index[k];
            }
            const bool inside = x >= 0 && z >= 0 && x < side && z < side;
            static const int plainOrder[4] = {0, 1, 2, 3};
            static const int splitOrder[4] = {1, 3, 0, 2};
            const int* order = inside && landscape->getQuadOrientation(x, z) ? splitOrder : plainOrder;
            for (int k = 0; k < 4; ++k)
                vertices.push_back(corner[order[k]]);
        }
}

void BuildingGround::releaseVertexBuffer() {
    vertexBuffer.reset();
}

void BuildingGround::buildVertexBuffer(RenderDevice& device, float turn) {
    std::lock_guard<std::mutex> lock(mutex);
    if (!dirty)
        return;
    const uint32_t alpha = (static_cast<uint32_t>(fade) >> 8) & 0xFFu;
    if (alpha == 0) {
        releaseVertexBuffer();
        vertices.clear();
        return;
    }
    if (vertices.empty())
        generateVertices(turn);
    const uint32_t color = 0x00FFFFFFu | (alpha << 24);
    for (Vertex& vertex : vertices)
        vertex.color = color;
    if (vertices.empty()) {
        dirty = false;
        return;
    }
    if (!vertexBuffer) {
        vertexBuffer = Graphics::getInstance()->CreateDynamicVertexBuffer(static_cast<uint32_t>(vertices.size()), sizeof(Vertex));
        if (vertexBuffer) {
            std::ostringstream name;
            name << "building ground-" << static_cast<const void*>(this) << " VB";
            vertexBuffer->setDebugName(name.str());
        }
    }
    if (vertexBuffer && vertexBuffer->get())
        device.updateBuffer(vertexBuffer, vertices.data(), static_cast<unsigned>(vertices.size()));
    dirty = false;
}

void BuildingGround::draw(RenderDevice& device) {
    buildVertexBuffer(device, angle);
    RefPtr<DataBuffer> buffer;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (((fade >> 8) & 0xFF) == 0 || !vertexBuffer)
            return;
        buffer = vertexBuffer;
    }
    const int32_t count = (cells[2] - cells[0] + 1) * (cells[3] - cells[1] + 1);
    if (count <= 0)
        return;
    device.bindVertexBuffer(0, buffer);
    device.checkThread();
    device.drawIndexed(static_cast<uint32_t>(count) * 6);
}

} // namespace QNL
