// The base of the game's windows made from a layout: a game window (`GUI::Window`) loaded
// hidden into a GUI layer and destroyed with the object. The owner deletes it; these windows
// are not listed with the GUI manager.
#pragma once

#include <engine/gui/Window.h>

#include <cstdint>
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
    // The id of the object the window shows; 0 for a window that shows none.
    virtual uint32_t getObjectUID() const { return 0; }

    // Translates the texts of the window tree.
    void init() override;
    // Makes the root visible, active, modal and always on top; the window that was active
    // before becomes modal again when this one hides (if it is still visible).
    void show();

protected:
    bool onHiddenBase(const CEGUI::EventArgs& args);
    // Hides the root window (left button only); always handled.
    bool onCloseClicked(const CEGUI::EventArgs& args);

    CEGUI::Window* root_ = nullptr;
    CEGUI::Window* previousActive_ = nullptr;
};

// True for a mouse event of the left button.
bool isLeftClick(const CEGUI::EventArgs& args);

// Replaces every "@key@" in the texts and tooltips of the window and all its descendants by
// its translation in the current language.
void localizeWindowTree(CEGUI::Window* window);

} // namespace QNL
