// The resting tool of script mode: every click is reported to the map's script. The GUI
// cursor is hidden while it is current.
#pragma once

#include "game/actions/Action.h"

#include <engine/gui/GUIManager.h>

namespace QNL {

class ActionDefault : public Action {
public:
    ActionDefault() : Action(14) { controller = std::make_unique<ActionControllerClick>(); }
    ~ActionDefault() override { GUI::Manager::getInstance()->setCursorVisible(true); }
    bool isDefaultTool() const override { return true; }
    std::string getName() const override { return "ActionDefault"; }
    void activate() override {
        setController(std::make_unique<ActionControllerClick>());
        GUI::Manager::getInstance()->setCursorVisible(false);
    }
    bool process() override {
        if (!controller || !controller->completed)
            return false;
        setController(std::make_unique<ActionControllerClick>());
        return true;
    }
};

} // namespace QNL
