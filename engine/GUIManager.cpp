#include "GUIManager.h"

#include <engine/Log.h>

#include <CEGUI/GUIContext.h>
#include <CEGUI/InputEvent.h>
#include <CEGUI/System.h>
#include <CEGUI/Window.h>

#include <algorithm>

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

CEGUI::GUIContext* Manager::getGuiContext() const {
    if (!CEGUI::System::getSingletonPtr())
        return nullptr;
    return &CEGUI::System::getSingleton().getDefaultGUIContext();
}

void Manager::injectKey(bool down, unsigned int scanCode) {
    if (!renderer_)
        return;
    const auto key = static_cast<CEGUI::Key::Scan>(scanCode);
    if (down)
        getGuiContext()->injectKeyDown(key);
    else
        getGuiContext()->injectKeyUp(key);
}

void Manager::injectCutRequest() {
    if (renderer_)
        getGuiContext()->injectCutRequest();
}

void Manager::injectPasteRequest() {
    if (renderer_)
        getGuiContext()->injectPasteRequest();
}

void Manager::resize(int width, int height) {
    if (!renderer_)
        return;
    width_ = width;
    height_ = height;
    const float inUse = std::min(static_cast<float>(height) / 500.0f, scale_);
    if (root_ && inUse > 0.0f) {
        root_->setSize(CEGUI::USize(CEGUI::UDim(0.0f, static_cast<float>(width) / inUse),
                                    CEGUI::UDim(0.0f, static_cast<float>(height) / inUse)));
    }
    if (width > 0 && height > 0)
        CEGUI::System::getSingleton().notifyDisplaySizeChanged(
        CEGUI::Sizef(static_cast<float>(width), static_cast<float>(height)));
}

void Manager::setScale(float scale) {
    scale_ = scale;
    resize(width_, height_);
}

} // namespace GUI
