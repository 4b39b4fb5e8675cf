// A new landscape from the map code and the mountains setting: one compute dispatch writes
// the height texture, which is then read back into the heights (two steps, which the level
// creation runs in two frames).
#include "game/terrain/HeightMap.h"

#include <engine/core/FS.h>
#include <engine/core/Log.h>
#include <engine/material/ComputeShader.h>
#include <engine/material/ShadersAhead.h>
#include <engine/render/DataBuffer.h>
#include <engine/render/Graphics.h>
#include <engine/render/RenderDevice.h>
#include <engine/render/ResourceLock.h>

#include <string>

namespace QNL {

namespace {

// One 16-byte register of a constant buffer.
struct ConstantRegister {
    float values[4];
};

// Releases a texture that was made for another size.
void dropIfOtherSize(RefPtr<Texture>& texture, uint32_t size) {
    if (!texture)
        return;
    D3D11_TEXTURE2D_DESC desc{};
    texture->getDesc(&desc);
    if (desc.Width != size)
        texture.reset();
}

// Clears one compute shader-resource slot directly on the immediate context.
void clearComputeResource(const boost::shared_ptr<RenderDevice>& device, uint32_t slot) {
    device->checkThread();
    if (slot >= D3D11_COMMONSHADER_INPUT_RESOURCE_SLOT_COUNT)
        return;
    ID3D11ShaderResourceView* none = nullptr;
    ResourceLock lock(device.get());
    device->getContext()->CSSetShaderResources(slot, 1, &none);
}

} // namespace

void HeightMap::fillGenerationConstants(float (&constants)[8]) const {
    constants[0] = static_cast<float>(generationCode & 0xFFFFu) * 1.52587890625e-05f;
    constants[1] = mountainsType == 1 ? 8.0f : mountainsType == 2 ? 16.0f : 4.0f;
    constants[2] = 1.4f + static_cast<float>((generationCode >> 16) & 0xFFu) * 0.001953125f;
    constants[3] = 0.2f + static_cast<float>((generationCode >> 24) & 0xFFu) * 0.000390625f * 2.0f;
    constants[4] = constants[5] = constants[6] = constants[7] = 0.0f;
}

bool HeightMap::canCompileAhead(const wchar_t* shaderFile) {
    return Graphics::hasInstance() && Graphics::getInstance()->hasDevice() && FS::fileExists(shaderFile);
}

std::string HeightMap::heightSource(uint16_t size) {
    return "#define LAND_WIDTH " + std::to_string(size) + "\n" + "#define THREADS_X " + "16" + "\n" +
           "#define THREADS_Y " + "16" + "\n" + FS::readFile(L"shaders/cs_height.hlsl").toString();
}

void HeightMap::startShadersAhead(ShadersAhead& ahead, uint16_t size) {
    const std::string width = std::to_string(size);
    ahead.start(heightSource(size), "CS HeightMap" + width, "cs_main", "cs_5_0");
    const std::string field = distanceFieldSource(size);
    ahead.start(field, "CS DistField" + width, "cs_main", "cs_5_0");
    ahead.start(field, "CS DistField Start" + width, "cs_start", "cs_5_0");
    ahead.start(field, "CS Flow" + width, "cs_flow", "cs_5_0");
}

void HeightMap::createHeightShader() {
    if (size % 16 != 0)
        QLOG_STOP << "incorrect map size";
    const std::string width = std::to_string(size);
    const std::string name = "CS HeightMap" + width;
    if (!heightShader || heightShader->name != name) {
        heightShader = Graphics::getInstance()->CreateComputeShader(heightSource(size), name, "cs_main", "cs_5_0");
        if (!heightShader)
            QLOG_STOP << "Creation CS HeightMap FAILED!";
    }
}

void HeightMap::generate(const boost::shared_ptr<RenderDevice>& device) {
    dispatchGeneration(device);
    readBackGeneration(device);
}

void HeightMap::dispatchGeneration(const boost::shared_ptr<RenderDevice>& device) {
    createHeightShader();
    QLOG(0) << "generate(sz:" << uint32_t(size) << ", m:" << mountainsType << ", code:" << generationCode << ")";
    if (!generationConstants) {
        generationConstants = Graphics::getInstance()->CreateConstantBuffer(32);
        if (!generationConstants)
            QLOG_STOP << "Create CB map generation FAILED";
    }
    createHeightmapTexture();
    dropIfOtherSize(heightTexture, size);
    createStagingTexture();
    dropIfOtherSize(stagingTexture, size);

    float values[8];
    fillGenerationConstants(values);
    ConstantRegister registers[2];
    for (int i = 0; i < 8; ++i)
        registers[i / 4].values[i % 4] = values[i];
    if (FAILED(device->updateBuffer(generationConstants, registers, 2)))
        QLOG_STOP << "Update map constants FAILED!";

    const RefPtr<Texture> perm = getPerlinPermTexture();
    const RefPtr<Texture> grad = getPerlinGradTexture();
    // The noise cannot be computed without its tables.
    if (!perm || !grad)
        QLOG_STOP << "Perlin textures FAILED!";

    const uint32_t outputSlot = heightShader->getResourceSlot("HeightMap").BindPoint;
    const uint32_t permSlot = heightShader->getResourceSlot("samplerPerlinPerm2D").BindPoint;
    const uint32_t gradSlot = heightShader->getResourceSlot("samplerPerlinGrad2D").BindPoint;
    const uint32_t constantsSlot = heightShader->getResourceSlot("cbHeightGen").BindPoint;

    device->BindCSUAV(outputSlot, createHeightmapTexture());
    device->BindCSTexture(permSlot, perm);
    device->BindCSTexture(gradSlot, grad);
    device->CSBindConstants(constantsSlot, generationConstants);
    device->dispatch(heightShader, size / 16, size / 16);
    device->CSBindConstants(constantsSlot, RefPtr<DataBuffer>());
    clearComputeResource(device, gradSlot);
    clearComputeResource(device, permSlot);
    device->UnbindCSUAV(outputSlot);
}

void HeightMap::readBackGeneration(const boost::shared_ptr<RenderDevice>& device) {
    QLOG(0) << "copying";
    copyTextureRegion(createStagingTexture(), heightTexture, size, device);
    transferStaging(size, false, device);
    QLOG(0) << "generation finished";
}

} // namespace QNL
