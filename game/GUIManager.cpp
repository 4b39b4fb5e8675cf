#include "GUIManager.h"

#include <engine/Log.h>

#include <CEGUI/Window.h>

namespace GUI {

Manager* Manager::getInstance() {
    static Manager* manager = new Manager();
    return manager;
}

CEGUI::Window* Manager::getLayer(const std::string& name) {
    if (root_ && root_->isChild(name))
        return root_->getChild(name);
    QLOG(3) << "No layer defined with name [" << name << "]";
    return nullptr;
}

} // namespace GUI
