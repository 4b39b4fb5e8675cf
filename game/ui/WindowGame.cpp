#include "game/ui/WindowGame.h"

#include <engine/gui/GUIManager.h>

#include <CEGUI/CEGUI.h>

namespace QNL {

WindowGame::WindowGame(const std::string& layout, const std::string& layer) {
    root_ = CEGUI::WindowManager::getSingleton().loadLayoutFromFile(layout);
    root_->setVisible(false);
    if (CEGUI::Window* parent = GUI::Manager::getInstance()->getLayer(layer))
        parent->addChild(root_);
}

WindowGame::~WindowGame() {
    if (!root_)
        return;
    if (CEGUI::Window* parent = root_->getParent())
        parent->removeChild(root_);
    CEGUI::WindowManager::getSingleton().destroyWindow(root_);
    root_ = nullptr;
}

CEGUI::Window* WindowGame::get(const std::string& name) const {
    CEGUI::Window* child = root_->getChildRecursive(name);
    if (!child)
        CEGUI::Logger::getSingleton().logEvent("GUI element named [" + name + "] NOT FOUND!");
    return child;
}

bool isLeftClick(const CEGUI::EventArgs& args) {
    return static_cast<const CEGUI::MouseEventArgs&>(args).button == CEGUI::LeftButton;
}

} // namespace QNL
