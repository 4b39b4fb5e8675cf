// A GUI texture: one Direct3D 11 2D texture on the engine's device with its shader view.
// Made, registered under its name and deleted only by Direct3D11Renderer. Game windows give
// an empty one an engine texture with setDirect3DTexture.
//
// Threads: the main thread only; the immediate context is used under the render device's
// ResourceLock.
#pragma once

#include <CEGUI/Size.h>
#include <CEGUI/String.h>
#include <CEGUI/Texture.h>
#include <CEGUI/Vector.h>

#include <plat/d3d11.h>

#include <cstdint>

namespace QNL_CEGUI {

class Direct3D11Renderer;

class Direct3D11Texture : public CEGUI::Texture {
public:
    // Empty: no Direct3D texture, every size (0, 0).
    Direct3D11Texture(Direct3D11Renderer& owner, const CEGUI::String& name);
    // Empty, then loadFromFile.
    Direct3D11Texture(Direct3D11Renderer& owner, const CEGUI::String& name, const CEGUI::String& filename,
                      const CEGUI::String& resourceGroup);
    // A linear R8G8B8A8 texture of the size (truncated); throws CEGUI::RendererException
    // when the device refuses it.
    Direct3D11Texture(Direct3D11Renderer& owner, const CEGUI::String& name, const CEGUI::Sizef& size);
    ~Direct3D11Texture() override;

    const CEGUI::String& getName() const override { return name_; }
    const CEGUI::Sizef& getSize() const override { return size_; }
    const CEGUI::Sizef& getOriginalDataSize() const override { return dataSize_; }
    const CEGUI::Vector2f& getTexelScaling() const override { return texelScaling_; }
    void loadFromFile(const CEGUI::String& filename, const CEGUI::String& resourceGroup) override;
    void loadFromMemory(const void* buffer, const CEGUI::Sizef& bufferSize, PixelFormat format) override;
    void blitFromMemory(const void* sourceData, const CEGUI::Rectf& area) override;
    void blitToMemory(void* targetData) override;
    bool isPixelFormatSupported(const PixelFormat format) const override;

    // Puts a Direct3D texture (or none) into this texture, with one reference of its own,
    // a new shader view and sizes from its description.
    void setDirect3DTexture(ID3D11Texture2D* texture);
    ID3D11Texture2D* getDirect3DTexture() const { return texture_; }
    ID3D11ShaderResourceView* getShaderView() const { return shaderView_; }
    // Stores the data size and recomputes the texel scaling.
    void setOriginalDataSize(const CEGUI::Sizef& size);

    // Writes each 32-bit pixel of size with its lowest and third bytes exchanged; the
    // source advances by sourcePitch (down to a multiple of 4) per row, the destination by
    // width * 4.
    static void copyPixelsSwapRB(const void* source, void* destination, const CEGUI::Sizef& size,
                                 uint32_t sourcePitch);

private:
    void createShaderView();
    void releaseTexture();
    void updateSizes(const CEGUI::Sizef& dataSize);
    void updateTexelScaling();

    Direct3D11Renderer& owner_;
    ID3D11Texture2D* texture_ = nullptr;
    ID3D11ShaderResourceView* shaderView_ = nullptr;
    CEGUI::Sizef size_{0.0f, 0.0f};
    CEGUI::Sizef dataSize_{0.0f, 0.0f};
    CEGUI::Vector2f texelScaling_{0.0f, 0.0f};
    const CEGUI::String name_;
};

} // namespace QNL_CEGUI
