// The inventory pick-up window (layer "firstlook_hud"): what a building stores, one item per
// resource; a click on an item turns to the quantity view, whose slider is limited by the
// stock and by what the controlled citizen can still carry, and "res_ok" has the citizen take
// that many. The window holds the building and the citizen weakly and closes at its next
// refresh (every second of game frame time) when either is gone or the citizen has left the
// building's area; every close plays the close sound and gives the cursor back its visibility.
//
// Main thread only.
#pragma once

#include "game/ui/HudWindow.h"

#include <cstdint>
#include <memory>
#include <string>

namespace QNL {

class Building;
class Human;
class LiveObject;

class WindowInventoryPickup : public HudWindow {
public:
    static constexpr uint32_t refreshPeriodMs = 1000;

    WindowInventoryPickup();
    ~WindowInventoryPickup() override;

    void init() override;
    // Opens the window for the building and the citizen, shown and modal, with the cursor.
    void open(Building* source, Human* taker);
    // Rebuilds the list and limits the slider by the stock again.
    void fill();
    // update with the game clock's frame step, under the guard "WindowInventoryPickup.onUpdate".
    void onUpdate() override;
    void update(uint32_t elapsedMs);

    // How many units of that weight fit beside what is carried; nothing when the citizen
    // carries its capacity or more, no limit for a weightless resource.
    static uint32_t freeUnits(uint32_t capacity, uint32_t carried, uint32_t weight);

    bool onItemClick(const CEGUI::EventArgs& args);
    bool onTakeClick(const CEGUI::EventArgs& args);
    bool onCancelClick(const CEGUI::EventArgs& args);
    bool onSliderChanged(const CEGUI::EventArgs& args);
    bool onHidden(const CEGUI::EventArgs& args);
    bool onClose(const CEGUI::EventArgs& args);

    Building* getSource() const { return source_.lock().get(); }
    Human* getTaker() const;
    uint32_t refreshElapsed = 0;

private:
    CEGUI::Window* item(size_t index) const;
    void setItemCount(size_t count);

    bool savedCursorVisible_ = true;
    std::weak_ptr<Building> source_;
    std::weak_ptr<LiveObject> taker_;
};

} // namespace QNL
