// The first-person bar (layer "firstlook_hud"): up to six ability buttons from
// cfg/abilitiesButtons.csv ("Action1".."Action6", renamed to their ids for the scripts), dimmed
// while an ability runs; the ability's charge; the controlled citizen's work icon, carried
// resource with its amount and capacity, dress and tool wear and hunger. The charge is written
// every frame, the rest at most every 100 ms of game frame time while the bar shows.
//
// Main thread only.
#pragma once

#include "game/ui/WindowGame.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace QNL {

class WindowFirstPerson : public WindowGame {
public:
    static constexpr uint32_t refreshPeriodMs = 100;

    // One usable row of the buttons' table.
    struct AbilityButtonRecord {
        std::string id, ability, tooltip, icon, iconDisabled, name;
        int32_t sequence = 0;
    };

    WindowFirstPerson();

    // Fills the buttons from the table, finds the bar's widgets and translates the tree.
    void init() override;
    // update with the game clock's frame step, under the guard "WindowFirstPerson.onUpdate".
    void onUpdate() override;
    void update(uint32_t elapsedMs);

    // The table's usable rows ordered by sequence (equal sequences keep the file order).
    static std::vector<AbilityButtonRecord> readButtons(const std::wstring& path);

    uint32_t refreshCountdown = 0;
    std::vector<std::pair<std::string, CEGUI::Window*>> abilityButtons;

protected:
    // A plain bar, not a titled window: coming to the front tells the game nothing.
    bool onWindowActivated(const CEGUI::EventArgs&) override { return false; }
    bool onWindowDeactivated(const CEGUI::EventArgs&) override { return false; }

private:
    CEGUI::Window* charge_ = nullptr;
    CEGUI::Window* work_ = nullptr;
    CEGUI::Window* item_ = nullptr;
    CEGUI::Window* itemBar_ = nullptr;
    CEGUI::Window* clothImage_ = nullptr;
    CEGUI::Window* clothBar_ = nullptr;
    CEGUI::Window* toolImage_ = nullptr;
    CEGUI::Window* toolBar_ = nullptr;
    CEGUI::Window* hungerBar_ = nullptr;
};

} // namespace QNL
