#include "game/ui/SaveScreenshot.h"

#include <engine/gui/Direct3D11Texture.h>
#include <engine/gui/GUIManager.h>
#include <engine/core/Log.h>
#include <engine/render/Graphics.h>
#include <engine/render/RenderDevice.h>

#include <CEGUI/BasicImage.h>
#include <CEGUI/ImageManager.h>
#include <CEGUI/System.h>

namespace QNL {

namespace {

const char* const guiTextureName = "TextureLevelScreenshot";

bool guiUp() {
    return CEGUI::System::getSingletonPtr() != nullptr && GUI::Manager::getInstance()->getRenderer() != nullptr;
}

} // namespace

const char* const levelScreenshotImage = "GameImagesGroup/LevelScreenShot";
RefPtr<Texture> levelScreenshotTexture;

void scaleLevelScreenshot(const uint8_t* pixels, int width, int height, uint8_t* target, size_t pitch) {
    for (int y = 0; y < levelScreenshotHeight; ++y) {
        const size_t sourceRow = static_cast<size_t>(y) * static_cast<size_t>(height) / levelScreenshotHeight;
        const uint8_t* source = pixels + sourceRow * static_cast<size_t>(width) * 4;
        uint8_t* row = target + static_cast<size_t>(y) * pitch;
        for (int x = 0; x < levelScreenshotWidth; ++x) {
            const size_t column = static_cast<size_t>(x) * static_cast<size_t>(width) / levelScreenshotWidth;
            const uint8_t* pixel = source + column * 4;
            row[x * 4 + 0] = pixel[2];
            row[x * 4 + 1] = pixel[1];
            row[x * 4 + 2] = pixel[0];
            row[x * 4 + 3] = pixel[3];
        }
    }
}

bool createLevelScreenshot() {
    if (levelScreenshotTexture)
        return true;
    if (!guiUp())
        return false;
    CEGUI::Renderer* renderer = GUI::Manager::getInstance()->getRenderer();
    if (renderer->isTextureDefined(guiTextureName))
        renderer->destroyTexture(guiTextureName);
    auto* guiTexture = dynamic_cast<QNL_CEGUI::Direct3D11Texture*>(&renderer->createTexture(guiTextureName));
    if (!guiTexture)
        return false;
    D3D11_TEXTURE2D_DESC description{};
    description.Width = levelScreenshotWidth;
    description.Height = levelScreenshotHeight;
    description.MipLevels = 1;
    description.ArraySize = 1;
    description.Format = DXGI_FORMAT_R8G8B8A8_UNORM_SRGB;
    description.SampleDesc.Count = 1;
    description.Usage = D3D11_USAGE_DYNAMIC;
    description.BindFlags = D3D11_BIND_SHADER_RESOURCE;
    description.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
    levelScreenshotTexture = Graphics::getInstance()->CreateTexture(description, nullptr);
    if (!levelScreenshotTexture) {
        QLOG(1) << "ERROR! Can't create texture for the level screenshot";
        renderer->destroyTexture(guiTextureName);
        return false;
    }
    levelScreenshotTexture->setDebugName("GameLevel ScreenShot");
    guiTexture->setDirect3DTexture(static_cast<ID3D11Texture2D*>(levelScreenshotTexture->getResource()));
    CEGUI::ImageManager& images = CEGUI::ImageManager::getSingleton();
    if (images.isDefined(levelScreenshotImage))
        images.destroy(levelScreenshotImage);
    auto& image = static_cast<CEGUI::BasicImage&>(images.create("BasicImage", levelScreenshotImage));
    image.setArea(CEGUI::Rectf(0.0f, 0.0f, levelScreenshotWidth, levelScreenshotHeight));
    image.setAutoScaled(CEGUI::ASM_Disabled);
    image.setTexture(guiTexture);
    return true;
}

bool uploadLevelScreenshot(const uint8_t* pixels, size_t bytes, int width, int height) {
    if (!levelScreenshotTexture || !pixels || width <= 0 || height <= 0)
        return false;
    // The size comes from the save's own text: never read past the picture read from it.
    if (static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4 > bytes)
        return false;
    const boost::shared_ptr<RenderDevice>& device = Graphics::getInstance()->getRenderDevice(0);
    D3D11_MAPPED_SUBRESOURCE mapped{};
    if (FAILED(device->Map(levelScreenshotTexture, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped)))
        return false;
    scaleLevelScreenshot(pixels, width, height, static_cast<uint8_t*>(mapped.pData), mapped.RowPitch);
    device->unmapTexture(levelScreenshotTexture, 0);
    return true;
}

void releaseLevelScreenshot() {
    if (levelScreenshotTexture && guiUp()) {
        CEGUI::ImageManager& images = CEGUI::ImageManager::getSingleton();
        if (images.isDefined(levelScreenshotImage))
            images.destroy(levelScreenshotImage);
        CEGUI::Renderer* renderer = GUI::Manager::getInstance()->getRenderer();
        if (renderer->isTextureDefined(guiTextureName))
            renderer->destroyTexture(guiTextureName);
    }
    levelScreenshotTexture.reset();
}

} // namespace QNL
