#include "engine/gui/Direct3D11Texture.h"

#include "engine/gui/Direct3D11Renderer.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/ResourceLock.h"

#include <CEGUI/DataContainer.h>
#include <CEGUI/Exceptions.h>
#include <CEGUI/ImageCodec.h>
#include <CEGUI/Rect.h>
#include <CEGUI/ResourceProvider.h>
#include <CEGUI/System.h>

#include <cstring>
#include <vector>

namespace QNL_CEGUI {

namespace {

// The Direct3D format of a GUI pixel format, DXGI_FORMAT_UNKNOWN when unsupported.
DXGI_FORMAT formatOf(CEGUI::Texture::PixelFormat format) {
    switch (format) {
    case CEGUI::Texture::PF_RGB:
    case CEGUI::Texture::PF_RGBA:
        return DXGI_FORMAT_R8G8B8A8_UNORM_SRGB;
    case CEGUI::Texture::PF_RGBA_DXT1:
        return DXGI_FORMAT_BC1_UNORM;
    case CEGUI::Texture::PF_RGBA_DXT3:
        return DXGI_FORMAT_BC2_UNORM;
    case CEGUI::Texture::PF_RGBA_DXT5:
        return DXGI_FORMAT_BC3_UNORM;
    default:
        return DXGI_FORMAT_UNKNOWN;
    }
}

// The row pitch of source data of the format and width.
UINT pitchOf(CEGUI::Texture::PixelFormat format, float width) {
    const UINT w = static_cast<UINT>(width);
    switch (format) {
    case CEGUI::Texture::PF_RGBA_DXT1:
        return ((w + 3) / 4) * 8;
    case CEGUI::Texture::PF_RGBA_DXT3:
    case CEGUI::Texture::PF_RGBA_DXT5:
        return ((w + 3) / 4) * 16;
    default:
        return w * 4;
    }
}

} // namespace

Direct3D11Texture::Direct3D11Texture(Direct3D11Renderer& owner, const CEGUI::String& name)
    : owner_(owner), name_(name) {}

Direct3D11Texture::Direct3D11Texture(Direct3D11Renderer& owner, const CEGUI::String& name,
                                     const CEGUI::String& filename, const CEGUI::String& resourceGroup)
    : owner_(owner), name_(name) {
    loadFromFile(filename, resourceGroup);
}

Direct3D11Texture::Direct3D11Texture(Direct3D11Renderer& owner, const CEGUI::String& name, const CEGUI::Sizef& size)
    : owner_(owner), name_(name) {
    D3D11_TEXTURE2D_DESC description{};
    description.Width = static_cast<UINT>(size.d_width);
    description.Height = static_cast<UINT>(size.d_height);
    description.MipLevels = 1;
    description.ArraySize = 1;
    description.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    description.SampleDesc.Count = 1;
    description.SampleDesc.Quality = 0;
    description.Usage = D3D11_USAGE_DEFAULT;
    description.BindFlags = D3D11_BIND_SHADER_RESOURCE;
    if (FAILED(owner_.getDevice()->CreateTexture2D(&description, nullptr, &texture_)) || !texture_) {
        texture_ = nullptr;
        throw RendererException("Failed to create texture with specified size.");
    }
    createShaderView();
    updateSizes(size);
}

Direct3D11Texture::~Direct3D11Texture() {
    releaseTexture();
}

void Direct3D11Texture::releaseTexture() {
    if (shaderView_) {
        shaderView_->Release();
        shaderView_ = nullptr;
    }
    if (texture_) {
        texture_->Release();
        texture_ = nullptr;
    }
}

void Direct3D11Texture::createShaderView() {
    if (shaderView_) {
        shaderView_->Release();
        shaderView_ = nullptr;
    }
    if (!texture_)
        return;
    D3D11_TEXTURE2D_DESC description{};
    texture_->GetDesc(&description);
    D3D11_SHADER_RESOURCE_VIEW_DESC view{};
    view.Format = description.Format;
    view.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2D;
    view.Texture2D.MostDetailedMip = 0;
    view.Texture2D.MipLevels = description.MipLevels;
    if (FAILED(owner_.getDevice()->CreateShaderResourceView(texture_, &view, &shaderView_)))
        shaderView_ = nullptr;
}

void Direct3D11Texture::updateSizes(const CEGUI::Sizef& dataSize) {
    size_ = CEGUI::Sizef(0.0f, 0.0f);
    if (texture_) {
        D3D11_TEXTURE2D_DESC description{};
        texture_->GetDesc(&description);
        size_ = CEGUI::Sizef(static_cast<float>(description.Width), static_cast<float>(description.Height));
    }
    dataSize_ = dataSize;
    updateTexelScaling();
}

void Direct3D11Texture::updateTexelScaling() {
    texelScaling_ = CEGUI::Vector2f(1.0f / size_.d_width, 1.0f / size_.d_height);
}

void Direct3D11Texture::setOriginalDataSize(const CEGUI::Sizef& size) {
    dataSize_ = size;
    updateTexelScaling();
}

void Direct3D11Texture::setDirect3DTexture(ID3D11Texture2D* texture) {
    if (texture != texture_) {
        releaseTexture();
        dataSize_ = CEGUI::Sizef(0.0f, 0.0f);
        texture_ = texture;
        if (texture_)
            texture_->AddRef();
    }
    createShaderView();
    updateSizes(CEGUI::Sizef(0.0f, 0.0f));
    dataSize_ = size_;
}

void Direct3D11Texture::loadFromFile(const CEGUI::String& filename, const CEGUI::String& resourceGroup) {
    CEGUI::System* system = CEGUI::System::getSingletonPtr();
    if (!system)
        throw RendererException("CEGUI::System object has not been created!");
    CEGUI::RawDataContainer data;
    system->getResourceProvider()->loadRawDataContainer(filename, data, resourceGroup);
    CEGUI::ImageCodec& codec = system->getImageCodec();
    CEGUI::Texture* result = nullptr;
    try {
        // A file that could not be read is a failed load; the codec is not given empty data.
        if (data.getDataPtr() && data.getSize() > 0)
            result = codec.load(data, this);
    } catch (...) {
        system->getResourceProvider()->unloadRawDataContainer(data);
        throw;
    }
    system->getResourceProvider()->unloadRawDataContainer(data);
    if (!result)
        throw RendererException(codec.getIdentifierString() + " failed to load image '" + filename + "'.");
}

void Direct3D11Texture::loadFromMemory(const void* buffer, const CEGUI::Sizef& bufferSize, PixelFormat format) {
    if (!isPixelFormatSupported(format))
        throw CEGUI::InvalidRequestException("Data was supplied in an unsupported pixel format.");
    releaseTexture();

    const UINT width = static_cast<UINT>(bufferSize.d_width);
    const UINT height = static_cast<UINT>(bufferSize.d_height);
    std::vector<uint8_t> expanded;
    const void* pixels = buffer;
    if (format == PF_RGB) {
        expanded.resize(static_cast<size_t>(width) * height * 4);
        const uint8_t* source = static_cast<const uint8_t*>(buffer);
        for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
            expanded[i * 4 + 0] = source[i * 3 + 0];
            expanded[i * 4 + 1] = source[i * 3 + 1];
            expanded[i * 4 + 2] = source[i * 3 + 2];
            expanded[i * 4 + 3] = 0xFF;
        }
        pixels = expanded.data();
    }

    D3D11_TEXTURE2D_DESC description{};
    description.Width = width;
    description.Height = height;
    description.MipLevels = 1;
    description.ArraySize = 1;
    description.Format = formatOf(format);
    description.SampleDesc.Count = 1;
    description.SampleDesc.Quality = 0;
    description.Usage = D3D11_USAGE_DEFAULT;
    description.BindFlags = D3D11_BIND_SHADER_RESOURCE;
    D3D11_SUBRESOURCE_DATA data{};
    data.pSysMem = pixels;
    data.SysMemPitch = pitchOf(format, bufferSize.d_width);
    const HRESULT result = owner_.getDevice()->CreateTexture2D(&description, &data, &texture_);
    expanded.clear();
    expanded.shrink_to_fit();
    if (FAILED(result) || !texture_) {
        texture_ = nullptr;
        updateSizes(CEGUI::Sizef(0.0f, 0.0f));
        throw RendererException("Failed to create texture from memory buffer.");
    }
    createShaderView();
    updateSizes(bufferSize);
}

void Direct3D11Texture::copyPixelsSwapRB(const void* source, void* destination, const CEGUI::Sizef& size,
                                         uint32_t sourcePitch) {
    const uint8_t* from = static_cast<const uint8_t*>(source);
    uint32_t* to = static_cast<uint32_t*>(destination);
    const uint32_t width = static_cast<uint32_t>(size.d_width);
    const uint32_t pitch = sourcePitch & ~3u;
    for (uint32_t row = 0; row < size.d_height; ++row) {
        for (uint32_t column = 0; column < width; ++column) {
            uint32_t pixel;
            std::memcpy(&pixel, from + static_cast<size_t>(column) * 4, 4);
            to[column] = (pixel & 0xFF00FF00u) | ((pixel & 0x00FF0000u) >> 16) | ((pixel & 0x000000FFu) << 16);
        }
        from += pitch;
        to += width;
    }
}

void Direct3D11Texture::blitFromMemory(const void* sourceData, const CEGUI::Rectf& area) {
    if (!texture_)
        return;
    const CEGUI::Sizef size(static_cast<float>(static_cast<uint32_t>(area.getWidth())),
                            static_cast<float>(static_cast<uint32_t>(area.getHeight())));
    const uint32_t width = static_cast<uint32_t>(size.d_width);
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<uint32_t>(size.d_height));
    copyPixelsSwapRB(sourceData, pixels.data(), size, width * 4);
    D3D11_BOX box{};
    box.left = static_cast<UINT>(area.left());
    box.top = static_cast<UINT>(area.top());
    box.right = static_cast<UINT>(area.right());
    box.bottom = static_cast<UINT>(area.bottom());
    box.front = 0;
    box.back = 1;
    QNL::RenderDevice& device = owner_.getRenderDevice();
    QNL::ResourceLock lock(&device);
    device.getContext()->UpdateSubresource(texture_, 0, &box, pixels.data(), width * 4, 0);
}

void Direct3D11Texture::blitToMemory(void* targetData) {
    if (!texture_)
        return;
    D3D11_TEXTURE2D_DESC description{};
    texture_->GetDesc(&description);
    description.Usage = D3D11_USAGE_STAGING;
    description.BindFlags = 0;
    description.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    description.MiscFlags = 0;
    ID3D11Texture2D* staging = nullptr;
    const char* message = nullptr;
    if (FAILED(owner_.getDevice()->CreateTexture2D(&description, nullptr, &staging)) || !staging) {
        staging = nullptr;
        message = "ID3D11Device::CreateTexture2D failed for 'offscreen'.";
    } else {
        QNL::RenderDevice& device = owner_.getRenderDevice();
        QNL::ResourceLock lock(&device);
        ID3D11DeviceContext* context = device.getContext();
        context->CopyResource(staging, texture_);
        D3D11_MAPPED_SUBRESOURCE mapped{};
        if (FAILED(context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped))) {
            message = "ID3D11Texture2D::Map failed.";
        } else {
            copyPixelsSwapRB(mapped.pData, targetData,
                             CEGUI::Sizef(static_cast<float>(description.Width), static_cast<float>(description.Height)),
                             mapped.RowPitch);
            context->Unmap(staging, 0);
        }
    }
    if (staging)
        staging->Release();
    if (message)
        throw RendererException(message);
}

bool Direct3D11Texture::isPixelFormatSupported(const PixelFormat format) const {
    return formatOf(format) != DXGI_FORMAT_UNKNOWN;
}

} // namespace QNL_CEGUI
