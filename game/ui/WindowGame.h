// The base of the game's windows made from a layout: the window is loaded hidden into a GUI
// layer and destroyed with the object. (The least that the menu, the question and the options
// need; showing, modality and the game's deactivation come with the in-game windows.)
#pragma once

#include <string>

namespace CEGUI {
class EventArgs;
class Window;
} // namespace CEGUI

namespace QNL {

class WindowGame {
public:
    // Loads the layout file ("GUI/layouts/...") into the layer, hidden.
    WindowGame(const std::string& layout, const std::string& layer);
    virtual ~WindowGame();
    WindowGame(const WindowGame&) = delete;
    WindowGame& operator=(const WindowGame&) = delete;

    CEGUI::Window* getRoot() const { return root_; }
    // A descendant of the window; logs to the GUI log and gives null when none has the name.
    CEGUI::Window* get(const std::string& name) const;

protected:
    CEGUI::Window* root_ = nullptr;
};

// True for a mouse event of the left button.
bool isLeftClick(const CEGUI::EventArgs& args);

} // namespace QNL
