#include "engine/gui/Window.h"

#include "engine/gui/GUIManager.h"

#include <CEGUI/Logger.h>
#include <CEGUI/Window.h>

namespace GUI {

Window::Window(const std::string& layoutFile, bool uniqueName, const std::string& layer) {
    Manager* manager = Manager::getInstance();
    window_ = uniqueName ? manager->loadLayoutUniqueToLayer(layoutFile, layer)
                         : manager->loadLayoutToLayer(layoutFile, layer);
}

Window::~Window() = default;

CEGUI::Window* Window::get(const std::string& name) const {
    CEGUI::Window* child = window_->getChildRecursive(name);
    if (!child)
        CEGUI::Logger::getSingleton().logEvent("GUI element named [" + name + "] NOT FOUND!", CEGUI::Standard);
    return child;
}

} // namespace GUI
