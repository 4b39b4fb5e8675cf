// The chart atlas: one canvas of 316 x 109 pixels (RGBA bytes) copied into named zones.
// (The least that the building charts need; the texture upload comes with the windows.)
#pragma once

#include <cfloat>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace QNL {

class ChartsTexture {
public:
    static constexpr int width = 316;
    static constexpr int height = 109;
    static constexpr int zoneCount = 36;

    ChartsTexture();
    static ChartsTexture* getInstance();
    static void destroyInstance();

    void clear();
    void blendPixel(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    void createZone(const std::string& name);
    // Draws the values as a polyline across the width; bottom/top are taken from the values
    // when passed as FLT_MAX and -FLT_MAX.
    void drawSeries(float bottom, const uint8_t colour[4], const std::vector<float>& values, float top);
    int findZone(const std::string& name);
    void freeZone(int index);
    // Copies the canvas into the named zone; stops when the name has no zone.
    void updateZone(const std::string& name);

    const uint8_t* pixel(int x, int y) const { return &canvas_[static_cast<size_t>((y * width + x) * 4)]; }
    const std::vector<uint8_t>& zonePixels(int index) const { return zones_[static_cast<size_t>(index)]; }

private:
    std::vector<uint8_t> canvas_;
    std::mutex zoneMutex_;
    std::mutex textureMutex_;
    std::mutex canvasMutex_;
    std::map<int, std::string> zoneNames_;
    std::vector<std::vector<uint8_t>> zones_;
};

} // namespace QNL
