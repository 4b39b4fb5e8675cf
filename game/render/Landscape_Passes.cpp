// The landscape's passes: the grass around the camera, and the per-cell queries that the
// passes and the undergrowth read.
#include "game/render/Landscape.h"

#include "engine/core/Guarded.h"
#include "engine/core/Log.h"
#include "engine/material/VertexShader.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderDevice.h"
#include "engine/scene/Camera.h"
#include "game/render/GrassBlocks.h"
#include "game/render/RadiusRing.h"
#include "game/render/RenderStates.h"
#include "engine/material/GeometryShader.h"
#include "engine/material/PixelShader.h"
#include "engine/render/BlendState.h"
#include "engine/render/DataBuffer.h"
#include "game/terrain/HeightMap.h"
#include "game/ui/WindowOptions.h"
#include "game/world/GameTime.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>

namespace QNL {

// Game milliseconds added up since the grass height window was last filled (all landscapes).
uint64_t grassRefreshTime = 0;

std::vector<uint32_t> radiusRing;
uint32_t radiusRingCount = 0;

constexpr int32_t grassWindow = 256;
constexpr uint32_t radiusConstantSlot = 3;
constexpr float notComputed = std::numeric_limits<float>::max();

void Landscape::renderGrass(const boost::shared_ptr<RenderDevice>& device, const Camera* camera,
                            const std::vector<uint8_t>* grassMap) {
    if (grassQuality == 0)
        return;
    if (!camera) {
        QLOG_STOP << "No camera";
        stopProgram();
    }
    if (!grassMap) {
        QLOG_STOP << "No grass array";
        stopProgram();
    }
    const D3DXVECTOR3 eye = camera->getPosition();
    const int32_t n = getLandSize();
    const int32_t originX = grassWindowOrigin(eye.x), originZ = grassWindowOrigin(eye.z);

    guardedStep(QNL_HERE, [&] {
        if (!grassHeightTexture) {
            D3D11_TEXTURE2D_DESC desc{grassWindow, grassWindow, 1, 1, DXGI_FORMAT_R8_UNORM, {1, 0},
                                      D3D11_USAGE_DYNAMIC, D3D11_BIND_SHADER_RESOURCE, D3D11_CPU_ACCESS_WRITE, 0};
            grassHeightTexture = Graphics::getInstance()->CreateTexture(desc, nullptr);
            if (grassHeightTexture)
                grassHeightTexture->setDebugName("GrassHeightMap");
        }
        grassRefreshTime += GameTime::getInstance()->getFrameStep();
        if (originX == grassMapOriginX && originZ == grassMapOriginZ && grassRefreshTime <= 1024)
            return;
        grassRefreshTime = 0;
        grassMapOriginX = originX;
        grassMapOriginZ = originZ;
        D3D11_MAPPED_SUBRESOURCE mapped{};
        if (!grassHeightTexture || FAILED(device->Map(grassHeightTexture, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped)))
            return;
        auto* rows = static_cast<uint8_t*>(mapped.pData);
        for (int32_t r = 0; r < grassWindow; ++r) {
            uint8_t* row = rows + size_t(r) * mapped.RowPitch;
            const int32_t z = originZ + r;
            for (int32_t c = 0; c < grassWindow; ++c) {
                const int32_t x = originX + c;
                const bool inside = x >= 0 && z >= 0 && x < n && z < n &&
                                    size_t(x) + size_t(z) * size_t(n) < grassMap->size();
                row[c] = inside ? (*grassMap)[size_t(x) + size_t(z) * size_t(n)] : 0;
            }
        }
        device->unmapTexture(grassHeightTexture, 0);
    });

    guardedStep(QNL_HERE, [&] {
        if (grassRenders.empty()) {
            QLOG_STOP << "no grass renderers!";
            stopProgram();
        }
        RefPtr<VertexShader> vs = BladeGrassRender::vertexShader;
        if (!vs) {
            QLOG_STOP << "Empty VS";
            stopProgram();
        }
        const std::pair<const char*, RefPtr<Texture>> textures[] = {
            {"texHeight", getHeightMap().getHeightTexture()}, {"texGrassHeight", grassHeightTexture},
            {"texPigment", pigmentTexture},                    {"texRGBNoise", noiseTexture},
            {"windNormal", windTexture}};
        device->setRasterState(cullNoneState);
        for (const auto& [name, texture] : textures)
            device->BindVSTexture(vs->getResourceSlot(name).BindPoint, texture);
    });

    guardedStep(QNL_HERE, [&] {
        uint32_t coarsest = 0, finest = 0;
        grassBlockSizes(grassQuality, device->getRenderPass(), coarsest, finest);
        auto hasRenderer = [&](uint32_t size) { return grassRenders.count(size) != 0; };
        auto heightRange = [&](int32_t x0, int32_t z0) {
            const uint32_t blocks = uint32_t(blockCount);
            const uint32_t at = uint32_t(z0 / 16) * blocks + uint32_t(x0 / 16);
            if (at >= blocks * blocks) {
                QLOG_STOP << "Out of bounds. Indexind FAILED!";
                stopProgram();
            }
            if (blockHeightRanges[at].minHeight == notComputed)
                updateBlockHeightRange(x0 / 16, z0 / 16);
            return GrassHeightRange{blockHeightRanges[at].minHeight, blockHeightRanges[at].maxHeight};
        };
        device->setPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_POINTLIST);
        for (const GrassBlock& block : chooseGrassBlocks(eye, camera->frustum, n, coarsest, finest, hasRenderer, heightRange))
            grassRenders.at(block.size)->render(*device, eye, originX, originZ, float(block.x0), float(block.z0),
                                                float(block.size), float(n));
        device->setPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    });
}

void Landscape::renderRadius(const D3DXVECTOR2& centre, float radius, const D3DXVECTOR4& colour) {
    const boost::shared_ptr<RenderDevice>& device = Graphics::getInstance()->getRenderDevice(0);
    // A value that is not a number never compares equal, so it always rebuilds.
    if (!(centre.x == lastRadiusCenterX) || !(centre.y == lastRadiusCenterZ) || !(radius == lastRadius)) {
        lastRadiusCenterX = centre.x;
        lastRadiusCenterZ = centre.y;
        lastRadius = radius;
        if (!buildRadiusRing(centre.x, centre.y, radius, getLandSize(), radiusRing)) {
            QLOG(2) << "Too many radius indices (radius too big), ring cut to " << radiusRing.size();
        }
        radiusRingCount = static_cast<uint32_t>(radiusRing.size());
        if (radiusRingCount > 0) {
            if (radiusIndices)
                device->updateBuffer(radiusIndices, radiusRing.data(), radiusRingCount);
            const float record[8] = {centre.x, centre.y, radius, 0.0f, colour.x * colour.x, colour.y * colour.y,
                                     colour.z * colour.z, colour.w};
            if (radiusConstants)
                device->updateBuffer(radiusConstants, record, 8);
        }
    }
    if (radiusRingCount == 0 || !radiusIndices || !radiusConstants)
        return;
    const RefPtr<Texture>& heights = getHeightMap().getHeightTexture();
    device->setRasterState(cullNoneState);
    device->setBlendState(alphaBlendState);
    device->setVertexShader(landVS);
    device->setGeometryShader(landGS);
    if (landGS) {
        device->BindGSTexture(landGS->getResourceSlot("texSlpatting").BindPoint, layerTexture);
        device->BindGSTexture(landGS->getResourceSlot("texHeight").BindPoint, heights);
    }
    device->setPixelShader(radiusPS);
    device->PSBindConstants(radiusConstantSlot, radiusConstants);
    device->bindIndexBuffer(radiusIndices);
    device->bindVertexBuffer(0, RefPtr<DataBuffer>());
    device->setPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_POINTLIST);
    device->drawIndexed(radiusRingCount);
    device->setBlendState(BlendOpaque);
    if (landGS) {
        device->BindGSTexture(landGS->getResourceSlot("texSlpatting").BindPoint, RefPtr<Texture>());
        device->BindGSTexture(landGS->getResourceSlot("texHeight").BindPoint, RefPtr<Texture>());
    }
    device->setGeometryShader(RefPtr<GeometryShader>());
}

} // namespace QNL
