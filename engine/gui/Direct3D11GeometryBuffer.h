// The triangles of one piece of GUI output: vertices kept on the CPU in batches of one
// texture and clipping flag, mirrored on demand into one dynamic vertex buffer and drawn
// under the buffer's world transform and scissor rectangle. Made and deleted only by
// Direct3D11Renderer.
//
// Threads: the main thread only; the immediate context is used under the render device's
// ResourceLock.
#pragma once

#include "engine/gui/Direct3D11Renderer.h"

#include <CEGUI/GeometryBuffer.h>
#include <CEGUI/Quaternion.h>
#include <CEGUI/Rect.h>
#include <CEGUI/Vector.h>

#include <plat/d3d11.h>
#include <plat/d3dx.h>

#include <vector>

namespace QNL_CEGUI {

class Direct3D11Texture;

class Direct3D11GeometryBuffer : public CEGUI::GeometryBuffer {
public:
    // Vertices of one texture view (not owned; null for none) and one clipping flag.
    struct Batch {
        ID3D11ShaderResourceView* view;
        uint32_t vertexCount;
        bool clipped;
    };

    explicit Direct3D11GeometryBuffer(Direct3D11Renderer& owner);
    ~Direct3D11GeometryBuffer() override;

    void draw() const override;
    void setTranslation(const CEGUI::Vector3f& translation) override;
    void setRotation(const CEGUI::Quaternion& rotation) override;
    void setPivot(const CEGUI::Vector3f& pivot) override;
    void setClippingRegion(const CEGUI::Rectf& region) override;
    void appendVertex(const CEGUI::Vertex& vertex) override;
    void appendGeometry(const CEGUI::Vertex* const vertices, CEGUI::uint count) override;
    void setActiveTexture(CEGUI::Texture* texture) override;
    void reset() override;
    CEGUI::Texture* getActiveTexture() const override;
    CEGUI::uint getVertexCount() const override;
    CEGUI::uint getBatchCount() const override;
    void setRenderEffect(CEGUI::RenderEffect* effect) override;
    CEGUI::RenderEffect* getRenderEffect() override;
    void setClippingActive(const bool active) override;
    bool isClippingActive() const override;

    // The world matrix: no scaling, the rotation about the pivot, then the translation.
    const D3DXMATRIX& getTransform() const;

    const std::vector<Batch>& getBatches() const { return batches_; }
    const std::vector<Direct3D11Renderer::Vertex>& getVertices() const { return vertices_; }
    const CEGUI::Rectf& getClippingRegion() const { return clipRect_; }
    uint32_t getVertexBufferCapacity() const { return capacity_; }
    ID3D11Buffer* getVertexBuffer() const { return vertexBuffer_; }
    bool isSynchronised() const { return synchronised_; }

    // Copies the vertex list into the vertex buffer, growing it when needed.
    void syncHardwareBuffer() const;
    // A dynamic vertex buffer of exactly count vertices; throws CEGUI::RendererException
    // when the device refuses.
    void allocateVertexBuffer(uint32_t count) const;

private:
    Direct3D11Renderer& owner_;
    Direct3D11Texture* activeTexture_ = nullptr;
    mutable ID3D11Buffer* vertexBuffer_ = nullptr;
    mutable uint32_t capacity_ = 0;
    mutable bool synchronised_ = false;
    std::vector<Batch> batches_;
    std::vector<Direct3D11Renderer::Vertex> vertices_;
    CEGUI::Rectf clipRect_{0.0f, 0.0f, 0.0f, 0.0f};
    bool clippingActive_ = true;
    CEGUI::Vector3f translation_{0.0f, 0.0f, 0.0f};
    CEGUI::Quaternion rotation_{0.0f, 0.0f, 0.0f, 0.0f};
    CEGUI::Vector3f pivot_{0.0f, 0.0f, 0.0f};
    CEGUI::RenderEffect* effect_ = nullptr;
    mutable D3DXMATRIX world_;
    mutable bool worldValid_ = false;
};

} // namespace QNL_CEGUI
