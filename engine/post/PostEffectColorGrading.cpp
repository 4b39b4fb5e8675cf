#include "engine/post/PostEffectColorGrading.h"

#include "engine/core/FS.h"
#include "engine/core/Log.h"
#include "engine/material/PixelShader.h"
#include "engine/material/VertexShader.h"
#include "engine/post/CubeTableReader.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/Texture.h"

#include <atomic>
#include <cstring>

namespace QNL {

namespace {

std::atomic<int> liveColorGradings{0};
constexpr const char* shaderFile = "shaders/colorgrading.hlsl";

PostEffectColorGrading::Table& staging() {
    static PostEffectColorGrading::Table table = PostEffectColorGrading::identityTable();
    return table;
}

// Whether the staging table is the identity's (the start, or a file of identity rows).
bool& stagingIsIdentity() {
    static bool identity = true;
    return identity;
}

} // namespace

PostEffectColorGrading::PostEffectColorGrading() : table_(identityTable()) {
    ++liveColorGradings;
}

PostEffectColorGrading::~PostEffectColorGrading() {
    vertexShader_.reset();
    pixelShader_.reset();
    lutTexture_.reset();
    --liveColorGradings;
}

PostEffectColorGrading::Table PostEffectColorGrading::identityTable() {
    Table table{};
    for (int b = 0; b < lutSide; ++b)
        for (int g = 0; g < lutSide; ++g)
            for (int r = 0; r < lutSide; ++r) {
                uint8_t* texel = &table[size_t(r + lutSide * g + lutSide * lutSide * b) * 4];
                texel[0] = static_cast<uint8_t>(17 * r);
                texel[1] = static_cast<uint8_t>(17 * g);
                texel[2] = static_cast<uint8_t>(17 * b);
                texel[3] = 255;
            }
    return table;
}

const PostEffectColorGrading::Table& PostEffectColorGrading::stagingTable() {
    return staging();
}

bool PostEffectColorGrading::loadLUT(const std::wstring& path) {
    bool identity = false;
    if (!readCubeTable(path, staging(), &identity))
        return false;
    stagingIsIdentity() = identity;
    return true;
}

void PostEffectColorGrading::commitLUT() {
    tableIsIdentity_ = stagingIsIdentity();
    if (std::memcmp(staging().data(), table_.data(), lutBytes) == 0)
        return;
    table_ = staging();
    lutDirty_ = true;
}

void PostEffectColorGrading::updateLUTTexture(const boost::shared_ptr<RenderDevice>& device) {
    if (!lutTexture_) {
        D3D11_TEXTURE3D_DESC description{};
        description.Width = description.Height = description.Depth = lutSide;
        description.MipLevels = 1;
        description.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
        description.Usage = D3D11_USAGE_DYNAMIC;
        description.BindFlags = D3D11_BIND_SHADER_RESOURCE;
        description.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
        lutTexture_ = Graphics::getInstance()->CreateTexture(description);
        if (!lutTexture_)
            QLOG_STOP << "Create texture ColorGradingLUT FAILED!";
        lutTexture_->setDebugName("ColorGradingLUT");
        // A texture made again after a release starts empty: the table goes in again.
        lutDirty_ = true;
    }
    if (!lutDirty_)
        return;
    D3D11_MAPPED_SUBRESOURCE mapped{};
    if (SUCCEEDED(device->Map(lutTexture_, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped))) {
        for (int b = 0; b < lutSide; ++b)
            for (int g = 0; g < lutSide; ++g)
                std::memcpy(static_cast<uint8_t*>(mapped.pData) + size_t(b) * mapped.DepthPitch +
                                size_t(g) * mapped.RowPitch,
                            &table_[size_t(lutSide * g + lutSide * lutSide * b) * 4], lutSide * 4);
        device->unmapTexture(lutTexture_, 0);
    }
    lutDirty_ = false;
}

void PostEffectColorGrading::createShaders() {
    const std::string source = FS::readFile(std::wstring(shaderFile, shaderFile + std::strlen(shaderFile))).toString();
    Graphics* graphics = Graphics::getInstance();
    pixelShader_ = graphics->CreatePixelShader(source, "ColorGrading PS", "ps_main", "ps_5_0");
    if (!pixelShader_)
        QLOG_STOP << "Creation ColorGrading PS FAILED!";
    vertexShader_ = graphics->CreateVertexShader(source, "ColorGrading VS", "vs_main", "vs_5_0");
    if (!vertexShader_)
        QLOG_STOP << "Creation ColorGrading VS FAILED!";
}

void PostEffectColorGrading::prepareShaders() {
    if (!pixelShader_)
        createShaders();
}

void PostEffectColorGrading::apply(const boost::shared_ptr<RenderDevice>& device, const RefPtr<Texture>& source,
                                   RefPtr<Texture> destination) {
    if (!pixelShader_)
        createShaders();
    updateLUTTexture(device);
    device->setPixelShader(pixelShader_);
    device->setVertexShader(vertexShader_);
    device->setGeometryShader(RefPtr<GeometryShader>());
    device->setRenderTarget(destination);
    device->bindPSTexture(pixelShader_->getResourceSlot("texSrc").BindPoint, source);
    device->bindPSTexture(pixelShader_->getResourceSlot("texLUT").BindPoint, lutTexture_);
    device->setPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
    device->draw(4);
    device->setPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
}

void PostEffectColorGrading::releaseTextures() {
    lutTexture_.reset();
    Graphics::getInstance()->FreeUnusedResources();
    pixelShader_.reset();
    vertexShader_.reset();
}

int PostEffectColorGrading::liveCount() {
    return liveColorGradings.load();
}

} // namespace QNL
