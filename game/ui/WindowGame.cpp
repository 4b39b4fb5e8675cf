#include "game/ui/WindowGame.h"

#include <CEGUI/CEGUI.h>

namespace QNL {

WindowGame::WindowGame(const std::string& layout, const std::string& layer)
    : GUI::Window(layout, false, layer), root_(window_) {}

// These windows are not listed with the GUI manager: the object takes its GUI window along.
WindowGame::~WindowGame() {
    if (!root_)
        return;
    if (CEGUI::Window* parent = root_->getParent())
        parent->removeChild(root_);
    CEGUI::WindowManager::getSingleton().destroyWindow(root_);
    root_ = nullptr;
    window_ = nullptr;
}

bool isLeftClick(const CEGUI::EventArgs& args) {
    return static_cast<const CEGUI::MouseEventArgs&>(args).button == CEGUI::LeftButton;
}

} // namespace QNL
