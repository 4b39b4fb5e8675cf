#include "game/ui/ChartsTexture.h"

#include <engine/core/Log.h>
#include <engine/gui/Direct3D11Texture.h>
#include <engine/gui/GUIManager.h>
#include <engine/render/Graphics.h>
#include <engine/render/RenderDevice.h>
#include <engine/render/ResourceLock.h>
#include <engine/render/Texture.h>

#include <CEGUI/BasicImage.h>
#include <CEGUI/ImageManager.h>
#include <CEGUI/System.h>

#include <algorithm>
#include <cstring>

namespace QNL {

namespace {

ChartsTexture* theChartsTexture = nullptr;
// Script threads may make the first chart at once, beside the frame's look for charts.
std::mutex chartsInstanceMutex;
const char* const chartsTextureName = "TextureCharts";
constexpr size_t chartsRowBytes = ChartsTexture::width * 4;
constexpr size_t chartsCanvasBytes = chartsRowBytes * ChartsTexture::height;

// The device when the graphics run; the charts never start them.
RenderDevice* chartsRenderDevice() {
    if (!Graphics::hasInstance() || !Graphics::getInstance()->hasDevice())
        return nullptr;
    return Graphics::getInstance()->getRenderDevice(0).get();
}

CEGUI::Renderer* chartsGuiRenderer() {
    return CEGUI::System::getSingletonPtr() ? GUI::Manager::getInstance()->getRenderer() : nullptr;
}

} // namespace

ChartsTexture::ChartsTexture() : canvas_(chartsCanvasBytes, 0) {}

ChartsTexture::~ChartsTexture() {
    if (!guiTexture_ || !chartsGuiRenderer())
        return;
    CEGUI::ImageManager& images = CEGUI::ImageManager::getSingleton();
    for (const auto& entry : zoneNames_) {
        const std::string name = std::string(chartsTextureName) + "/" + entry.second;
        if (images.isDefined(name))
            images.destroy(name);
    }
    if (chartsGuiRenderer()->isTextureDefined(chartsTextureName))
        chartsGuiRenderer()->destroyTexture(chartsTextureName);
}

ChartsTexture* ChartsTexture::getInstance() {
    std::lock_guard<std::mutex> lock(chartsInstanceMutex);
    if (!theChartsTexture)
        theChartsTexture = new ChartsTexture();
    return theChartsTexture;
}

bool ChartsTexture::hasInstance() {
    std::lock_guard<std::mutex> lock(chartsInstanceMutex);
    return theChartsTexture != nullptr;
}

void ChartsTexture::destroyInstance() {
    std::lock_guard<std::mutex> lock(chartsInstanceMutex);
    delete theChartsTexture;
    theChartsTexture = nullptr;
}

void ChartsTexture::clear() {
    std::fill(canvas_.begin(), canvas_.end(), 0);
}

void ChartsTexture::blendPixel(int x, int y, unsigned c0, unsigned c1, unsigned c2, unsigned a) {
    if (x < 0 || y < 0 || x > width - 1 || y > height - 1 || a == 0)
        return;
    uint8_t* p = &canvas_[static_cast<size_t>((y * width + x) * 4)];
    const unsigned d = p[3];
    const unsigned inv = 255 - a;
    const unsigned alpha = a + d * inv / 255;
    const unsigned source[3] = {c0, c1, c2};
    for (int k = 0; k < 3; ++k)
        p[k] = static_cast<uint8_t>((source[k] * a + p[k] * d / 255 * inv) / alpha);
    p[3] = static_cast<uint8_t>(alpha);
}

void ChartsTexture::blendPixel(int x, int y, uint32_t colour, unsigned a) {
    blendPixel(x, y, colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF, a);
}

void ChartsTexture::drawLine(int x0in, int y0in, int x1in, int y1in, uint32_t colour) {
    int16_t x0 = static_cast<int16_t>(x0in), y0 = static_cast<int16_t>(y0in);
    int16_t x1 = static_cast<int16_t>(x1in), y1 = static_cast<int16_t>(y1in);
    if (y0 > y1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    blendPixel(x0, y0, colour, 255);
    int dx = x1 - x0;
    int step = 1;
    if (dx < 0) {
        dx = -dx;
        step = -1;
    }
    const int dy = y1 - y0;
    if (dy == 0) {
        for (int i = 0; i < dx; ++i) {
            x0 = static_cast<int16_t>(x0 + step);
            blendPixel(x0, y0, colour, 255);
        }
        return;
    }
    if (dx == 0) {
        for (int i = 0; i < dy; ++i)
            blendPixel(x0, ++y0, colour, 255);
        return;
    }
    if (dx == dy) {
        for (int i = 0; i < dy; ++i) {
            x0 = static_cast<int16_t>(x0 + step);
            blendPixel(x0, ++y0, colour, 255);
        }
        return;
    }
    uint16_t acc = 0;
    if (dy > dx) {
        const uint16_t adj = static_cast<uint16_t>((static_cast<uint32_t>(dx) << 16) / static_cast<uint32_t>(dy));
        for (int i = 0; i < dy - 1; ++i) {
            const uint16_t previous = acc;
            acc = static_cast<uint16_t>(acc + adj);
            if (acc <= previous)
                x0 = static_cast<int16_t>(x0 + step);
            ++y0;
            const unsigned w = acc >> 8;
            blendPixel(x0, y0, colour, 255 - w);
            blendPixel(x0 + step, y0, colour, 255 - (w ^ 255));
        }
    } else {
        const uint16_t adj = static_cast<uint16_t>((static_cast<uint32_t>(dy) << 16) / static_cast<uint32_t>(dx));
        for (int i = 0; i < dx - 1; ++i) {
            x0 = static_cast<int16_t>(x0 + step);
            const uint16_t previous = acc;
            acc = static_cast<uint16_t>(acc + adj);
            if (acc <= previous)
                ++y0;
            const unsigned w = acc >> 8;
            blendPixel(x0, y0, colour, 255 - w);
            blendPixel(x0, y0 + 1, colour, 255 - (w ^ 255));
        }
    }
    blendPixel(x1, y1, colour, 255);
}

void ChartsTexture::drawGraph(const std::vector<float>& values, uint32_t colour, float min, float max) {
    if (values.size() < 2)
        return;
    if (min == FLT_MAX)
        min = *std::min_element(values.begin(), values.end());
    if (max == -FLT_MAX)
        max = *std::max_element(values.begin(), values.end());
    // A flat series has no range: it lies on the bottom row.
    const float scale = max > min ? 1.0f / (max - min) : 0.0f;
    const unsigned segments = static_cast<unsigned>(values.size() - 1);
    const auto row = [&](float v) { return static_cast<int>((v - min) * static_cast<float>(height) * scale); };
    for (unsigned i = 0; i < segments; ++i)
        drawLine(static_cast<int>(i * width / segments), row(values[i]),
                 static_cast<int>((i * width + width) / segments), row(values[i + 1]), colour);
}

int ChartsTexture::allocateZone() {
    initTextures();
    std::lock_guard<std::mutex> lock(zoneMutex_);
    for (int i = 0; i < zoneCount; ++i) {
        if (!zoneNames_.count(i)) {
            zoneNames_[i];
            return i;
        }
    }
    // A script that makes more charts than the atlas holds gets none; the game goes on.
    QLOG(3) << "No free zone to allocate chart graph. allocateZone FAILED!";
    return -1;
}

void ChartsTexture::createZone(const std::string& name) {
    std::lock_guard<std::mutex> creation(creationMutex_);
    if (findZone(name) >= 0)
        return;
    const int zone = allocateZone();
    {
        std::lock_guard<std::mutex> lock(zoneMutex_);
        if (zone < 0) {
            refused_.insert(name);
        } else {
            refused_.erase(name);
            closed_.erase(name);
        }
    }
    if (zone < 0)
        return;
    setZoneName(zone, name);
    if (guiTexture_ && chartsGuiRenderer()) {
        const float left = static_cast<float>(zoneLeft(zone));
        const float top = static_cast<float>(zoneTop(zone));
        const std::string imageName = getZoneImageName(zone);
        CEGUI::ImageManager& images = CEGUI::ImageManager::getSingleton();
        if (images.isDefined(imageName))
            images.destroy(imageName);
        auto& image = static_cast<CEGUI::BasicImage&>(images.create("BasicImage", imageName));
        // Upside down: row 0 of the canvas is the chart's bottom.
        image.setArea(CEGUI::Rectf(left, top + height - 1, left + width - 1, top));
        image.setAutoScaled(CEGUI::ASM_Disabled);
        image.setTexture(guiTexture_);
    }
    std::unique_lock<std::mutex> canvas = lockCanvas();
    clear();
    drawLine(0, 0, 200, 100, 0xFFFFFF);
    drawLine(0, 100, 200, 0, 0xFF0000);
    drawLine(0, 100, 100, 0, 0x00FF00);
    drawLine(100, 100, 200, 0, 0x0000FF);
    uploadZone(zone);
}

void ChartsTexture::freeZone(int zone) {
    std::lock_guard<std::mutex> creation(creationMutex_);
    const std::string imageName = getZoneImageName(zone);
    {
        std::lock_guard<std::mutex> lock(zoneMutex_);
        if (!zoneNames_.count(zone))
            QLOG_STOP << "Zone " << zone << " not found in charts texture. freeZone FAILED!";
    }
    releaseZone(zone, imageName);
}

bool ChartsTexture::freeZoneNamed(const std::string& name) {
    std::lock_guard<std::mutex> creation(creationMutex_);
    const int zone = findZone(name);
    if (zone < 0)
        return false;
    releaseZone(zone, getZoneImageName(zone));
    return true;
}

void ChartsTexture::releaseZone(int zone, const std::string& imageName) {
    if (!imageName.empty() && chartsGuiRenderer() && CEGUI::ImageManager::getSingleton().isDefined(imageName))
        CEGUI::ImageManager::getSingleton().destroy(imageName);
    // A chart being drawn into the zone is uploaded before the zone goes.
    std::lock_guard<std::mutex> canvas(canvasMutex_);
    {
        std::lock_guard<std::mutex> lock(zoneMutex_);
        const auto found = zoneNames_.find(zone);
        if (found != zoneNames_.end()) {
            closed_.insert(found->second);
            zoneNames_.erase(found);
        }
    }
    pending_.erase(zone);
}

int ChartsTexture::findZone(const std::string& name) {
    std::lock_guard<std::mutex> lock(zoneMutex_);
    for (const auto& [index, zoneName] : zoneNames_)
        if (zoneName == name)
            return index;
    return -1;
}

std::map<int, std::string> ChartsTexture::getZoneNames() {
    std::lock_guard<std::mutex> lock(zoneMutex_);
    return zoneNames_;
}

void ChartsTexture::setZoneName(int zone, const std::string& name) {
    std::lock_guard<std::mutex> lock(zoneMutex_);
    zoneNames_[zone] = name;
}

std::string ChartsTexture::getZoneImageName(int zone) {
    std::lock_guard<std::mutex> lock(zoneMutex_);
    const auto found = zoneNames_.find(zone);
    return found == zoneNames_.end() ? std::string() : std::string(chartsTextureName) + "/" + found->second;
}

void ChartsTexture::updateZone(const std::string& name) {
    const int zone = findZone(name);
    if (zone < 0) {
        bool refused = false, closed = false;
        {
            std::lock_guard<std::mutex> lock(zoneMutex_);
            refused = refused_.count(name) != 0;
            closed = closed_.count(name) != 0;
        }
        // A chart the full atlas had no zone for is not drawn; the game goes on.
        if (refused) {
            QLOG(3) << "No zone! Update failed!";
            return;
        }
        // Nor one that was closed (perhaps by another thread while this one drew it).
        if (closed) {
            QLOG(2) << "Chart " << name << " is closed: update skipped";
            return;
        }
        QLOG_STOP << "No zone! Update failed!";
    }
    uploadZone(zone);
}

bool ChartsTexture::isKnownChart(const std::string& name) {
    std::lock_guard<std::mutex> lock(zoneMutex_);
    if (refused_.count(name) || closed_.count(name))
        return true;
    for (const auto& entry : zoneNames_)
        if (entry.second == name)
            return true;
    return false;
}

void ChartsTexture::uploadZone(int zone) {
    RenderDevice* device = chartsRenderDevice();
    if (device && device->isRenderThread() && upload_) {
        pending_.erase(zone);
        uploadNow(zone, canvas_.data());
        return;
    }
    // Another thread (or no device yet): the render thread uploads this canvas later.
    pending_[zone] = canvas_;
}

void ChartsTexture::uploadPending() {
    RenderDevice* device = chartsRenderDevice();
    if (!device || !device->isRenderThread() || !upload_)
        return;
    std::lock_guard<std::mutex> canvas(canvasMutex_);
    for (const auto& [zone, pixels] : pending_)
        uploadNow(zone, pixels.data());
    pending_.clear();
}

size_t ChartsTexture::pendingCount() {
    std::lock_guard<std::mutex> canvas(canvasMutex_);
    return pending_.size();
}

std::vector<uint8_t> ChartsTexture::pendingPixels(int zone) {
    std::lock_guard<std::mutex> canvas(canvasMutex_);
    const auto found = pending_.find(zone);
    return found == pending_.end() ? std::vector<uint8_t>() : found->second;
}

void ChartsTexture::uploadNow(int zone, const uint8_t* pixels) {
    RenderDevice* device = chartsRenderDevice();
    D3D11_MAPPED_SUBRESOURCE mapped{};
    if (FAILED(device->Map(upload_, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped))) {
        QLOG(3) << "Charts texture update failed [zone: " << zone << "]";
        return;
    }
    for (int row = 0; row < height; ++row)
        std::memcpy(static_cast<uint8_t*>(mapped.pData) + static_cast<size_t>(row) * mapped.RowPitch,
                    pixels + static_cast<size_t>(row) * chartsRowBytes, chartsRowBytes);
    device->unmapTexture(upload_, 0);
    const D3D11_BOX region{0, 0, 0, width, height, 1};
    ResourceLock lock(device);
    device->getContext()->CopySubresourceRegion(atlas_->getResource(), 0, static_cast<UINT>(zoneLeft(zone)),
                                                static_cast<UINT>(zoneTop(zone)), 0, upload_->getResource(), 0,
                                                &region);
}

void ChartsTexture::initTextures() {
    std::lock_guard<std::mutex> lock(textureMutex_);
    if (atlas_ || !chartsRenderDevice())
        return;
    if (CEGUI::Renderer* renderer = chartsGuiRenderer()) {
        if (renderer->isTextureDefined(chartsTextureName))
            renderer->destroyTexture(chartsTextureName);
        guiTexture_ = dynamic_cast<QNL_CEGUI::Direct3D11Texture*>(&renderer->createTexture(chartsTextureName));
    }
    D3D11_TEXTURE2D_DESC description{};
    description.Width = atlasSide;
    description.Height = atlasSide;
    description.MipLevels = 1;
    description.ArraySize = 1;
    description.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    description.SampleDesc.Count = 1;
    description.Usage = D3D11_USAGE_DEFAULT;
    description.BindFlags = D3D11_BIND_SHADER_RESOURCE;
    atlas_ = Graphics::getInstance()->CreateTexture(description, nullptr);
    if (!atlas_)
        return;
    atlas_->setDebugName("Charts texture");
    if (guiTexture_)
        guiTexture_->setDirect3DTexture(static_cast<ID3D11Texture2D*>(atlas_->getResource()));
    description.Width = uploadWidth;
    description.Height = uploadHeight;
    description.Usage = D3D11_USAGE_DYNAMIC;
    description.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
    upload_ = Graphics::getInstance()->CreateTexture(description, nullptr);
    if (upload_)
        upload_->setDebugName("Single chart texture");
}

} // namespace QNL
