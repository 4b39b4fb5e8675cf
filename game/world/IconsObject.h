// The status icons over one building or citizen: one entry per icon of the owner's kind (a
// shown flag, a tooltip and, once needed, an image window on the GUI layer "icons"). Every
// frame update projects the owner's anchor to the screen, lays the shown icons out in a row
// above it and fades them with the camera's distance; a left click on an icon while the city
// tool is active selects the owner.
//
// Threads: the windows are made, moved, given their tooltips and destroyed on the main
// thread; showIcon and isIconShown only touch the flag and setIconTooltip only the kept text,
// so they may come from workers. Owners hand their object to the map, which deletes it.
#pragma once

#include "game/world/BaseObject.h"
#include "game/world/IconsConfig.h"

#include <plat/d3dx.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace CEGUI {
class EventArgs;
class Window;
} // namespace CEGUI

namespace QNL {

class Camera;

class IconsObject {
public:
    // Display modes of update.
    static constexpr int modeShow = 0;
    static constexpr int modeHide = 1;
    static constexpr int modeAlpha = 2;

    struct Icon {
        CEGUI::Window* window = nullptr;
        // Set by workers while the main thread lays the icons out.
        std::atomic<bool> shown{false};
        // Under tooltipsMutex; pending until update gives it to the window.
        std::string tooltip;
        bool tooltipPending = false;
    };

    IconsObject(ObjectUID owner, const IconSet& set);
    ~IconsObject();
    IconsObject(const IconsObject&) = delete;
    IconsObject& operator=(const IconsObject&) = delete;

    bool showIcon(uint32_t index, bool shown);
    bool isIconShown(uint32_t index) const;
    // A shown icon whose window holds the mouse cursor now (main thread).
    bool isMouseOverShownIcon() const;
    // Kept at once; localized into the window (when it exists) at the next update.
    void setIconTooltip(uint32_t index, const std::string& text);
    // Places, fades, shows and hides the icons for the current render camera.
    void update(float nearDistance, float farDistance, int mode, const D3DXVECTOR3& anchor, float lift);
    void update(float nearDistance, float farDistance, int mode, const D3DXVECTOR3& anchor, float lift,
                const Camera& camera);
    CEGUI::Window* createIcon(uint32_t index, const std::string& tooltip);

    ObjectUID getOwner() const { return owner; }
    const Icon& getIcon(uint32_t index) const { return icons.at(index); }

    static std::atomic<int64_t> liveCount;

private:
    void checkIndex(uint32_t index, const char* operation) const;
    // The scripts' indices: one beyond the set is logged and changes nothing.
    bool admitsScriptIndex(uint32_t index, const char* operation) const;
    void hideAll();
    // Gives the windows the tooltips set since the last update (main thread).
    void applyTooltips();
    std::string tooltipOf(uint32_t index) const;
    bool onClick(const CEGUI::EventArgs& args);

    ObjectUID owner;
    std::vector<Icon> icons;
    const IconSet* set;
    // Guards the icons' tooltip texts and marks; a leaf lock, no GUI call is made under it.
    mutable std::mutex tooltipsMutex;
    std::atomic<bool> tooltipsPending{false};
};

} // namespace QNL
