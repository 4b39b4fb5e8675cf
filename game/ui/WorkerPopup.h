// A speech bubble above a citizen for a while: a text, or the icons of the foods the citizen
// wants. The window manager owns the popups, updates them each frame and destroys a bubble
// whose time has run out. Main thread only.
#pragma once

#include <plat/d3dx.h>

#include <cstdint>
#include <string>
#include <vector>

namespace CEGUI {
class Window;
}

namespace QNL {

class Human;

class WorkerPopup {
public:
    // Makes the bubble (width and height in pixels, 0 for the defaults); an empty description
    // shows the foods the citizen's first three food entries agree on.
    WorkerPopup(const std::string& description, Human* citizen, uint32_t time, uint32_t width, uint32_t height);
    WorkerPopup(const WorkerPopup&) = delete;
    WorkerPopup& operator=(const WorkerPopup&) = delete;

    // Counts the time down and keeps the bubble over the citizen's head on the screen; the
    // popup ends when its time is over, its citizen is gone or is the selected object.
    void update(uint32_t ms);
    // Places the bubble for the anchor's device point (x, y in -1..1, depth z in 0..1);
    // hidden off the screen.
    void placeAtDevicePoint(const D3DXVECTOR3& device);
    // Hides the bubble and ends the popup.
    void close();

    // The foods that the first entries (up to three) of the food list agree on, in the
    // first entry's order; a later entry never removes the last candidate.
    static std::vector<std::string> wantedFoods(const std::vector<uint32_t>& foodTypes);

    uint32_t getUID() const { return uid_; }
    uint32_t getRemaining() const { return remaining_; }
    CEGUI::Window* getBubble() const { return bubble_; }
    // The bubble is taken away (the window manager destroys it).
    CEGUI::Window* releaseBubble();

private:
    uint32_t uid_ = 0;
    uint32_t remaining_ = 0;
    CEGUI::Window* bubble_ = nullptr;
};

} // namespace QNL
