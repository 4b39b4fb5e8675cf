// The game's menu: the main menu before a level exists and the in-game menu. Its window
// comes from "GUI/layouts/MainMenu.layout" on the layer "menu".
#pragma once

#include <string>

namespace CEGUI {
class EventArgs;
class Window;
} // namespace CEGUI

namespace QNL {

class WindowMenu {
public:
    // Loads the layout into the layer "menu", hidden.
    WindowMenu();
    // Destroys the menu's GUI window.
    ~WindowMenu();
    WindowMenu(const WindowMenu&) = delete;
    WindowMenu& operator=(const WindowMenu&) = delete;

    // Wires the buttons and sets the version text.
    void init();
    CEGUI::Window* getRoot() const { return root_; }
    // A descendant of the menu's window; logs to the GUI log and gives null when none has the name.
    CEGUI::Window* get(const std::string& name) const;

    // Quits without asking: sets exitRequested, logs and posts the quit message with code 0.
    static void exitGame();

private:
    bool onExitClicked(const CEGUI::EventArgs& args);
    bool onResumeClicked(const CEGUI::EventArgs& args);
    bool onOptionsClicked(const CEGUI::EventArgs& args);
    bool onHidden(const CEGUI::EventArgs& args);

    CEGUI::Window* root_ = nullptr;
};

} // namespace QNL
