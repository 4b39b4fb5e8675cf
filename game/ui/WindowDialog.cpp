#include "game/ui/WindowDialog.h"

#include "game/config/LanguageManager.h"

#include <engine/gui/GUIManager.h>

#include <CEGUI/Window.h>

namespace QNL {

WindowDialog::WindowDialog(bool uniqueName) : WindowGame("GUI/layouts/DialogueOK.layout", "menu", uniqueName) {}

void WindowDialog::init() {
    WindowGame::init();
    if (CEGUI::Window* ok = get("btn_ok"))
        ok->subscribeEvent(
            CEGUI::Window::EventMouseClick,
            CEGUI::Event::Subscriber(&WindowDialog::onCloseClicked, static_cast<WindowGame*>(this)));
}

void WindowDialog::setText(const std::wstring& text) {
    if (CEGUI::Window* label = get("text_label"))
        label->setText(toGuiString(LanguageManager::getInstance()->localize(text)));
}

void WindowDialog::removeWhenHidden() {
    root_->subscribeEvent(CEGUI::Window::EventHidden, CEGUI::Event::Subscriber(&WindowDialog::onHiddenRemove, this));
}

// The GUI manager destroys the GUI window itself.
void WindowDialog::onRemove() {
    root_ = nullptr;
}

bool WindowDialog::onHiddenRemove(const CEGUI::EventArgs&) {
    GUI::Manager::getInstance()->removeWindow(this);
    return true;
}

} // namespace QNL
