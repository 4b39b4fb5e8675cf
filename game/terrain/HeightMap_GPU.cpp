// The height map's GPU half: its textures, the process-wide Perlin lookup textures, the
// transfers through the staging texture and the per-frame upload and distance-field passes.
#include "game/terrain/HeightMap.h"

#include "game/script/SimplexNoise.h"

#include <engine/core/FS.h>
#include <engine/core/Guarded.h>
#include <engine/core/Log.h>
#include <engine/material/ComputeShader.h>
#include <engine/render/Graphics.h>
#include <engine/render/LogHRESULT.h>
#include <engine/render/RenderDevice.h>
#include <engine/render/ResourceLock.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <thread>

namespace QNL {

namespace {

// Unit vectors at 22.5 + k * 45 degrees, each component c as round((c + 1) / 2 * 255).
const uint8_t perlinGradients[8][2] = {{245, 176}, {176, 245}, {79, 245}, {10, 176},
                                       {10, 79},   {79, 10},   {176, 10}, {245, 79}};

// The pixels the Perlin textures are made from.
uint8_t perlinPixels[perlinPixelBytes];

// A Perlin texture from freshly built pixels; empty (logged by Graphics) when it fails.
RefPtr<Texture> makePerlinTexture(void (*build)(uint8_t*), const char* name) {
    build(perlinPixels);
    const D3D11_TEXTURE2D_DESC desc{256, 256, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D11_USAGE_IMMUTABLE,
                                    D3D11_BIND_SHADER_RESOURCE, 0, 0};
    const D3D11_SUBRESOURCE_DATA data{perlinPixels, 1024, 0};
    RefPtr<Texture> texture = Graphics::getInstance()->CreateTexture(desc, &data);
    if (texture)
        texture->setDebugName(name);
    return texture;
}

// A texture the compute passes write: made once, named, with both views, or the program stops.
RefPtr<Texture> makeComputeTexture(RefPtr<Texture>& handle, D3D11_TEXTURE2D_DESC desc, DXGI_FORMAT format,
                                   const char* name, const char* uavFailed, const char* viewFailed) {
    if (handle)
        return handle;
    desc.Format = format;
    handle = Graphics::getInstance()->CreateTexture(desc, nullptr);
    if (handle)
        handle->setDebugName(name);
    if (!handle || !handle->getUAV())
        QLOG_STOP << uavFailed;
    while (handle->getState() == TextureLoading)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!handle->getShaderView())
        QLOG_STOP << viewFailed;
    return handle;
}

uint32_t computeSlot(const RefPtr<ComputeShader>& shader, const char* resource) {
    return shader->getResourceSlot(resource).BindPoint;
}

} // namespace

void buildPerlinPermData(uint8_t* pixels) {
    for (uint32_t y = 0; y < 256; ++y)
        for (uint32_t x = 0; x < 256; ++x) {
            const uint32_t a = (perlinPermutation[x] + y) & 255;
            const uint32_t b = (perlinPermutation[(x + 1) & 255] + y) & 255;
            uint8_t* texel = pixels + (y * 256 + x) * 4;
            texel[0] = perlinPermutation[a];
            texel[1] = perlinPermutation[(a + 1) & 255];
            texel[2] = perlinPermutation[b];
            texel[3] = perlinPermutation[(b + 1) & 255];
        }
}

void buildPerlinGradData(uint8_t* pixels) {
    for (uint32_t y = 0; y < 256; ++y)
        for (uint32_t x = 0; x < 256; ++x) {
            const uint8_t* gx = perlinGradients[perlinPermutation[x] & 7];
            const uint8_t* gy = perlinGradients[perlinPermutation[y] & 7];
            uint8_t* texel = pixels + (y * 256 + x) * 4;
            texel[0] = gx[0];
            texel[1] = gx[1];
            texel[2] = gy[0];
            texel[3] = gy[1];
        }
}

RefPtr<Texture> getPerlinPermTexture() {
    if (!texPerlinPerm)
        texPerlinPerm = makePerlinTexture(buildPerlinPermData, "TexPerlinPerm");
    return texPerlinPerm;
}

RefPtr<Texture> getPerlinGradTexture() {
    if (!texPerlinGrad)
        texPerlinGrad = makePerlinTexture(buildPerlinGradData, "TexPerlinGrad");
    return texPerlinGrad;
}

void copyTextureRegion(const RefPtr<Texture>& destination, const RefPtr<Texture>& source, uint32_t size,
                       const boost::shared_ptr<RenderDevice>& device) {
    if (!destination || !source)
        return;
    device->checkThread();
    const D3D11_BOX box{0, 0, 0, size, size, 1};
    ResourceLock lock(device.get());
    device->getContext()->CopySubresourceRegion(destination->getResource(), 0, 0, 0, 0, source->getResource(), 0,
                                                &box);
}

D3D11_TEXTURE2D_DESC HeightMap::getTextureDesc() const {
    return D3D11_TEXTURE2D_DESC{size,
                                size,
                                1,
                                1,
                                DXGI_FORMAT_UNKNOWN,
                                {1, 0},
                                D3D11_USAGE_DEFAULT,
                                D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_UNORDERED_ACCESS,
                                0,
                                0};
}

RefPtr<Texture> HeightMap::createHeightmapTexture() {
    return makeComputeTexture(heightTexture, getTextureDesc(), DXGI_FORMAT_R32_FLOAT, "Heightmap",
                              "Heightmap UAV FAILED!", "Heightmap view FAILED!");
}

RefPtr<Texture> HeightMap::createFlowMapTexture() {
    return makeComputeTexture(flowMapTexture, getTextureDesc(), DXGI_FORMAT_R8G8B8A8_SNORM, "Water FlowMap",
                              "FlowMap UAV FAILED!", "FlowMap view FAILED!");
}

RefPtr<Texture> HeightMap::createDistanceFieldTexture() {
    return makeComputeTexture(distanceTexture, getTextureDesc(), DXGI_FORMAT_R32_FLOAT, "Distance Field",
                              "DistField UAV FAILED!", "DistField view FAILED!");
}

RefPtr<Texture> HeightMap::createStagingTexture() {
    if (stagingTexture)
        return stagingTexture;
    D3D11_TEXTURE2D_DESC desc = getTextureDesc();
    desc.Format = DXGI_FORMAT_R32_FLOAT;
    desc.Usage = D3D11_USAGE_STAGING;
    desc.BindFlags = 0;
    desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ | D3D11_CPU_ACCESS_WRITE;
    stagingTexture = Graphics::getInstance()->CreateTexture(desc, nullptr);
    if (stagingTexture)
        stagingTexture->setDebugName("texTemp");
    return stagingTexture;
}

std::string HeightMap::distanceFieldSource(uint16_t size) {
    return "#define LAND_SIZE " + std::to_string(size) + "\n" + "#define THREADS_0 " + "16" + "\n" +
           FS::readFile(L"shaders/cs_dist.hlsl").toString();
}

bool HeightMap::createShaders() {
    if (distanceShader || distanceStartShader || flowShader)
        return distanceShader && distanceStartShader && flowShader;
    const std::string width = std::to_string(size);
    const std::string source = distanceFieldSource(size);
    Graphics* graphics = Graphics::getInstance();
    distanceShader = graphics->CreateComputeShader(source, "CS DistField" + width, "cs_main", "cs_5_0");
    if (!distanceShader)
        QLOG_STOP << "Creation CS DistField FAILED!";
    distanceStartShader = graphics->CreateComputeShader(source, "CS DistField Start" + width, "cs_start", "cs_5_0");
    if (!distanceStartShader)
        QLOG_STOP << "Creation CS DistFieldStart FAILED!";
    flowShader = graphics->CreateComputeShader(source, "CS Flow" + width, "cs_flow", "cs_5_0");
    if (!flowShader)
        QLOG_STOP << "Creation CS Flow FAILED!";
    return true;
}

int32_t HeightMap::distancePassesPerFrame(uint32_t width) {
    const uint64_t texels = std::max<uint64_t>(uint64_t(width) * width, 1);
    return int32_t(std::clamp<uint64_t>(uint64_t(16) * 512 * 512 / texels, 1, 16));
}

void HeightMap::computeDistanceField(const float* heights, uint32_t size, std::vector<float>& field) {
    // The passes' seed and steps ("shaders/cs_dist.hlsl"), in the same float arithmetic.
    constexpr float farAway = 1.0e6f, straight = 1.0f, diagonal = 1.41421356f;
    const size_t n = size;
    field.assign(n * n, farAway);
    for (size_t i = 0; i < n * n; ++i)
        if (heights[i] > 0.0f)
            field[i] = 0.0f;
    if (n == 0)
        return;
    float* d = field.data();
    // A texel takes the best of its neighbours plus the step, as a pass does: those before it
    // in its row and those of the row swept before. A sweep down the rows then one up reach
    // every texel from its nearest land; they repeat until nothing changes, so the result is
    // the passes' fixed point whatever the rounding along the way. A row is swept again only
    // while it or the row it reads changed since it was last swept that way.
    std::vector<char> changedDown(n, 1), changedUp(n, 1); // the rows each sweep changed last
    auto sweep = [&](bool down, bool first) {
        std::vector<char>& mine = down ? changedDown : changedUp;
        const std::vector<char>& other = down ? changedUp : changedDown;
        bool changed = false;
        const ptrdiff_t before = down ? -1 : 1, swept = down ? -ptrdiff_t(n) : ptrdiff_t(n);
        for (size_t r = 0; r < n; ++r) {
            const size_t y = down ? r : n - 1 - r;
            const bool hasSwept = down ? y > 0 : y + 1 < n;
            const size_t sweptY = down ? y - 1 : y + 1;
            if (!first && !other[y] && !(hasSwept && (other[sweptY] || mine[sweptY]))) {
                mine[y] = 0;
                continue;
            }
            bool rowChanged = false;
            for (size_t c = 0; c < n; ++c) {
                const size_t x = down ? c : n - 1 - c;
                float* here = d + y * n + x;
                if (*here == 0.0f)
                    continue;
                float best = *here;
                if (down ? x > 0 : x + 1 < n)
                    best = std::min(best, here[before] + straight);
                if (hasSwept) {
                    const float* row = here + swept;
                    best = std::min(best, row[0] + straight);
                    if (x > 0)
                        best = std::min(best, row[-1] + diagonal);
                    if (x + 1 < n)
                        best = std::min(best, row[1] + diagonal);
                }
                if (best < *here) {
                    *here = best;
                    rowChanged = true;
                }
            }
            mine[y] = rowChanged;
            changed = changed || rowChanged;
        }
        return changed;
    };
    for (bool changed = true, first = true; changed; first = false) {
        const bool downChanged = sweep(true, first);
        changed = sweep(false, first) || downChanged;
    }
}

void HeightMap::computeFlowMap(const std::vector<float>& field, uint32_t size, std::vector<uint32_t>& flow) {
    // The flow pass ("cs_flow") texel by texel, stored as its four 8-bit signed normalised
    // channels, x in the lowest byte.
    const int32_t n = int32_t(size);
    flow.assign(field.size(), 0);
    if (field.size() != size_t(size) * size)
        return;
    auto at = [&](int32_t x, int32_t y) {
        return field[size_t(std::clamp(y, 0, n - 1)) * size + size_t(std::clamp(x, 0, n - 1))];
    };
    auto snorm = [](float value) {
        return uint32_t(uint8_t(int8_t(std::lrint(std::clamp(value, -1.0f, 1.0f) * 127.0f))));
    };
    for (int32_t y = 0; y < n; ++y)
        for (int32_t x = 0; x < n; ++x) {
            const float d = at(x, y);
            const float slopeX = at(x + 1, y) - at(x - 1, y), slopeY = at(x, y + 1) - at(x, y - 1);
            const float steepness = slopeX * slopeX + slopeY * slopeY;
            const float scale = steepness > 0.0f && steepness < 1.0e4f ? 1.0f / std::sqrt(steepness) : 0.0f;
            const float coast = std::clamp(d * (1.0f / 64.0f), 0.0f, 1.0f) * 2.0f - 1.0f;
            flow[size_t(y) * size + size_t(x)] = snorm(slopeX * scale) | snorm(slopeY * scale) << 8 |
                                                 snorm(coast) << 16 | snorm(d > 0.0f ? 1.0f : -1.0f) << 24;
        }
}

void HeightMap::prepareDistanceField() {
    if (heights.size() != size_t(size) * size)
        return;
    computeDistanceField(heights.data(), size, preparedDistance);
    computeFlowMap(preparedDistance, size, preparedFlow);
}

bool HeightMap::uploadPreparedDistanceField(const RefPtr<Texture>& distance, uint32_t width,
                                            const boost::shared_ptr<RenderDevice>& device) {
    std::vector<float> field;
    std::vector<uint32_t> flow;
    field.swap(preparedDistance);
    flow.swap(preparedFlow);
    if (field.empty() || width != size || field.size() != heights.size() || flow.size() != field.size())
        return false;
    // The field follows from where the land is alone: it fits while no texel crossed the
    // water line since it was worked out.
    for (size_t i = 0; i < field.size(); ++i)
        if ((heights[i] > 0.0f) != (field[i] == 0.0f))
            return false;
    const D3D11_BOX box{0, 0, 0, width, width, 1};
    device->updateTexture(distance, &box, field.data(), width * 4, width * width * 4);
    device->updateTexture(createFlowMapTexture(), &box, flow.data(), width * 4, width * width * 4);
    return true;
}

bool HeightMap::transferStaging(uint32_t width, bool upload, const boost::shared_ptr<RenderDevice>& device) {
    const RefPtr<Texture> staging = createStagingTexture();
    if (!staging) {
        QLOG(2) << "Heightmap copy FAILED!";
        return false;
    }
    D3D11_MAPPED_SUBRESOURCE mapped{};
    const HRESULT result = device->Map(staging, 0, upload ? D3D11_MAP_WRITE : D3D11_MAP_READ, 0, &mapped);
    if (FAILED(result)) {
        QLOG(2) << "Heightmap copy FAILED!";
        logHRESULT(QNL_SOURCE_FILE, __LINE__, result);
        return false;
    }
    // Never past the array nor the staging texture, whatever width is asked for.
    const uint32_t rows = std::min<uint32_t>(width, size);
    const size_t rowBytes = size_t(rows) * sizeof(float);
    for (uint32_t y = 0; y < rows; ++y) {
        uint8_t* mappedRow = static_cast<uint8_t*>(mapped.pData) + size_t(y) * mapped.RowPitch;
        float* heightRow = heights.data() + size_t(y) * size;
        if (upload)
            std::memcpy(mappedRow, heightRow, rowBytes);
        else
            std::memcpy(heightRow, mappedRow, rowBytes);
    }
    device->unmapTexture(staging, 0);
    ++heightVersion;
    return true;
}

void HeightMap::uploadChangedHeights(const boost::shared_ptr<RenderDevice>& device) {
    guardedStep(QNL_HERE, [&] {
        if (!heightsChanged)
            return;
        heightsChanged = false;
        ++heightVersion;
        const D3D11_BOX box{0, 0, 0, size, size, 1};
        device->updateTexture(heightTexture, &box, heights.data(), uint32_t(size) * 4, uint32_t(size) * size * 4);
    });
}

void HeightMap::updateGPUForFrame(const boost::shared_ptr<RenderDevice>& device) {
    updateGPU(device);
    framePassesRan = true;
}

void HeightMap::updateGPUAgain(const boost::shared_ptr<RenderDevice>& device) {
    if (!framePassesRan) {
        updateGPU(device);
        return;
    }
    framePassesRan = false;
    if (createShaders())
        uploadChangedHeights(device);
}

void HeightMap::updateGPU(const boost::shared_ptr<RenderDevice>& device) {
    if (!createShaders())
        return;
    uploadChangedHeights(device);
    if (restartDistanceField) {
        restartDistanceField = false;
        distancePasses = 0;
    }
    const RefPtr<Texture> distance = createDistanceFieldTexture();
    D3D11_TEXTURE2D_DESC desc{};
    distance->getDesc(&desc);
    const uint32_t groupsX = (desc.Width + 15) / 16;
    const uint32_t groupsY = (desc.Height + 15) / 16;
    // A field and flow map worked out ahead stand for the seeding, all the passes and the
    // flow pass.
    bool prepared = false;
    if (distancePasses == 0 && !preparedDistance.empty())
        guardedStep(QNL_HERE, [&] {
            prepared = uploadPreparedDistanceField(distance, desc.Width, device);
            if (prepared)
                distancePasses = int32_t(desc.Width);
        });
    if (prepared)
        return;
    if (distancePasses == 0)
        guardedStep(QNL_HERE, [&] {
            const uint32_t heightSlot = computeSlot(distanceStartShader, "heightMap");
            const uint32_t distanceSlot = computeSlot(distanceStartShader, "distance");
            device->BindCSTexture(heightSlot, heightTexture);
            device->BindCSUAV(distanceSlot, distance);
            device->dispatch(distanceStartShader, groupsX, groupsY);
            device->UnbindCSUAV(distanceSlot);
            device->unbindCSTexture(heightSlot);
        });
    const int32_t count =
        std::min(std::max(int32_t(desc.Width) - distancePasses, 0), distancePassesPerFrame(desc.Width));
    if (count == 0)
        return;
    guardedStep(QNL_HERE, [&] {
        const uint32_t distanceSlot = computeSlot(distanceShader, "distance");
        device->BindCSUAV(distanceSlot, distance);
        for (int32_t pass = 0; pass < count; ++pass)
            device->dispatch(distanceShader, groupsX, groupsY);
        distancePasses += count;
        device->UnbindCSUAV(distanceSlot);
        const uint32_t mapSlot = computeSlot(flowShader, "distanceMap");
        const uint32_t flowSlot = computeSlot(flowShader, "flowMap");
        device->BindCSTexture(mapSlot, distance);
        device->BindCSUAV(flowSlot, flowMapTexture);
        device->dispatch(flowShader, groupsX, groupsY);
        device->UnbindCSUAV(flowSlot);
        device->unbindCSTexture(mapSlot);
    });
}

} // namespace QNL
