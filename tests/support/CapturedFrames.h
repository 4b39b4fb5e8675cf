// The pictures that the device writes while BRK_D3D_CAPTURE names a folder, one PNG file per
// presented frame ("frame-00000.png", ...), read back through the graphics device.
#pragma once

#include <engine/render/Graphics.h>
#include <engine/render/RenderDevice.h>
#include <engine/render/ResourceLock.h>

#include <plat/testing/config.h>
#include <plat/texload.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace testsupport {

// From now on every presented frame is written into the folder, emptied first (the config
// goes with plat::testing::resetConfig, the folder with the test).
inline void startCaptures(const std::string& folder) {
    plat::testing::setConfig("BRK_D3D_CAPTURE", folder.c_str());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
}

// Frames are no longer written.
inline void stopCaptures() {
    plat::testing::setConfig("BRK_D3D_CAPTURE", "");
}

struct CapturedFrame {
    int width = 0;
    int height = 0;
    // RGBA words (red lowest), row by row; empty when the picture is missing or unreadable.
    std::vector<uint32_t> pixels;
};

// A picture the device wrote, by its path.
inline CapturedFrame readCapturedPicture(const std::string& path) {
    CapturedFrame frame;
    std::ifstream file(path, std::ios::binary);
    const std::string png((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (png.empty())
        return frame;
    QNL::Graphics* graphics = QNL::Graphics::getInstance();
    ID3D11Device* d3d = graphics->getD3DDevice();
    ID3D11Resource* texture = nullptr;
    if (FAILED(DirectX::CreateWICTextureFromMemory(d3d, reinterpret_cast<const uint8_t*>(png.data()),
                                                   png.size(), &texture, nullptr)))
        return frame;
    D3D11_TEXTURE2D_DESC description{};
    static_cast<ID3D11Texture2D*>(texture)->GetDesc(&description);
    description.Usage = D3D11_USAGE_STAGING;
    description.BindFlags = 0;
    description.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    description.MipLevels = 1;
    description.MiscFlags = 0;
    ID3D11Texture2D* staging = nullptr;
    if (SUCCEEDED(d3d->CreateTexture2D(&description, nullptr, &staging))) {
        const boost::shared_ptr<QNL::RenderDevice>& device = graphics->getDevice(0);
        QNL::ResourceLock lock(device.get());
        ID3D11DeviceContext* context = device->getContext();
        context->CopySubresourceRegion(staging, 0, 0, 0, 0, texture, 0, nullptr);
        D3D11_MAPPED_SUBRESOURCE mapped{};
        if (SUCCEEDED(context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped))) {
            frame.width = static_cast<int>(description.Width);
            frame.height = static_cast<int>(description.Height);
            frame.pixels.assign(size_t(description.Width) * description.Height, 0);
            for (UINT row = 0; row < description.Height; ++row)
                std::memcpy(&frame.pixels[size_t(row) * description.Width],
                            static_cast<const uint8_t*>(mapped.pData) + size_t(row) * mapped.RowPitch,
                            size_t(description.Width) * 4);
            context->Unmap(staging, 0);
        }
        staging->Release();
    }
    texture->Release();
    return frame;
}

// Presented frame `index` of the capture folder.
inline CapturedFrame readCapturedFrame(const std::string& folder, int index) {
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%05d.png", index);
    return readCapturedPicture(folder + name);
}

} // namespace testsupport
