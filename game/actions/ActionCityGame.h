// The resting tool of city mode: the tool the action manager installs by default.
// (Stand-in: its type and its controller; its behaviour comes with the player tools.)
#pragma once

#include "game/actions/Action.h"

namespace QNL {

class ActionCityGame : public Action {
public:
    ActionCityGame() : Action(0) { controller = std::make_unique<ActionController>(); }
    bool isDefaultTool() const override { return true; }
    std::string getClassName() const override { return "ActionCityGame"; }
};

} // namespace QNL
