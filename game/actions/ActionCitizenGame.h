// The resting tool of first-person citizen mode: the tool the action manager installs by default.
// (Stand-in: its type and its controller; its behaviour comes with the player tools.)
#pragma once

#include "game/actions/Action.h"

namespace QNL {

class ActionCitizenGame : public Action {
public:
    ActionCitizenGame() : Action(14) { controller = std::make_unique<ActionController>(); }
    bool isDefaultTool() const override { return true; }
    std::string getClassName() const override { return "ActionCitizenGame"; }
};

} // namespace QNL
