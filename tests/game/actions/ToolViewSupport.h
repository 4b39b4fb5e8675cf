// A camera straight above the middle of a 64-cell test land, so that a window pixel stands for
// a known ground point and the tools' gestures can be driven through the mouse handlers.
#pragma once

#include <engine/render/RenderView.h>
#include <engine/scene/Camera.h>
#include <game/app/Brackenmoor.h>
#include <game/app/WndFunc.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace toolview {

constexpr float ground = 2.5f;
constexpr float eyeHeight = 60.0f;
constexpr int viewSize = 640;

// Installs the view for the object's life; the process-wide view goes back as it was.
class TopDownView {
public:
    TopDownView() : savedView(QNL::renderView), savedWidth(QNL::viewWidth), savedHeight(QNL::viewHeight) {
        QNL::renderView = QNL::makeRef<QNL::RenderView>(nullptr, viewSize, viewSize);
        QNL::viewWidth = QNL::viewHeight = viewSize;
        QNL::Camera& camera = *QNL::renderView->getCamera();
        camera.lookAt(D3DXVECTOR3(32.0f, eyeHeight, 32.0f), D3DXVECTOR3(32.0f, 0.0f, 32.0f),
                      D3DXVECTOR3(0.0f, 0.0f, 1.0f));
        camera.setPerspective(90.0f, 1.0f, 0.5f);
        camera.updateMatrices();
    }
    ~TopDownView() {
        QNL::renderView = savedView;
        QNL::viewWidth = savedWidth;
        QNL::viewHeight = savedHeight;
    }
    TopDownView(const TopDownView&) = delete;
    TopDownView& operator=(const TopDownView&) = delete;

    // The pixel over ground point (x, z) of flat ground, and over the centre of cell (x, y).
    static int pxAt(float x) { return pixel(x); }
    static int pyAt(float z) { return viewSize - pixel(z); }
    static int px(int32_t x) { return pixel(static_cast<float>(x) + 0.5f); }
    static int py(int32_t y) { return viewSize - pixel(static_cast<float>(y) + 0.5f); }

private:
    static int pixel(float world) {
        const float half = static_cast<float>(viewSize) * 0.5f;
        return static_cast<int>(std::lround(half * (1.0f + (world - 32.0f) / (eyeHeight - ground))));
    }
    QNL::RefPtr<QNL::RenderView> savedView;
    int savedWidth, savedHeight;
};

// Heights of a 64-cell land flat at ground with a lake 2 m deep over x, y from..to.
inline std::vector<float> landWithLake(int from, int to) {
    std::vector<float> heights(64 * 64, ground);
    for (int y = from; y <= to; ++y)
        for (int x = from; x <= to; ++x)
            heights[static_cast<size_t>(y * 64 + x)] = -2.0f;
    return heights;
}

// The shipped main script's functions that start the tools ("function start...Tool" up to
// its closing "end"), as one chunk, so that a test calls them as the game's scripts do.
inline std::string shippedToolStarters() {
    std::ifstream in(std::string(BRK_SOURCE_DIR) + "/data/scripts/main.lua");
    std::ostringstream out;
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        if (line.rfind("function start", 0) == 0)
            inside = true;
        if (inside)
            out << line << "\n";
        if (inside && line == "end")
            inside = false;
    }
    return out.str();
}

// One function of a shipped script (the main script by default), from "function <name>(" to
// its closing "end".
inline std::string shippedFunction(const std::string& name, const std::string& script = "main.lua") {
    std::ifstream in(std::string(BRK_SOURCE_DIR) + "/data/scripts/" + script);
    std::ostringstream out;
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        if (line.rfind("function " + name + "(", 0) == 0)
            inside = true;
        if (inside)
            out << line << "\n";
        if (inside && line == "end")
            break;
    }
    return out.str();
}

} // namespace toolview
