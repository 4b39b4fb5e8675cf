// The base of the game's windows made from a layout: a game window (`GUI::Window`) loaded
// hidden into a GUI layer and destroyed with the object. (The least that the menu, the
// question and the options need; showing, modality and the game's deactivation come with the
// in-game windows.)
#pragma once

#include <engine/gui/Window.h>

#include <string>

namespace CEGUI {
class EventArgs;
class Window;
} // namespace CEGUI

namespace QNL {

class WindowGame : public GUI::Window {
public:
    // Loads the layout file ("GUI/layouts/...") into the layer, hidden.
    WindowGame(const std::string& layout, const std::string& layer);
    ~WindowGame() override;

    CEGUI::Window* getRoot() const { return root_; }

protected:
    CEGUI::Window* root_ = nullptr;
};

// True for a mouse event of the left button.
bool isLeftClick(const CEGUI::EventArgs& args);

} // namespace QNL
