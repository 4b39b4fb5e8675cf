// A 1D, 2D or 3D texture resource with the views its bind flags allow. Textures made from a
// description come from the factories of Graphics and live in its textures registry.
#pragma once

#include "engine/render/Resource.h"

#include <plat/d3d11.h>

#include <atomic>
#include <mutex>
#include <string>

struct ID3D11UnorderedAccessView;

namespace QNL {

// Serialises the creation of texture views over the whole process.
extern std::mutex viewCreationMutex;

class Texture : public Resource {
public:
    // Wraps an existing Direct3D texture, taking over the caller's reference. viewFormat 0
    // means the views use the resource's own format. Names itself
    // "created_texture2D_0x<address>" (1D, 3D alike) and makes the depth-stencil,
    // render-target, unordered-access and shader-resource views that its bind flags allow.
    Texture(ID3D11Resource* texture, uint32_t viewFormat);
    ~Texture() override;

    const std::wstring& getName() const { return name_; }
    void setName(const std::wstring& name) { name_ = name; }
    // The file the texture was loaded from; reload() reads it again.
    const std::wstring& getFileName() const { return fileName_; }
    void setFileName(const std::wstring& fileName) { fileName_ = fileName; }

    // Drops the Direct3D objects and loads the file again (DDS, or an image through the
    // WIC loader). Returns whether the new texture was made.
    bool reload();

    ID3D11Resource* getResource() const { return texture_; }
    D3D11_RESOURCE_DIMENSION getDimension() const { return dimension_; }
    uint32_t getViewFormat() const { return viewFormat_; }
    bool isReady() const { return ready_.load(); }

    ID3D11ShaderResourceView* getShaderView() const { return shaderView_; }
    ID3D11RenderTargetView* getRenderTargetView() const { return renderTargetView_; }
    ID3D11DepthStencilView* getDepthStencilView() const { return depthStencilView_; }
    ID3D11UnorderedAccessView* getUnorderedAccessView() const { return unorderedAccessView_; }
    // The render-target view, or the depth-stencil view when there is none.
    ID3D11View* getTargetView() const;
    // The unordered-access view (null when the bind flags allow none).
    ID3D11UnorderedAccessView* getUAV() const { return unorderedAccessView_; }
    // Fills the 2D description of the texture; without a resource the program stops.
    void getDesc(D3D11_TEXTURE2D_DESC* description) const;

    // Textures alive in the process.
    static int liveCount();

private:
    void createViews();
    void releaseObjects();

    ID3D11Resource* texture_ = nullptr;
    D3D11_RESOURCE_DIMENSION dimension_ = D3D11_RESOURCE_DIMENSION_UNKNOWN;
    uint32_t viewFormat_ = 0;
    std::wstring name_;
    std::wstring fileName_;
    ID3D11ShaderResourceView* shaderView_ = nullptr;
    ID3D11RenderTargetView* renderTargetView_ = nullptr;
    ID3D11DepthStencilView* depthStencilView_ = nullptr;
    ID3D11UnorderedAccessView* unorderedAccessView_ = nullptr;
    std::atomic<bool> ready_{false};
};

} // namespace QNL
