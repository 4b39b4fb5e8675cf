// The resting tool of city mode: a click selects the building or the living object under the
// cursor (the building when it is not farther), or clears the selection.
#pragma once

#include "game/actions/Action.h"

namespace QNL {

class ActionCityGame : public Action {
public:
    ActionCityGame() : Action(0) { controller = std::make_unique<ActionControllerClick>(); }
    bool isDefaultTool() const override { return true; }
    std::string getName() const override { return "ActionCityGame"; }
    void activate() override { setController(std::make_unique<ActionControllerClick>()); }
    // True only when something was selected.
    bool process() override;
};

} // namespace QNL
