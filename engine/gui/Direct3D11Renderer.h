// The GUI library's renderer on the engine's Direct3D 11 device: its shaders come from the
// engine's shader factory, its states from the engine's state caches and its bindings go
// through render device 0. It owns every GUI texture, geometry buffer and render target it
// hands out, and the pipeline objects they share.
//
// Threads: the main thread only. The immediate context is used under the render device's
// ResourceLock, taken for the renderer's own context calls only.
#pragma once

#include "engine/core/RefPtr.h"
#include "engine/material/PixelShader.h"
#include "engine/material/VertexShader.h"
#include "engine/render/BlendState.h"
#include "engine/render/DataBuffer.h"
#include "engine/render/DepthStencilState.h"
#include "engine/render/RasterState.h"

#include <CEGUI/Renderer.h>
#include <CEGUI/Size.h>
#include <CEGUI/String.h>
#include <CEGUI/Vector.h>

#include <plat/d3d11.h>
#include <plat/d3dx.h>

#include <map>
#include <vector>

namespace QNL {
class RenderDevice;
}

namespace QNL_CEGUI {

class Direct3D11GeometryBuffer;
class Direct3D11Texture;
class Direct3D11TextureTarget;
class Direct3D11ViewportTarget;

class Direct3D11Renderer : public CEGUI::Renderer {
public:
    // Bytes of one GUI vertex: position (3 floats), colour 0xAARRGGBB, u and v.
    struct Vertex {
        float x, y, z;
        uint32_t colour;
        float u, v;
    };
    static_assert(sizeof(Vertex) == 24, "GUI vertex layout");

    // The two matrices of the GUI constant buffer: the active target's view-projection and
    // the drawing buffer's world matrix.
    struct Constants {
        D3DXMATRIX viewProjection;
        D3DXMATRIX world;
    };

    // Checks the GUI library's interface version and makes a renderer. Throws
    // CEGUI::RendererException when no viewport is bound.
    static Direct3D11Renderer& create();
    // Deletes a renderer made by create().
    static void destroy(Direct3D11Renderer& renderer);

    ~Direct3D11Renderer() override;

    CEGUI::RenderTarget& getDefaultRenderTarget() override;
    CEGUI::GeometryBuffer& createGeometryBuffer() override;
    void destroyGeometryBuffer(const CEGUI::GeometryBuffer& buffer) override;
    void destroyAllGeometryBuffers() override;
    CEGUI::TextureTarget* createTextureTarget() override;
    void destroyTextureTarget(CEGUI::TextureTarget* target) override;
    void destroyAllTextureTargets() override;
    CEGUI::Texture& createTexture(const CEGUI::String& name, const CEGUI::Sizef& size) override;
    CEGUI::Texture& createTexture(const CEGUI::String& name, const CEGUI::String& filename,
                                  const CEGUI::String& resourceGroup) override;
    CEGUI::Texture& createTexture(const CEGUI::String& name) override;
    void destroyTexture(const CEGUI::String& name) override;
    void destroyTexture(CEGUI::Texture& texture) override;
    void destroyAllTextures() override;
    CEGUI::Texture& getTexture(const CEGUI::String& name) const override;
    bool isTextureDefined(const CEGUI::String& name) const override;
    void beginRendering() override;
    void endRendering() override;
    void setDisplaySize(const CEGUI::Sizef& size) override;
    const CEGUI::Sizef& getDisplaySize() const override;
    const CEGUI::Vector2f& getDisplayDPI() const override;
    CEGUI::uint getMaxTextureSize() const override;
    const CEGUI::String& getIdentifierString() const override;

    // Binds the view (or none) to the GUI pixel shader's "texColor" slot.
    void bindTexture(ID3D11ShaderResourceView* view);
    // The GUI shaders, the blend state of the mode and the clipped or normal raster state.
    void bindStates(CEGUI::BlendMode mode, bool clipped);
    // Matrix 0 (view-projection) and matrix 1 (world) of the constants; each upload sends both.
    void setViewProjection(const D3DXMATRIX& matrix);
    void setWorld(const D3DXMATRIX& matrix);
    // Writes both matrices into the constant buffer and binds it to vertex-shader slot 1.
    void uploadConstants();

    // The size of the one viewport bound on the immediate context; throws
    // CEGUI::RendererException when there is not exactly one.
    CEGUI::Sizef getViewportSize();

    // The engine's Direct3D device and render device 0.
    ID3D11Device* getDevice() const;
    QNL::RenderDevice& getRenderDevice() const;

    const QNL::RefPtr<QNL::PixelShader>& getPixelShader() const { return pixelShader_; }
    const QNL::RefPtr<QNL::VertexShader>& getVertexShader() const { return vertexShader_; }
    // The pixel-shader slot of "texColor", -1 when the shader has none.
    int getTextureSlot() const { return textureSlot_; }
    CEGUI::BlendMode getCurrentBlendMode() const { return currentBlendMode_; }
    const Constants& getConstants() const { return constants_; }
    size_t getGeometryBufferCount() const { return geometryBuffers_.size(); }
    const std::vector<Direct3D11GeometryBuffer*>& getGeometryBuffers() const { return geometryBuffers_; }
    size_t getTextureTargetCount() const { return textureTargets_.size(); }

private:
    Direct3D11Renderer();

    void throwIfNameExists(const CEGUI::String& name) const;
    Direct3D11Texture& registerTexture(const CEGUI::String& name, Direct3D11Texture* texture);

    CEGUI::Sizef displaySize_;
    CEGUI::Vector2f displayDpi_;
    Direct3D11ViewportTarget* defaultTarget_ = nullptr;
    std::vector<Direct3D11TextureTarget*> textureTargets_;
    std::vector<Direct3D11GeometryBuffer*> geometryBuffers_;
    std::map<CEGUI::String, Direct3D11Texture*, CEGUI::StringFastLessCompare> textures_;
    QNL::RefPtr<QNL::RasterState> normalRaster_;
    QNL::RefPtr<QNL::RasterState> clippedRaster_;
    QNL::RefPtr<QNL::DepthStencilState> depthStencil_;
    CEGUI::BlendMode currentBlendMode_ = CEGUI::BM_INVALID;
    QNL::RefPtr<QNL::BlendState> normalBlend_;
    QNL::RefPtr<QNL::BlendState> premultipliedBlend_;
    QNL::RefPtr<QNL::PixelShader> pixelShader_;
    QNL::RefPtr<QNL::VertexShader> vertexShader_;
    QNL::RefPtr<QNL::DataBuffer> constantBuffer_;
    Constants constants_;
    int textureSlot_ = -1;
};

} // namespace QNL_CEGUI
