#include "game/ui/ChartsTexture.h"

#include <engine/core/Log.h>

#include <algorithm>
#include <cmath>

namespace QNL {

ChartsTexture::ChartsTexture() : canvas_(static_cast<size_t>(width * height * 4)), zones_(zoneCount) {}

namespace {
ChartsTexture* theChartsTexture = nullptr;
}

ChartsTexture* ChartsTexture::getInstance() {
    if (!theChartsTexture)
        theChartsTexture = new ChartsTexture();
    return theChartsTexture;
}

void ChartsTexture::destroyInstance() {
    delete theChartsTexture;
    theChartsTexture = nullptr;
}

void ChartsTexture::clear() {
    std::fill(canvas_.begin(), canvas_.end(), 0);
}

void ChartsTexture::blendPixel(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    if (x < 0 || y < 0 || x > width - 1 || y > height - 1 || a == 0)
        return;
    uint8_t* p = &canvas_[static_cast<size_t>((y * width + x) * 4)];
    const float f = a / 255.f;
    p[0] = static_cast<uint8_t>(p[0] + (r - p[0]) * f);
    p[1] = static_cast<uint8_t>(p[1] + (g - p[1]) * f);
    p[2] = static_cast<uint8_t>(p[2] + (b - p[2]) * f);
    p[3] = static_cast<uint8_t>(std::min(255.f, p[3] + a * (1.f - p[3] / 255.f)));
}

void ChartsTexture::createZone(const std::string& name) {
    std::lock_guard<std::mutex> lock(zoneMutex_);
    for (const auto& [index, zoneName] : zoneNames_)
        if (zoneName == name)
            return;
    for (int i = 0; i < zoneCount; ++i) {
        if (!zoneNames_.count(i)) {
            zoneNames_[i] = name;
            return;
        }
    }
    QLOG(3) << "No free zone to allocate chart graph. allocateZone FAILED!";
}

void ChartsTexture::drawSeries(float bottom, const uint8_t colour[4], const std::vector<float>& values, float top) {
    if (values.size() < 2)
        return;
    if (bottom == FLT_MAX || top == -FLT_MAX) {
        bottom = *std::min_element(values.begin(), values.end());
        top = *std::max_element(values.begin(), values.end());
    }
    const float range = top - bottom;
    if (range <= 0.f)
        return;
    const size_t segments = values.size() - 1;
    for (size_t i = 0; i < segments; ++i) {
        const float x0 = static_cast<float>(width) * i / segments;
        const float x1 = static_cast<float>(width) * (i + 1) / segments;
        const float y0 = (values[i] - bottom) * height / range;
        const float y1 = (values[i + 1] - bottom) * height / range;
        const int steps = std::max(1, static_cast<int>(std::ceil(std::max(std::fabs(x1 - x0), std::fabs(y1 - y0)))));
        for (int s = 0; s <= steps; ++s) {
            const float t = static_cast<float>(s) / steps;
            blendPixel(static_cast<int>(x0 + (x1 - x0) * t), static_cast<int>(y0 + (y1 - y0) * t), colour[0],
                       colour[1], colour[2], colour[3]);
        }
    }
}

int ChartsTexture::findZone(const std::string& name) {
    std::lock_guard<std::mutex> lock(zoneMutex_);
    for (const auto& [index, zoneName] : zoneNames_)
        if (zoneName == name)
            return index;
    return -1;
}

void ChartsTexture::freeZone(int index) {
    std::lock_guard<std::mutex> lock(zoneMutex_);
    zoneNames_.erase(index);
}

void ChartsTexture::updateZone(const std::string& name) {
    const int index = findZone(name);
    if (index < 0)
        QLOG_STOP << "No zone! Update failed!";
    std::lock_guard<std::mutex> lock(textureMutex_);
    zones_[static_cast<size_t>(index)] = canvas_;
}

} // namespace QNL
