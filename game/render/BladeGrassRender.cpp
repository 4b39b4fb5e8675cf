#include "game/render/BladeGrassRender.h"

#include "engine/core/FS.h"
#include "engine/core/Log.h"
#include "engine/material/GeometryShader.h"
#include "engine/material/PixelShader.h"
#include "engine/material/ShadersAhead.h"
#include "engine/material/VertexShader.h"
#include "engine/render/DataBuffer.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderDevice.h"
#include "game/render/RenderUtils.h"

#include <string>

namespace QNL {

RefPtr<DataBuffer> BladeGrassRender::constants;
RefPtr<VertexShader> BladeGrassRender::vertexShader;
RefPtr<GeometryShader> BladeGrassRender::geometryShader;
RefPtr<PixelShader> BladeGrassRender::pixelShader;
RefPtr<PixelShader> BladeGrassRender::alphaPixelShader;
int32_t BladeGrassRender::userCount = 0;
std::mutex BladeGrassRender::resourceMutex;

namespace {

constexpr uint32_t bladePoints = 4096;
constexpr const wchar_t* bladeShaderFile = L"shaders/bladeGrass.hlsl";
constexpr uint32_t bladeConstantSlot = 3;

template <class Shader> bool bladeShaderMissing(const RefPtr<Shader>& shader) {
    return !shader || FAILED(shader->result);
}

} // namespace

BladeGrassRender::BladeGrassRender(const RefPtr<Texture>& blades, float first, float second, float third, bool alpha)
    : texture(blades), bladeParams{first, second, third}, useAlpha(alpha) {
    std::lock_guard<std::mutex> lock(resourceMutex);
    if (userCount == 0)
        createResources();
    ++userCount;
}

BladeGrassRender::~BladeGrassRender() {
    {
        std::lock_guard<std::mutex> lock(resourceMutex);
        if (--userCount == 0)
            releaseResources();
    }
    texture.reset();
}

void BladeGrassRender::startShadersAhead(ShadersAhead& ahead) {
    const std::string source = FS::readFile(bladeShaderFile).toString();
    ahead.start(source, "GrassBlades VS", "vs_main", "vs_5_0");
    ahead.start("#define GS\n" + source, "GrassBlades GS", "gs_main", "gs_5_0");
    ahead.start(source, "GrassBlades PS", "ps_main", "ps_5_0");
    ahead.start("#define ALPHA\n" + source, "GrassBladesAlpha PS", "ps_main", "ps_5_0");
}

void BladeGrassRender::createResources() {
    Graphics* graphics = Graphics::getInstance();
    constants = graphics->CreateConstantBuffer(sizeof(BladeGrassConstants));
    if (constants)
        constants->setDebugName("BladeGrass constants");
    const std::string source = FS::readFile(bladeShaderFile).toString();
    vertexShader = graphics->CreateVertexShader(source, "GrassBlades VS", "vs_main", "vs_5_0");
    geometryShader = graphics->CreateGeometryShader("#define GS\n" + source, "GrassBlades GS", "gs_main", "gs_5_0");
    pixelShader = graphics->CreatePixelShader(source, "GrassBlades PS", "ps_main", "ps_5_0");
    alphaPixelShader = graphics->CreatePixelShader("#define ALPHA\n" + source, "GrassBladesAlpha PS", "ps_main", "ps_5_0");
    if (bladeShaderMissing(vertexShader)) {
        QLOG_STOP << "blade grass VS FAILED!";
    } else if (bladeShaderMissing(geometryShader)) {
        QLOG_STOP << "blade grass GS FAILED!";
    } else if (bladeShaderMissing(pixelShader)) {
        QLOG_STOP << "blade grass PS FAILED!";
    } else if (bladeShaderMissing(alphaPixelShader)) {
        QLOG_STOP << "blade grass PS ALPHA FAILED!";
    }
}

void BladeGrassRender::releaseResources() {
    constants.reset();
    vertexShader.reset();
    pixelShader.reset();
    geometryShader.reset();
    alphaPixelShader.reset();
    Graphics::getInstance()->FreeUnusedResources();
}

BladeGrassConstants BladeGrassRender::constantsFor(const D3DXVECTOR3& cameraPos, float viewPixelScale,
                                                   int32_t originX, int32_t originZ, float blockX, float blockZ,
                                                   float blockSize, float landSize) const {
    BladeGrassConstants c{};
    c.blockPos[0] = blockX;
    c.blockPos[1] = blockZ;
    c.blockSize[0] = c.blockSize[1] = blockSize;
    c.cameraPos[0] = cameraPos.x;
    c.cameraPos[1] = cameraPos.y;
    c.cameraPos[2] = cameraPos.z;
    c.cameraPos[3] = viewPixelScale;
    c.grassMapOrigin[0] = static_cast<float>(originX);
    c.grassMapOrigin[1] = static_cast<float>(originZ);
    c.landSize[0] = c.landSize[1] = landSize;
    for (int i = 0; i < 3; ++i)
        c.bladeParams[i] = bladeParams[i];
    return c;
}

void BladeGrassRender::render(RenderDevice& device, const D3DXVECTOR3& cameraPos, float viewPixelScale,
                              int32_t originX, int32_t originZ, float blockX, float blockZ, float blockSize,
                              float landSize) {
    device.setVertexShader(vertexShader);
    device.setGeometryShader(geometryShader);
    const RefPtr<PixelShader>& chosen = useAlpha ? alphaPixelShader : pixelShader;
    if (device.getRenderPass() == 0) {
        device.setPixelShader(RefPtr<PixelShader>());
    } else {
        device.setPixelShader(chosen);
        if (chosen) {
            const UINT slot = chosen->getResourceSlot("texDiffuse").BindPoint;
            if (slot != UINT(-1))
                device.bindPSTexture(slot, texture);
        }
    }
    const BladeGrassConstants record =
        constantsFor(cameraPos, viewPixelScale, originX, originZ, blockX, blockZ, blockSize, landSize);
    updateConstantBuffer(device, constants, record);
    device.VSBindConstants(bladeConstantSlot, constants);
    // The geometry shader turns each blade toward the eye in the record.
    device.GSBindConstants(bladeConstantSlot, constants);
    device.bindVertexBuffer(0, RefPtr<DataBuffer>());
    device.bindVertexBuffer(1, RefPtr<DataBuffer>());
    device.bindIndexBuffer(RefPtr<DataBuffer>());
    device.draw(bladePoints);
}

} // namespace QNL
