#include "engine/render/Texture.h"

#include "engine/core/FS.h"
#include "engine/core/Log.h"
#include "engine/render/Graphics.h"

#include <plat/texload.h>

#include <cwctype>
#include <iomanip>
#include <sstream>

namespace QNL {

std::mutex viewCreationMutex;

namespace {

std::atomic<int> liveTextures{0};

template <class T> void releaseTextureObject(T*& object) {
    if (object)
        object->Release();
    object = nullptr;
}

const wchar_t* dimensionTag(D3D11_RESOURCE_DIMENSION dimension) {
    switch (dimension) {
    case D3D11_RESOURCE_DIMENSION_TEXTURE1D:
        return L"1D";
    case D3D11_RESOURCE_DIMENSION_TEXTURE3D:
        return L"3D";
    default:
        return L"2D";
    }
}

// The depth format that a typeless depth resource is written through.
DXGI_FORMAT depthViewFormat(DXGI_FORMAT format) {
    switch (format) {
    case DXGI_FORMAT_R32_TYPELESS:
        return DXGI_FORMAT_D32_FLOAT;
    case DXGI_FORMAT_R24G8_TYPELESS:
        return DXGI_FORMAT_D24_UNORM_S8_UINT;
    case DXGI_FORMAT_R16_TYPELESS:
        return DXGI_FORMAT_D16_UNORM;
    default:
        return format;
    }
}

bool endsWithDds(const std::wstring& path) {
    if (path.size() < 4)
        return false;
    std::wstring tail = path.substr(path.size() - 4);
    for (wchar_t& c : tail)
        c = static_cast<wchar_t>(std::towlower(c));
    return tail == L".dds";
}

} // namespace

Texture::Texture(ID3D11Resource* texture, uint32_t viewFormat) : texture_(texture), viewFormat_(viewFormat) {
    ++liveTextures;
    if (texture_)
        texture_->GetType(&dimension_);
    std::wostringstream name;
    name << L"created_texture" << dimensionTag(dimension_) << L"_0x" << std::hex << std::uppercase
         << reinterpret_cast<uintptr_t>(this);
    name_ = name.str();
    createViews();
    ready_ = true;
}

Texture::~Texture() {
    releaseObjects();
    --liveTextures;
}

void Texture::releaseObjects() {
    ready_ = false;
    releaseTextureObject(shaderView_);
    releaseTextureObject(renderTargetView_);
    releaseTextureObject(depthStencilView_);
    releaseTextureObject(unorderedAccessView_);
    releaseTextureObject(texture_);
}

namespace {

UINT bindFlagsOf(ID3D11Resource* texture, D3D11_RESOURCE_DIMENSION dimension) {
    switch (dimension) {
    case D3D11_RESOURCE_DIMENSION_TEXTURE1D: {
        D3D11_TEXTURE1D_DESC desc{};
        static_cast<ID3D11Texture1D*>(texture)->GetDesc(&desc);
        return desc.BindFlags;
    }
    case D3D11_RESOURCE_DIMENSION_TEXTURE2D: {
        D3D11_TEXTURE2D_DESC desc{};
        static_cast<ID3D11Texture2D*>(texture)->GetDesc(&desc);
        return desc.BindFlags;
    }
    case D3D11_RESOURCE_DIMENSION_TEXTURE3D: {
        D3D11_TEXTURE3D_DESC desc{};
        static_cast<ID3D11Texture3D*>(texture)->GetDesc(&desc);
        return desc.BindFlags;
    }
    default:
        return 0;
    }
}

} // namespace

void Texture::createViews() {
    if (!texture_)
        return;
    const UINT bindFlags = bindFlagsOf(texture_, dimension_);
    std::lock_guard<std::mutex> lock(viewCreationMutex);
    Graphics* graphics = Graphics::getInstance();
    if (dimension_ == D3D11_RESOURCE_DIMENSION_TEXTURE2D &&
        (bindFlags & (D3D11_BIND_DEPTH_STENCIL | D3D11_BIND_RENDER_TARGET | D3D11_BIND_UNORDERED_ACCESS))) {
        D3D11_TEXTURE2D_DESC desc{};
        static_cast<ID3D11Texture2D*>(texture_)->GetDesc(&desc);
        const DXGI_FORMAT format = viewFormat_ ? static_cast<DXGI_FORMAT>(viewFormat_) : desc.Format;
        ID3D11Device* device = graphics->d3dDevice;
        if (device && (bindFlags & D3D11_BIND_DEPTH_STENCIL)) {
            D3D11_DEPTH_STENCIL_VIEW_DESC view{};
            view.Format = depthViewFormat(format);
            view.ViewDimension = desc.ArraySize > 1 ? D3D11_DSV_DIMENSION_TEXTURE2DARRAY : D3D11_DSV_DIMENSION_TEXTURE2D;
            view.Texture2DArray.ArraySize = desc.ArraySize;
            if (FAILED(device->CreateDepthStencilView(texture_, &view, &depthStencilView_)))
                depthStencilView_ = nullptr;
        }
        if (device && (bindFlags & D3D11_BIND_RENDER_TARGET)) {
            D3D11_RENDER_TARGET_VIEW_DESC view{};
            view.Format = format;
            view.ViewDimension = desc.ArraySize > 1 ? D3D11_RTV_DIMENSION_TEXTURE2DARRAY : D3D11_RTV_DIMENSION_TEXTURE2D;
            view.Texture2DArray.ArraySize = desc.ArraySize;
            if (FAILED(device->CreateRenderTargetView(texture_, &view, &renderTargetView_)))
                renderTargetView_ = nullptr;
        }
        if (bindFlags & D3D11_BIND_UNORDERED_ACCESS) {
            D3D11_UNORDERED_ACCESS_VIEW_DESC view{};
            view.Format = format;
            view.ViewDimension = D3D11_UAV_DIMENSION_TEXTURE2D;
            view.Texture2D.MipSlice = 0;
            if (FAILED(graphics->CreateUnorderedAccessView(texture_, &view, &unorderedAccessView_)))
                unorderedAccessView_ = nullptr;
        }
    }
    if (bindFlags & D3D11_BIND_SHADER_RESOURCE)
        shaderView_ = graphics->CreateShaderView(texture_, viewFormat_);
}

bool Texture::reload() {
    releaseObjects();
    const FileData file = FS::readFile(fileName_);
    if (file.size == 0)
        return false;
    ID3D11Device* device = Graphics::getInstance()->d3dDevice;
    if (!device)
        return false;
    ID3D11Resource* loaded = nullptr;
    const HRESULT result =
        endsWithDds(fileName_)
            ? DirectX::CreateDDSTextureFromMemory(device, file.data.get(), file.size, &loaded, nullptr)
            : DirectX::CreateWICTextureFromMemory(device, file.data.get(), file.size, &loaded, nullptr);
    if (FAILED(result) || !loaded)
        return false;
    texture_ = loaded;
    texture_->GetType(&dimension_);
    // A file's texture is viewed in its own format.
    viewFormat_ = 0;
    createViews();
    ready_ = true;
    return true;
}

ID3D11View* Texture::getTargetView() const {
    if (renderTargetView_)
        return renderTargetView_;
    return depthStencilView_;
}

void Texture::getDesc(D3D11_TEXTURE2D_DESC* description) const {
    if (!texture_)
        QLOG_STOP << "Texture not ready (may be still load in progress?)! ERROR!";
    static_cast<ID3D11Texture2D*>(texture_)->GetDesc(description);
}

int Texture::liveCount() {
    return liveTextures.load();
}

} // namespace QNL
