// The resting tool of first-person citizen mode: the tool the action manager installs by
// default. Every 300 ms it asks what the controlled citizen can do in front of it, for the
// mouse-button help; a click of the physical left button performs that action (for either
// hand setting), another button only asks again, and the physical right button opens the
// pick-up window for the building the citizen could take from. The answer fills the window
// manager's big help.
#pragma once

#include "game/actions/Action.h"

#include <cstdint>
#include <string>

namespace QNL {

class ActionCitizenGame : public Action {
public:
    ActionCitizenGame();
    // Hides the pick-up window and the big help; shows the GUI cursor again.
    ~ActionCitizenGame() override;
    // A fresh controller; the GUI cursor hidden while the tool is current.
    void activate() override;
    bool isDefaultTool() const override { return true; }
    std::string getName() const override { return "ActionCitizenGame"; }
    // Refreshes the help once 300 ms have passed and the pick-up window is closed.
    void update(uint32_t ms) override;
    // False without a click; else the click's use and a fresh controller, true.
    bool process() override;

    uint32_t helpTimer = 0;
    // The action kind in front of the citizen and its help text key.
    int helpAction = 0;
    std::string helpText;
    // The building the citizen could take from; 0 for none.
    uint32_t pickupBuilding = 0;

private:
    // Asks (probe) or performs; remembers the answer.
    void useFirstPerson(bool probe);
};

} // namespace QNL
