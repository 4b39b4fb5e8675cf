#include "engine/gui/Direct3D11Renderer.h"

#include "engine/core/FS.h"
#include "engine/gui/Direct3D11GeometryBuffer.h"
#include "engine/gui/Direct3D11Texture.h"
#include "engine/gui/Direct3D11TextureTarget.h"
#include "engine/gui/Direct3D11ViewportTarget.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/ResourceLock.h"

#include <CEGUI/Exceptions.h>
#include <CEGUI/Logger.h>
#include <CEGUI/System.h>
#include <CEGUI/Version.h>

#include <plat/d3dcompiler.h>

#include <algorithm>
#include <string>

namespace QNL_CEGUI {

namespace {

const D3DXMATRIX identityMatrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);

void logToGui(const CEGUI::String& line) {
    if (CEGUI::Logger* logger = CEGUI::Logger::getSingletonPtr())
        logger->logEvent(line, CEGUI::Standard);
}

D3D11_RASTERIZER_DESC rasterDescription(bool scissor) {
    D3D11_RASTERIZER_DESC description{};
    description.FillMode = D3D11_FILL_SOLID;
    description.CullMode = D3D11_CULL_NONE;
    description.FrontCounterClockwise = FALSE;
    description.DepthBias = 0;
    description.DepthBiasClamp = 0.0f;
    description.SlopeScaledDepthBias = 0.0f;
    description.DepthClipEnable = TRUE;
    description.ScissorEnable = scissor ? TRUE : FALSE;
    description.MultisampleEnable = FALSE;
    description.AntialiasedLineEnable = FALSE;
    return description;
}

D3D11_DEPTH_STENCIL_DESC depthStencilDescription() {
    D3D11_DEPTH_STENCIL_DESC description{};
    description.DepthEnable = FALSE;
    description.DepthWriteMask = D3D11_DEPTH_WRITE_MASK_ZERO;
    description.DepthFunc = D3D11_COMPARISON_ALWAYS;
    description.StencilEnable = FALSE;
    description.StencilReadMask = 0;
    description.StencilWriteMask = 0;
    for (D3D11_DEPTH_STENCILOP_DESC* face : {&description.FrontFace, &description.BackFace}) {
        face->StencilFailOp = D3D11_STENCIL_OP_KEEP;
        face->StencilDepthFailOp = D3D11_STENCIL_OP_KEEP;
        face->StencilPassOp = D3D11_STENCIL_OP_KEEP;
        face->StencilFunc = D3D11_COMPARISON_ALWAYS;
    }
    return description;
}

D3D11_BLEND_DESC blendDescription(bool premultiplied) {
    D3D11_BLEND_DESC description{};
    description.AlphaToCoverageEnable = FALSE;
    description.IndependentBlendEnable = FALSE;
    for (D3D11_RENDER_TARGET_BLEND_DESC& target : description.RenderTarget) {
        target.BlendEnable = FALSE;
        target.SrcBlend = D3D11_BLEND_SRC_ALPHA;
        target.DestBlend = D3D11_BLEND_INV_SRC_ALPHA;
        target.BlendOp = D3D11_BLEND_OP_ADD;
        target.SrcBlendAlpha = D3D11_BLEND_SRC_ALPHA;
        target.DestBlendAlpha = D3D11_BLEND_INV_SRC_ALPHA;
        target.BlendOpAlpha = D3D11_BLEND_OP_ADD;
        target.RenderTargetWriteMask = D3D11_COLOR_WRITE_ENABLE_ALL;
    }
    D3D11_RENDER_TARGET_BLEND_DESC& first = description.RenderTarget[0];
    first.BlendEnable = TRUE;
    if (premultiplied) {
        first.SrcBlend = D3D11_BLEND_ONE;
        first.DestBlend = D3D11_BLEND_INV_SRC_ALPHA;
        first.SrcBlendAlpha = D3D11_BLEND_ONE;
        first.DestBlendAlpha = D3D11_BLEND_INV_SRC_ALPHA;
    } else {
        first.SrcBlend = D3D11_BLEND_SRC_ALPHA;
        first.DestBlend = D3D11_BLEND_INV_SRC_ALPHA;
        first.SrcBlendAlpha = D3D11_BLEND_INV_DEST_ALPHA;
        first.DestBlendAlpha = D3D11_BLEND_ONE;
    }
    return description;
}

// The bind point of a texture resource in the shader's bytecode, -1 when it has none.
int textureSlotOf(const QNL::RefPtr<QNL::PixelShader>& shader, const char* name) {
    if (!shader)
        return -1;
    const D3D11_SHADER_INPUT_BIND_DESC& binding = shader->getResourceSlot(name);
    return binding.BindPoint != 0xFFFFFFFFu && binding.Type == D3D_SIT_TEXTURE ? static_cast<int>(binding.BindPoint)
                                                                                  : -1;
}

} // namespace

Direct3D11Renderer& Direct3D11Renderer::create() {
    CEGUI::System::performVersionTest(CEGUI_VERSION_ABI, CEGUI_VERSION_ABI, CEGUI_FUNCTION_NAME);
    return *new Direct3D11Renderer();
}

void Direct3D11Renderer::destroy(Direct3D11Renderer& renderer) {
    delete &renderer;
}

Direct3D11Renderer::Direct3D11Renderer() : displaySize_(0.0f, 0.0f), displayDpi_(96.0f, 96.0f) {
    constants_.viewProjection = identityMatrix;
    constants_.world = identityMatrix;
    displaySize_ = getViewportSize();

    const std::string source = QNL::FS::readFile(L"shaders/cegui.hlsl").toString();
    QNL::Graphics* graphics = QNL::Graphics::getInstance();
    pixelShader_ = graphics->CreatePixelShader(source, "ps cegui", "ps_main", "ps_5_0");
    vertexShader_ = graphics->CreateVertexShader(source, "vs cegui", "vs_main", "vs_5_0");
    if (vertexShader_) {
        const D3D11_INPUT_ELEMENT_DESC layout[] = {
            {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
            {"COLOR", 0, DXGI_FORMAT_R8G8B8A8_UNORM, 0, 12, D3D11_INPUT_PER_VERTEX_DATA, 0},
            {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 16, D3D11_INPUT_PER_VERTEX_DATA, 0},
        };
        vertexShader_->overrideLayout(layout, 3);
    }
    textureSlot_ = textureSlotOf(pixelShader_, "texColor");
    constantBuffer_ = graphics->CreateConstantBuffer(sizeof(Constants));

    normalRaster_ = graphics->CreateRasterState(rasterDescription(false));
    clippedRaster_ = graphics->CreateRasterState(rasterDescription(true));
    depthStencil_ = graphics->CreateDepthStencilState(depthStencilDescription());
    normalBlend_ = graphics->CreateBlendState(blendDescription(false));
    premultipliedBlend_ = graphics->CreateBlendState(blendDescription(true));

    defaultTarget_ = new Direct3D11ViewportTarget(*this);
}

Direct3D11Renderer::~Direct3D11Renderer() {
    destroyAllTextureTargets();
    destroyAllTextures();
    destroyAllGeometryBuffers();
    delete defaultTarget_;
    constantBuffer_ = nullptr;
    vertexShader_ = nullptr;
    pixelShader_ = nullptr;
    premultipliedBlend_ = nullptr;
    normalBlend_ = nullptr;
    depthStencil_ = nullptr;
    clippedRaster_ = nullptr;
    normalRaster_ = nullptr;
}

CEGUI::RenderTarget& Direct3D11Renderer::getDefaultRenderTarget() {
    return *defaultTarget_;
}

CEGUI::GeometryBuffer& Direct3D11Renderer::createGeometryBuffer() {
    auto* buffer = new Direct3D11GeometryBuffer(*this);
    geometryBuffers_.push_back(buffer);
    return *buffer;
}

void Direct3D11Renderer::destroyGeometryBuffer(const CEGUI::GeometryBuffer& buffer) {
    const auto found = std::find(geometryBuffers_.begin(), geometryBuffers_.end(), &buffer);
    if (found == geometryBuffers_.end())
        return;
    Direct3D11GeometryBuffer* held = *found;
    geometryBuffers_.erase(found);
    delete held;
}

void Direct3D11Renderer::destroyAllGeometryBuffers() {
    while (!geometryBuffers_.empty())
        destroyGeometryBuffer(*geometryBuffers_.front());
}

CEGUI::TextureTarget* Direct3D11Renderer::createTextureTarget() {
    auto* target = new Direct3D11TextureTarget(*this);
    textureTargets_.push_back(target);
    return target;
}

void Direct3D11Renderer::destroyTextureTarget(CEGUI::TextureTarget* target) {
    const auto found = std::find(textureTargets_.begin(), textureTargets_.end(), target);
    if (found == textureTargets_.end())
        return;
    Direct3D11TextureTarget* held = *found;
    textureTargets_.erase(found);
    delete held;
}

void Direct3D11Renderer::destroyAllTextureTargets() {
    while (!textureTargets_.empty())
        destroyTextureTarget(textureTargets_.front());
}

void Direct3D11Renderer::throwIfNameExists(const CEGUI::String& name) const {
    if (textures_.find(name) != textures_.end())
        throw CEGUI::AlreadyExistsException("[Direct3D11Renderer] Texture already exists: " + name);
}

Direct3D11Texture& Direct3D11Renderer::registerTexture(const CEGUI::String& name, Direct3D11Texture* texture) {
    textures_[name] = texture;
    logToGui("[Direct3D11Renderer] Created texture: " + name);
    return *texture;
}

CEGUI::Texture& Direct3D11Renderer::createTexture(const CEGUI::String& name, const CEGUI::Sizef& size) {
    throwIfNameExists(name);
    return registerTexture(name, new Direct3D11Texture(*this, name, size));
}

CEGUI::Texture& Direct3D11Renderer::createTexture(const CEGUI::String& name, const CEGUI::String& filename,
                                                  const CEGUI::String& resourceGroup) {
    throwIfNameExists(name);
    return registerTexture(name, new Direct3D11Texture(*this, name, filename, resourceGroup));
}

CEGUI::Texture& Direct3D11Renderer::createTexture(const CEGUI::String& name) {
    throwIfNameExists(name);
    return registerTexture(name, new Direct3D11Texture(*this, name));
}

void Direct3D11Renderer::destroyTexture(const CEGUI::String& name) {
    const auto found = textures_.find(name);
    if (found == textures_.end())
        return;
    logToGui("[Direct3D11Renderer] Destroyed texture: " + name);
    delete found->second;
    textures_.erase(found);
}

void Direct3D11Renderer::destroyTexture(CEGUI::Texture& texture) {
    // A copy: the name lives in the texture that is deleted.
    const CEGUI::String name = texture.getName();
    destroyTexture(name);
}

void Direct3D11Renderer::destroyAllTextures() {
    while (!textures_.empty()) {
        const CEGUI::String name = textures_.begin()->first;
        destroyTexture(name);
    }
}

CEGUI::Texture& Direct3D11Renderer::getTexture(const CEGUI::String& name) const {
    const auto found = textures_.find(name);
    if (found == textures_.end())
        throw CEGUI::UnknownObjectException("Texture does not exist: " + name);
    return *found->second;
}

bool Direct3D11Renderer::isTextureDefined(const CEGUI::String& name) const {
    return textures_.find(name) != textures_.end();
}

void Direct3D11Renderer::beginRendering() {
    QNL::RenderDevice& device = getRenderDevice();
    device.setPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    device.setDepthStencilState(depthStencil_, 0);
}

void Direct3D11Renderer::endRendering() {}

void Direct3D11Renderer::setDisplaySize(const CEGUI::Sizef& size) {
    if (size == displaySize_)
        return;
    displaySize_ = size;
    CEGUI::Rectf area = defaultTarget_->getArea();
    area.setSize(size);
    defaultTarget_->setArea(area);
}

const CEGUI::Sizef& Direct3D11Renderer::getDisplaySize() const {
    return displaySize_;
}

const CEGUI::Vector2f& Direct3D11Renderer::getDisplayDPI() const {
    return displayDpi_;
}

CEGUI::uint Direct3D11Renderer::getMaxTextureSize() const {
    return 8192;
}

const CEGUI::String& Direct3D11Renderer::getIdentifierString() const {
    static const CEGUI::String identifier("QNL::Direct3D11Renderer");
    return identifier;
}

void Direct3D11Renderer::bindTexture(ID3D11ShaderResourceView* view) {
    if (textureSlot_ < 0)
        return;
    QNL::RenderDevice& device = getRenderDevice();
    // The device's cached texture of the slot is emptied first, so its next binding is not
    // skipped.
    if (static_cast<uint32_t>(textureSlot_) < QNL::RenderDevice::cachedTextureSlots)
        device.bindPSTexture(static_cast<uint32_t>(textureSlot_), QNL::RefPtr<QNL::Texture>());
    QNL::ResourceLock lock(&device);
    device.getContext()->PSSetShaderResources(static_cast<UINT>(textureSlot_), 1, &view);
}

void Direct3D11Renderer::bindStates(CEGUI::BlendMode mode, bool clipped) {
    QNL::RenderDevice& device = getRenderDevice();
    device.setVertexShader(vertexShader_);
    currentBlendMode_ = mode;
    device.setPixelShader(pixelShader_);
    device.setRasterState(clipped ? clippedRaster_ : normalRaster_);
    device.setBlendState(mode == CEGUI::BM_NORMAL ? normalBlend_ : premultipliedBlend_);
}

void Direct3D11Renderer::setViewProjection(const D3DXMATRIX& matrix) {
    constants_.viewProjection = matrix;
}

void Direct3D11Renderer::setWorld(const D3DXMATRIX& matrix) {
    constants_.world = matrix;
}

void Direct3D11Renderer::uploadConstants() {
    if (!constantBuffer_)
        return;
    QNL::RenderDevice& device = getRenderDevice();
    device.updateBuffer(constantBuffer_, &constants_.viewProjection, 2);
    device.VSBindConstants(1, constantBuffer_);
}

CEGUI::Sizef Direct3D11Renderer::getViewportSize() {
    D3D11_VIEWPORT viewport{};
    UINT count = 1;
    {
        QNL::RenderDevice& device = getRenderDevice();
        QNL::ResourceLock lock(&device);
        device.getContext()->RSGetViewports(&count, &viewport);
    }
    if (count != 1)
        throw RendererException("Unable to access required view port information from ID3D11Device.");
    return CEGUI::Sizef(viewport.Width, viewport.Height);
}

ID3D11Device* Direct3D11Renderer::getDevice() const {
    return QNL::Graphics::getInstance()->getD3DDevice();
}

QNL::RenderDevice& Direct3D11Renderer::getRenderDevice() const {
    return *QNL::Graphics::getInstance()->getRenderDevice(0);
}

} // namespace QNL_CEGUI
