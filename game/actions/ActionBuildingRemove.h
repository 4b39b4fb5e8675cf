// The demolition tool (type 6): every primary click on a building starts its demolition
// (the building goes through the map's removal queue); a secondary click ends the tool.
#pragma once

#include "game/actions/Action.h"

#include <vector>

namespace QNL {

class Building;

class ActionBuildingRemove : public Action {
public:
    ActionBuildingRemove() : Action(6) {}
    ~ActionBuildingRemove() override;
    std::string getName() const override { return "ActionBuildingRemove"; }
    void activate() override;
    // True when a building was under the cursor.
    bool process() override;
    // Set by activate: demolish with the left button, cancel with the right.
    std::vector<HelpLine> help;
    const std::vector<HelpLine>* helpLines() const override { return &help; }

protected:
    // The building under the mouse cursor; null for none.
    virtual Building* buildingUnderCursor() const;
};

} // namespace QNL
