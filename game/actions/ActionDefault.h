// The resting tool of script mode: the tool the action manager installs by default.
// (Stand-in: its type and its controller; its behaviour comes with the player tools.)
#pragma once

#include "game/actions/Action.h"

namespace QNL {

class ActionDefault : public Action {
public:
    ActionDefault() : Action(14) { controller = std::make_unique<ActionController>(); }
    bool isDefaultTool() const override { return true; }
    std::string getClassName() const override { return "ActionDefault"; }
};

} // namespace QNL
