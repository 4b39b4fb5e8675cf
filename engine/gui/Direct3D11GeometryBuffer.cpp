#include "engine/gui/Direct3D11GeometryBuffer.h"

#include "engine/gui/Direct3D11Texture.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/ResourceLock.h"

#include <CEGUI/Exceptions.h>
#include <CEGUI/RenderEffect.h>
#include <CEGUI/Vertex.h>

#include <algorithm>
#include <cstring>

namespace QNL_CEGUI {

namespace {

D3DXMATRIX translationMatrix(float x, float y, float z) {
    return D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1);
}

// The rotation of a quaternion (x, y, z, w) for row vectors; all zeros give no rotation.
D3DXMATRIX rotationMatrix(float x, float y, float z, float w) {
    return D3DXMATRIX(1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w), 0,
                      2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w), 0,
                      2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y), 0,
                      0, 0, 0, 1);
}

} // namespace

Direct3D11GeometryBuffer::Direct3D11GeometryBuffer(Direct3D11Renderer& owner) : owner_(owner) {}

Direct3D11GeometryBuffer::~Direct3D11GeometryBuffer() {
    if (vertexBuffer_)
        vertexBuffer_->Release();
}

void Direct3D11GeometryBuffer::draw() const {
    QNL::RenderDevice& device = owner_.getRenderDevice();
    {
        const D3D11_RECT scissor = {static_cast<LONG>(clipRect_.left()), static_cast<LONG>(clipRect_.top()),
                                    static_cast<LONG>(clipRect_.right()), static_cast<LONG>(clipRect_.bottom())};
        QNL::ResourceLock lock(&device);
        device.getContext()->RSSetScissorRects(1, &scissor);
    }
    if (!synchronised_)
        syncHardwareBuffer();
    owner_.setWorld(getTransform());
    owner_.uploadConstants();

    // The device's cached vertex buffer is emptied first, so its next binding is not skipped.
    device.bindVertexBuffer(0, QNL::RefPtr<QNL::DataBuffer>());
    {
        const UINT stride = sizeof(Direct3D11Renderer::Vertex);
        const UINT offset = 0;
        QNL::ResourceLock lock(&device);
        device.getContext()->IASetVertexBuffers(0, 1, &vertexBuffer_, &stride, &offset);
    }

    const int passes = effect_ ? effect_->getPassCount() : 1;
    for (int pass = 0; pass < passes; ++pass) {
        if (effect_)
            effect_->performPreRenderFunctions(pass);
        uint32_t start = 0;
        for (const Batch& batch : batches_) {
            owner_.bindTexture(batch.view);
            owner_.bindStates(d_blendMode, batch.clipped);
            {
                QNL::ResourceLock lock(&device);
                device.getContext()->Draw(batch.vertexCount, start);
            }
            start += batch.vertexCount;
        }
    }
    if (effect_)
        effect_->performPostRenderFunctions();
}

void Direct3D11GeometryBuffer::setTranslation(const CEGUI::Vector3f& translation) {
    translation_ = translation;
    worldValid_ = false;
}

void Direct3D11GeometryBuffer::setRotation(const CEGUI::Quaternion& rotation) {
    rotation_ = rotation;
    worldValid_ = false;
}

void Direct3D11GeometryBuffer::setPivot(const CEGUI::Vector3f& pivot) {
    pivot_ = pivot;
    worldValid_ = false;
}

void Direct3D11GeometryBuffer::setClippingRegion(const CEGUI::Rectf& region) {
    clipRect_.top(std::max(0.0f, region.top()));
    clipRect_.bottom(std::max(0.0f, region.bottom()));
    clipRect_.left(std::max(0.0f, region.left()));
    clipRect_.right(std::max(0.0f, region.right()));
}

void Direct3D11GeometryBuffer::appendVertex(const CEGUI::Vertex& vertex) {
    appendGeometry(&vertex, 1);
}

void Direct3D11GeometryBuffer::appendGeometry(const CEGUI::Vertex* const vertices, CEGUI::uint count) {
    ID3D11ShaderResourceView* view = activeTexture_ ? activeTexture_->getShaderView() : nullptr;
    if (batches_.empty() || batches_.back().view != view || batches_.back().clipped != clippingActive_)
        batches_.push_back(Batch{view, 0, clippingActive_});
    batches_.back().vertexCount += count;
    vertices_.reserve(vertices_.size() + count);
    for (CEGUI::uint i = 0; i < count; ++i) {
        const CEGUI::Vertex& vertex = vertices[i];
        vertices_.push_back(Direct3D11Renderer::Vertex{vertex.position.d_x, vertex.position.d_y,
                                                       vertex.position.d_z, vertex.colour_val.getARGB(),
                                                       vertex.tex_coords.d_x, vertex.tex_coords.d_y});
    }
    synchronised_ = false;
}

void Direct3D11GeometryBuffer::setActiveTexture(CEGUI::Texture* texture) {
    activeTexture_ = static_cast<Direct3D11Texture*>(texture);
}

void Direct3D11GeometryBuffer::reset() {
    batches_.clear();
    vertices_.clear();
    activeTexture_ = nullptr;
}

CEGUI::Texture* Direct3D11GeometryBuffer::getActiveTexture() const {
    return activeTexture_;
}

CEGUI::uint Direct3D11GeometryBuffer::getVertexCount() const {
    return static_cast<CEGUI::uint>(vertices_.size());
}

CEGUI::uint Direct3D11GeometryBuffer::getBatchCount() const {
    return static_cast<CEGUI::uint>(batches_.size());
}

void Direct3D11GeometryBuffer::setRenderEffect(CEGUI::RenderEffect* effect) {
    effect_ = effect;
}

CEGUI::RenderEffect* Direct3D11GeometryBuffer::getRenderEffect() {
    return effect_;
}

void Direct3D11GeometryBuffer::setClippingActive(const bool active) {
    clippingActive_ = active;
}

bool Direct3D11GeometryBuffer::isClippingActive() const {
    return clippingActive_;
}

const D3DXMATRIX& Direct3D11GeometryBuffer::getTransform() const {
    if (!worldValid_) {
        world_ = translationMatrix(-pivot_.d_x, -pivot_.d_y, -pivot_.d_z) *
                 rotationMatrix(rotation_.d_x, rotation_.d_y, rotation_.d_z, rotation_.d_w) *
                 translationMatrix(pivot_.d_x + translation_.d_x, pivot_.d_y + translation_.d_y,
                                   pivot_.d_z + translation_.d_z);
        worldValid_ = true;
    }
    return world_;
}

void Direct3D11GeometryBuffer::syncHardwareBuffer() const {
    const uint32_t count = static_cast<uint32_t>(vertices_.size());
    if (count > capacity_) {
        if (vertexBuffer_) {
            vertexBuffer_->Release();
            vertexBuffer_ = nullptr;
        }
        capacity_ = 0;
        allocateVertexBuffer(count);
    }
    if (count > 0) {
        QNL::RenderDevice& device = owner_.getRenderDevice();
        QNL::ResourceLock lock(&device);
        ID3D11DeviceContext* context = device.getContext();
        D3D11_MAPPED_SUBRESOURCE mapped{};
        if (FAILED(context->Map(vertexBuffer_, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped)))
            throw RendererException("failed to map buffer.");
        std::memcpy(mapped.pData, vertices_.data(), sizeof(Direct3D11Renderer::Vertex) * count);
        context->Unmap(vertexBuffer_, 0);
    }
    synchronised_ = true;
}

void Direct3D11GeometryBuffer::allocateVertexBuffer(uint32_t count) const {
    D3D11_BUFFER_DESC description{};
    description.ByteWidth = static_cast<UINT>(sizeof(Direct3D11Renderer::Vertex) * count);
    description.Usage = D3D11_USAGE_DYNAMIC;
    description.BindFlags = D3D11_BIND_VERTEX_BUFFER;
    description.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
    description.MiscFlags = 0;
    description.StructureByteStride = 0;
    ID3D11Buffer* buffer = nullptr;
    if (FAILED(owner_.getDevice()->CreateBuffer(&description, nullptr, &buffer)) || !buffer)
        throw RendererException("failed to allocate vertex buffer.");
    vertexBuffer_ = buffer;
    capacity_ = count;
}

} // namespace QNL_CEGUI
