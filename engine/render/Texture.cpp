#include "engine/render/Texture.h"

#include "engine/core/FS.h"
#include "engine/core/Log.h"
#include "engine/render/FormatInfo.h"
#include "engine/render/Graphics.h"
#include "engine/render/LogHRESULT.h"

#include <plat/d3dx.h>
#include <plat/texload.h>

#include <chrono>
#include <cstring>
#include <iomanip>
#include <sstream>
#include <thread>

namespace QNL {

std::mutex viewCreationMutex;

namespace {

std::atomic<int> liveTextures{0};

// The first four bytes of a DDS file, read as a little-endian word: "DDS ".
constexpr uint32_t ddsMagic = 0x20534444;

template <class T> void releaseTextureObject(T*& object) {
    if (object)
        object->Release();
    object = nullptr;
}

const wchar_t* dimensionTag(D3D11_RESOURCE_DIMENSION dimension) {
    switch (dimension) {
    case D3D11_RESOURCE_DIMENSION_TEXTURE1D:
        return L"1D";
    case D3D11_RESOURCE_DIMENSION_TEXTURE2D:
        return L"2D";
    case D3D11_RESOURCE_DIMENSION_TEXTURE3D:
        return L"3D";
    default:
        return L"";
    }
}

D3D11_RESOURCE_DIMENSION dimensionOf(ID3D11Resource* resource) {
    D3D11_RESOURCE_DIMENSION dimension = D3D11_RESOURCE_DIMENSION_UNKNOWN;
    if (resource)
        resource->GetType(&dimension);
    return dimension;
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

// The colour format that a depth resource is rendered to through.
DXGI_FORMAT targetViewFormat(DXGI_FORMAT format) {
    switch (format) {
    case DXGI_FORMAT_D32_FLOAT:
        return DXGI_FORMAT_R32_FLOAT;
    case DXGI_FORMAT_R24G8_TYPELESS:
    case DXGI_FORMAT_D24_UNORM_S8_UINT:
        return DXGI_FORMAT_R24_UNORM_X8_TYPELESS;
    default:
        return format;
    }
}

// What the views need of a texture's description, whatever its dimension.
struct TextureLayout {
    D3D11_RESOURCE_DIMENSION dimension = D3D11_RESOURCE_DIMENSION_UNKNOWN;
    DXGI_FORMAT format = DXGI_FORMAT_UNKNOWN;
    UINT bindFlags = 0;
    UINT arraySize = 1;
};

TextureLayout layoutOf(ID3D11Resource* resource) {
    TextureLayout layout;
    layout.dimension = dimensionOf(resource);
    switch (layout.dimension) {
    case D3D11_RESOURCE_DIMENSION_TEXTURE1D: {
        D3D11_TEXTURE1D_DESC desc{};
        static_cast<ID3D11Texture1D*>(resource)->GetDesc(&desc);
        layout.format = desc.Format;
        layout.bindFlags = desc.BindFlags;
        layout.arraySize = desc.ArraySize;
        break;
    }
    case D3D11_RESOURCE_DIMENSION_TEXTURE2D: {
        D3D11_TEXTURE2D_DESC desc{};
        static_cast<ID3D11Texture2D*>(resource)->GetDesc(&desc);
        layout.format = desc.Format;
        layout.bindFlags = desc.BindFlags;
        layout.arraySize = desc.ArraySize;
        break;
    }
    case D3D11_RESOURCE_DIMENSION_TEXTURE3D: {
        D3D11_TEXTURE3D_DESC desc{};
        static_cast<ID3D11Texture3D*>(resource)->GetDesc(&desc);
        layout.format = desc.Format;
        layout.bindFlags = desc.BindFlags;
        break;
    }
    default:
        break;
    }
    return layout;
}

D3D11_DEPTH_STENCIL_VIEW_DESC depthStencilViewDescription(const TextureLayout& layout) {
    D3D11_DEPTH_STENCIL_VIEW_DESC view;
    std::memset(&view, 0, sizeof(view));
    view.Format = depthViewFormat(layout.format);
    const bool array = layout.arraySize != 1;
    switch (layout.dimension) {
    case D3D11_RESOURCE_DIMENSION_TEXTURE1D:
        view.ViewDimension = array ? D3D11_DSV_DIMENSION_TEXTURE1DARRAY : D3D11_DSV_DIMENSION_TEXTURE1D;
        break;
    case D3D11_RESOURCE_DIMENSION_TEXTURE2D:
        view.ViewDimension = array ? D3D11_DSV_DIMENSION_TEXTURE2DARRAY : D3D11_DSV_DIMENSION_TEXTURE2D;
        break;
    default:
        view.ViewDimension = D3D11_DSV_DIMENSION_UNKNOWN;
        break;
    }
    if (view.ViewDimension == D3D11_DSV_DIMENSION_TEXTURE1DARRAY) {
        view.Texture1DArray.FirstArraySlice = 0;
        view.Texture1DArray.ArraySize = layout.arraySize;
    } else if (view.ViewDimension == D3D11_DSV_DIMENSION_TEXTURE2DARRAY) {
        view.Texture2DArray.FirstArraySlice = 0;
        view.Texture2DArray.ArraySize = layout.arraySize;
    }
    return view;
}

D3D11_RENDER_TARGET_VIEW_DESC renderTargetViewDescription(const TextureLayout& layout, uint32_t viewFormat) {
    D3D11_RENDER_TARGET_VIEW_DESC view;
    std::memset(&view, 0, sizeof(view));
    view.Format = targetViewFormat(layout.format);
    // A texture made typeless for unordered access renders through its view format.
    if (layout.format == DXGI_FORMAT_R8G8B8A8_TYPELESS && viewFormat != 0)
        view.Format = static_cast<DXGI_FORMAT>(viewFormat);
    const bool array = layout.arraySize != 1;
    switch (layout.dimension) {
    case D3D11_RESOURCE_DIMENSION_TEXTURE1D:
        view.ViewDimension = array ? D3D11_RTV_DIMENSION_TEXTURE1DARRAY : D3D11_RTV_DIMENSION_TEXTURE1D;
        if (array) {
            view.Texture1DArray.FirstArraySlice = 0;
            view.Texture1DArray.ArraySize = layout.arraySize;
        }
        break;
    case D3D11_RESOURCE_DIMENSION_TEXTURE2D:
        view.ViewDimension = array ? D3D11_RTV_DIMENSION_TEXTURE2DARRAY : D3D11_RTV_DIMENSION_TEXTURE2D;
        if (array) {
            view.Texture2DArray.FirstArraySlice = 0;
            view.Texture2DArray.ArraySize = layout.arraySize;
        }
        break;
    default:
        // Every depth slice of mip 0.
        view.ViewDimension = D3D11_RTV_DIMENSION_TEXTURE3D;
        view.Texture3D.FirstWSlice = 0;
        view.Texture3D.WSize = static_cast<UINT>(-1);
        break;
    }
    return view;
}

} // namespace

// ---- construction ----

Texture::Texture(ID3D11Resource* texture, uint32_t viewFormat) : resource_(texture), viewFormat_(viewFormat) {
    initCreated();
}

Texture::Texture(ID3D11Resource* texture, uint32_t viewFormat, uint32_t arraySlice)
    : resource_(texture), viewFormat_(viewFormat), arraySlice_(static_cast<int32_t>(arraySlice)) {
    initCreated();
}

void Texture::initCreated() {
    ++liveTextures;
    // The address as the log prints a pointer: upper-case hexadecimal, zero-padded.
    std::wostringstream name;
    name << L"created_texture" << dimensionTag(dimensionOf(resource_)) << L"_0x" << std::hex << std::uppercase
         << std::setw(sizeof(void*) * 2) << std::setfill(L'0') << reinterpret_cast<uintptr_t>(this);
    setName(name.str());
    {
        std::lock_guard<std::mutex> lock(viewCreationMutex);
        createViews(viewFormat_);
    }
    publish(TextureReady);
}

Texture::Texture(const std::wstring& path) {
    ++liveTextures;
    setName(path);
}

RefPtr<Texture> Texture::loadFile(const std::wstring& path, bool async) {
    RefPtr<Texture> texture(new Texture(path));
    if (async)
        Graphics::getInstance()->addTexLoaderJob(std::make_shared<AsyncLoad>(texture.get()));
    else
        texture->loadFromFile();
    return texture;
}

Texture::~Texture() {
    releaseDeviceObjects();
    --liveTextures;
}

// ---- the asynchronous load ----

Texture::AsyncLoad::AsyncLoad(Texture* texture)
    : AsyncJob(("loadTexture [" + texture->getNarrowName() + "]").c_str()), texture_(texture) {}

Texture::AsyncLoad::~AsyncLoad() {
    fileData_ = FileData();
}

void Texture::AsyncLoad::Run() {
    fileData_ = texture_->readFileData();
    texture_->createFromMemory(fileData_);
    fileData_ = FileData();
    texture_.reset();
}

// ---- state and views ----

bool Texture::isLoaded() const {
    return getState() == TextureReady;
}

void Texture::waitWhileLoading() const {
    while (getState() == TextureLoading)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

ID3D11ShaderResourceView* Texture::getShaderView() const {
    waitWhileLoading();
    // While released the views are being made or dropped: there is nothing to hand out.
    return getState() == TextureReleased ? nullptr : shaderView_;
}

ID3D11View* Texture::getTargetView() const {
    waitWhileLoading();
    if (getState() == TextureReleased)
        return nullptr;
    if (renderTargetView_)
        return renderTargetView_;
    return depthStencilView_;
}

ID3D11UnorderedAccessView* Texture::getUAV() {
    waitWhileLoading();
    if (getState() == TextureReleased)
        return nullptr;
    if (!unorderedAccessView_)
        createUAV();
    return unorderedAccessView_;
}

ID3D11DepthStencilView* Texture::getReadOnlyDepthStencilView() {
    waitWhileLoading();
    if (getState() == TextureReleased || !depthStencilView_)
        return nullptr;
    if (!readOnlyDepthStencilView_) {
        D3D11_DEPTH_STENCIL_VIEW_DESC view{};
        depthStencilView_->GetDesc(&view);
        const bool stencil =
            view.Format == DXGI_FORMAT_D24_UNORM_S8_UINT || view.Format == DXGI_FORMAT_D32_FLOAT_S8X24_UINT;
        view.Flags = D3D11_DSV_READ_ONLY_DEPTH | (stencil ? D3D11_DSV_READ_ONLY_STENCIL : 0u);
        ID3D11Device* device = Graphics::getInstance()->d3dDevice;
        if (!device || FAILED(device->CreateDepthStencilView(resource_, &view, &readOnlyDepthStencilView_)))
            readOnlyDepthStencilView_ = nullptr;
    }
    return readOnlyDepthStencilView_;
}

void Texture::getDesc(D3D11_TEXTURE2D_DESC* description) const {
    if (!resource_) {
        QLOG_STOP << "Texture not ready (may be still load in progress?)! ERROR!";
    }
    if (dimensionOf(resource_) == D3D11_RESOURCE_DIMENSION_TEXTURE2D)
        static_cast<ID3D11Texture2D*>(resource_)->GetDesc(description);
    else
        std::memset(description, 0, sizeof(*description));
}

void Texture::setDebugName(const std::string& name) {
    // A slice shares its resource with the array and its sibling slices: its views take the name.
    if (arraySlice_ >= 0) {
        ID3D11DeviceChild* view = depthStencilView_;
        if (!view)
            view = renderTargetView_;
        if (!view)
            view = shaderView_;
        DebugResourceNameHolder::setName(view, name);
        return;
    }
    DebugResourceNameHolder::setName(resource_, name);
}

D3D11_RESOURCE_DIMENSION Texture::getDimension() const {
    return dimensionOf(resource_);
}

// ---- loading ----

bool Texture::reload() {
    releaseDeviceObjects();
    return loadFromFile();
}

bool Texture::loadFromFile() {
    return createFromMemory(readFileData());
}

FileData Texture::readFileData() const {
    FileData file = FS::readFile(getName());
    if (file.size == 0) {
        QLOG(0) << "Real load texture [" << getNarrowName() << "] ERROR fd.length==0";
        return FileData();
    }
    return file;
}

bool Texture::createFromMemory(const FileData& file) {
    // A first load stays "loading" through the decode, so a view asked for meanwhile waits
    // for it rather than drawing without it; a reload goes through "released".
    if (getState() == TextureLoading)
        releaseObjects();
    else
        releaseDeviceObjects();
    // Published on every way out, exceptions included, so no reader is left waiting.
    struct Publisher {
        Texture* texture;
        TextureState state = TextureFailed;
        ~Publisher() { texture->publish(state); }
    } publisher{this};

    if (file.size < 4) {
        QLOG(0) << "Data size to small, createResource FAILED";
        return false;
    }
    uint32_t magic = 0;
    std::memcpy(&magic, file.data.get(), sizeof(magic));
    const bool dds = magic == ddsMagic;

    D3DX11_IMAGE_INFO info;
    std::memset(&info, 0, sizeof(info));
    // Unreadable information leaves the format 0: the views then take the resource's own.
    if (FAILED(D3DX11GetImageInfoFromMemory(file.data.get(), file.size, nullptr, &info, nullptr)))
        info.Format = DXGI_FORMAT_UNKNOWN;

    ID3D11Device* device = Graphics::getInstance()->d3dDevice;
    ID3D11Resource* created = nullptr;
    const HRESULT result =
        !device ? E_POINTER
        : dds   ? DirectX::CreateDDSTextureFromMemory(device, file.data.get(), file.size, &created, nullptr)
                : DirectX::CreateWICTextureFromMemory(device, file.data.get(), file.size, &created, nullptr);
    if (FAILED(result) || !created) {
        if (created)
            created->Release();
        QLOG(0) << "LoadTexture[" << getNarrowName() << "] "
                << (dds ? "CreateDDSTextureFromMemory" : "CreateWICTextureFromMemory")
                << " FAILED (dataLength=" << file.size << ")";
        logHRESULT(QNL_SOURCE_FILE, __LINE__, FAILED(result) ? result : E_FAIL);
        return false;
    }
    resource_ = created;
    DebugResourceNameHolder::setName(resource_, getNarrowName());
    {
        std::lock_guard<std::mutex> lock(viewCreationMutex);
        createViews(info.Format);
    }
    publisher.state = TextureReady;
    return true;
}

void Texture::createViews(uint32_t format) {
    const TextureLayout layout = layoutOf(resource_);
    ID3D11Device* device = Graphics::getInstance()->d3dDevice;
    if (!device)
        return;
    if (arraySlice_ >= 0) {
        createSliceViews(layout.bindFlags, format);
        return;
    }
    if (layout.bindFlags & D3D11_BIND_DEPTH_STENCIL) {
        const D3D11_DEPTH_STENCIL_VIEW_DESC view = depthStencilViewDescription(layout);
        if (FAILED(device->CreateDepthStencilView(resource_, &view, &depthStencilView_)) || !depthStencilView_) {
            depthStencilView_ = nullptr;
            QLOG(2) << "CreateDepthStencilView [" << " origFormat:" << getFormatName(layout.format)
                    << " resultFormat:" << getFormatName(view.Format) << "] failed!";
        }
    }
    if (layout.bindFlags & D3D11_BIND_RENDER_TARGET) {
        const D3D11_RENDER_TARGET_VIEW_DESC view = renderTargetViewDescription(layout, format);
        if (FAILED(device->CreateRenderTargetView(resource_, &view, &renderTargetView_)) || !renderTargetView_) {
            renderTargetView_ = nullptr;
            QLOG(2) << "CreateRenderTargetView [" << " format:" << getFormatName(layout.format) << "] failed!";
        }
    }
    if (layout.bindFlags & D3D11_BIND_SHADER_RESOURCE) {
        shaderView_ = Graphics::getInstance()->CreateShaderView(resource_, format);
        if (!shaderView_) {
            QLOG(2) << "RD LoadTexture CreateShaderView FAILED";
        }
    }
}

void Texture::createSliceViews(uint32_t bindFlags, uint32_t format) {
    ID3D11Device* device = Graphics::getInstance()->d3dDevice;
    const UINT slice = static_cast<UINT>(arraySlice_);
    D3D11_TEXTURE2D_DESC desc{};
    if (dimensionOf(resource_) != D3D11_RESOURCE_DIMENSION_TEXTURE2D)
        return;
    static_cast<ID3D11Texture2D*>(resource_)->GetDesc(&desc);
    if (bindFlags & D3D11_BIND_DEPTH_STENCIL) {
        D3D11_DEPTH_STENCIL_VIEW_DESC view{};
        view.Format = depthViewFormat(desc.Format);
        view.ViewDimension = D3D11_DSV_DIMENSION_TEXTURE2DARRAY;
        view.Texture2DArray = {0, slice, 1};
        if (FAILED(device->CreateDepthStencilView(resource_, &view, &depthStencilView_)))
            depthStencilView_ = nullptr;
    }
    if (bindFlags & D3D11_BIND_RENDER_TARGET) {
        D3D11_RENDER_TARGET_VIEW_DESC view{};
        view.Format = targetViewFormat(desc.Format);
        view.ViewDimension = D3D11_RTV_DIMENSION_TEXTURE2DARRAY;
        view.Texture2DArray = {0, slice, 1};
        if (FAILED(device->CreateRenderTargetView(resource_, &view, &renderTargetView_)))
            renderTargetView_ = nullptr;
    }
    if (bindFlags & D3D11_BIND_SHADER_RESOURCE) {
        D3D11_SHADER_RESOURCE_VIEW_DESC view{};
        view.Format = static_cast<DXGI_FORMAT>(typelessToView(format ? format : uint32_t(desc.Format)));
        view.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2DARRAY;
        view.Texture2DArray = {0, desc.MipLevels, slice, 1};
        if (FAILED(device->CreateShaderResourceView(resource_, &view, &shaderView_)))
            shaderView_ = nullptr;
    }
    if (!shaderView_ && !depthStencilView_ && !renderTargetView_) {
        QLOG(2) << "Texture slice " << slice << " views FAILED!";
    }
}

void Texture::createUAV() {
    D3D11_UNORDERED_ACCESS_VIEW_DESC view;
    std::memset(&view, 0, sizeof(view));
    const TextureLayout layout = layoutOf(resource_);
    switch (layout.dimension) {
    case D3D11_RESOURCE_DIMENSION_TEXTURE1D:
        view.ViewDimension = D3D11_UAV_DIMENSION_TEXTURE1D;
        view.Format = layout.format;
        break;
    case D3D11_RESOURCE_DIMENSION_TEXTURE2D:
        view.ViewDimension = D3D11_UAV_DIMENSION_TEXTURE2D;
        view.Format = layout.format;
        break;
    case D3D11_RESOURCE_DIMENSION_TEXTURE3D:
        // Every depth slice of mip 0.
        view.ViewDimension = D3D11_UAV_DIMENSION_TEXTURE3D;
        view.Format = layout.format;
        view.Texture3D.WSize = static_cast<UINT>(-1);
        break;
    default:
        break;
    }
    if (viewFormat_ != 0)
        view.Format = static_cast<DXGI_FORMAT>(viewFormat_);
    const HRESULT result =
        Graphics::getInstance()->CreateUnorderedAccessView(resource_, &view, &unorderedAccessView_);
    if (FAILED(result)) {
        unorderedAccessView_ = nullptr;
        QLOG(2) << "createUAV() FAILED. err=" << static_cast<int32_t>(result);
    }
}

void Texture::releaseDeviceObjects() {
    publish(TextureReleased);
    releaseObjects();
}

void Texture::releaseObjects() {
    releaseTextureObject(resource_);
    releaseTextureObject(shaderView_);
    releaseTextureObject(renderTargetView_);
    releaseTextureObject(depthStencilView_);
    releaseTextureObject(readOnlyDepthStencilView_);
    releaseTextureObject(unorderedAccessView_);
}

int Texture::liveCount() {
    return liveTextures.load();
}

} // namespace QNL
