// The resting tool of script mode: every click is reported to the map's script.
#pragma once

#include "game/actions/Action.h"

namespace QNL {

class ActionDefault : public Action {
public:
    ActionDefault() : Action(14) { controller = std::make_unique<ActionControllerClick>(); }
    bool isDefaultTool() const override { return true; }
    std::string getName() const override { return "ActionDefault"; }
    void activate() override { setController(std::make_unique<ActionControllerClick>()); }
    bool process() override {
        if (!controller || !controller->completed)
            return false;
        setController(std::make_unique<ActionControllerClick>());
        return true;
    }
};

} // namespace QNL
