// The minimap window (layer "game_hud"): the window manager's minimap picture in "mapImage"
// (128 x 128 pixels for the whole map), a crosshair at the camera, icons for a tornado,
// burning buildings and sickness, and the mouse: a left click or a drag on the picture, or a
// left press on an icon, moves the camera there.
//
// `setCameraView` runs in the frame's minimap job on a worker and asks for a redraw only when
// the view moved by a picture pixel; the points it keeps are guarded by the view lock. The
// rest runs on the main thread; the frame calls `update` with the frame's real milliseconds.
#pragma once

#include "game/ui/HudWindow.h"

#include <plat/d3dx.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace QNL {

class WindowMiniMap : public HudWindow {
public:
    static constexpr uint32_t iconRefreshMs = 1000;
    static constexpr float iconSide = 11.0f;

    WindowMiniMap();

    // Wires "mapImage"'s mouse events and makes the two crosshair lines.
    void init() override;
    // update with the game clock's frame time (guarded, "WindowMiniMap.onUpdate").
    void onUpdate() override;
    // The icons, then the crosshair at the eye point within the land size.
    void update(uint32_t elapsedMs);

    // The camera's eye and a point on each edge of its view, (x, height, z) in map units.
    void setCameraView(const D3DXVECTOR3& eye, const D3DXVECTOR3& left, const D3DXVECTOR3& right);
    D3DXVECTOR3 getEyePoint() const;
    // The user map to tint into the picture; empty: none. Asks for a redraw.
    void setUserMap(const std::string& name);
    void clearUserMap() { setUserMap(std::string()); }
    const std::string& getUserMap() const { return userMapName; }
    void hideIcons();
    bool onClose(const CEGUI::EventArgs& args);

    // The map point under the picture point (lx, ly) of a w x h picture of a map of side m.
    static D3DXVECTOR2 pictureToMap(float lx, float ly, float w, float h, float mapSize);
    // The top-left picture pixel of an icon at the map point of a map of side m.
    static D3DXVECTOR2 iconPlace(float x, float y, uint32_t mapSize);

    bool isDragging() const { return dragging; }
    CEGUI::Window* getHorizontalLine() const { return horizontalLine; }
    CEGUI::Window* getVerticalLine() const { return verticalLine; }
    CEGUI::Window* getTornadoIcon() const { return tornadoIcon; }
    const std::vector<CEGUI::Window*>& getFireIcons() const { return fireIcons; }
    const std::vector<CEGUI::Window*>& getSickIcons() const { return sickIcons; }

private:
    void updateIcons(uint32_t elapsedMs);
    void rebuildEventIcons();
    CEGUI::Window* createIcon(const std::string& image);
    CEGUI::Window* createLine(float width, float height);
    // An icon of the pool at the index (made when the pool is that short), placed at the
    // map point and shown; the index advances when there is one.
    void showPooled(std::vector<CEGUI::Window*>& pool, size_t& index, const char* image, float x, float y,
                    uint32_t mapSize);
    void placeIcon(CEGUI::Window* icon, float x, float y, uint32_t mapSize);
    // The map point under the mouse of a mouse event on "mapImage".
    bool mapPointUnderMouse(const CEGUI::EventArgs& args, D3DXVECTOR2& point) const;
    bool onMapClicked(const CEGUI::EventArgs& args);
    bool onMapMouseMove(const CEGUI::EventArgs& args);
    bool onMapMouseDown(const CEGUI::EventArgs& args);
    bool onMapMouseUp(const CEGUI::EventArgs& args);
    bool onMapMouseLeaves(const CEGUI::EventArgs& args);
    bool onIconMouseDown(const CEGUI::EventArgs& args);

    std::string userMapName;
    mutable std::mutex viewLock_;
    D3DXVECTOR3 eyePoint{-1.0e9f, 0.0f, -1.0e9f};
    D3DXVECTOR3 leftPoint{-1.0e9f, 0.0f, -1.0e9f};
    D3DXVECTOR3 rightPoint{-1.0e9f, 0.0f, -1.0e9f};
    bool dragging = false;
    uint32_t iconRefreshCountdown = 0;
    std::vector<CEGUI::Window*> fireIcons;
    std::vector<CEGUI::Window*> sickIcons;
    CEGUI::Window* tornadoIcon = nullptr;
    CEGUI::Window* horizontalLine = nullptr;
    CEGUI::Window* verticalLine = nullptr;
};

} // namespace QNL
