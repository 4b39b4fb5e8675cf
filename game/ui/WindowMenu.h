// The game's menu: the main menu before a level exists and the in-game menu. Its window
// comes from "GUI/layouts/MainMenu.layout" on the layer "menu".
#pragma once

#include "game/ui/WindowGame.h"

namespace QNL {

class WindowMenu : public WindowGame {
public:
    // Loads the layout into the layer "menu", hidden.
    WindowMenu();

    // Wires the buttons and sets the version text.
    void init();

    // Quits without asking: sets exitRequested, logs and posts the quit message with code 0.
    static void exitGame();

private:
    bool onExitClicked(const CEGUI::EventArgs& args);
    bool onResumeClicked(const CEGUI::EventArgs& args);
    bool onOptionsClicked(const CEGUI::EventArgs& args);
    bool onShown(const CEGUI::EventArgs& args);
    bool onHidden(const CEGUI::EventArgs& args);
};

} // namespace QNL
