#include "game/ui/WindowConfirmation.h"

#include "game/app/Brackenmoor.h"
#include "game/config/LanguageManager.h"
#include "game/ui/WindowManager.h"
#include "game/world/Game.h"

#include <engine/gui/GUIManager.h>
#include <engine/core/Log.h>
#include <engine/core/StringUtils.h>

#include <CEGUI/GUIContext.h>
#include <CEGUI/InputEvent.h>
#include <CEGUI/MouseCursor.h>
#include <CEGUI/Window.h>
#include <CEGUI/WindowManager.h>

#include <plat/win.h>

#include <cstdint>
#include <functional>

namespace QNL {

namespace {

} // namespace

void postQuit() {
    exitRequested = true;
    QLOG(0) << "EXIT >> "
            << "WindowConfirmation[PostQuitMessage]";
    PostQuitMessage(0);
}

WindowConfirmation::WindowConfirmation() : WindowGame("GUI/layouts/Dialogue.layout", "menu") {}

void WindowConfirmation::init() {
    if (CEGUI::Window* yes = root_->getChildRecursive("btn_left"))
        yes->subscribeEvent(CEGUI::Window::EventMouseClick,
                            CEGUI::Event::Subscriber(&WindowConfirmation::onYesClicked, this));
    if (CEGUI::Window* no = root_->getChildRecursive("btn_right"))
        no->subscribeEvent(CEGUI::Window::EventMouseClick,
                           CEGUI::Event::Subscriber(&WindowConfirmation::onNoClicked, this));
    // A close button answers no, whatever the mouse button.
    if (CEGUI::Window* close = root_->getChildRecursive("__auto_close__"))
        close->subscribeEvent(CEGUI::Window::EventMouseClick,
                              CEGUI::Event::Subscriber(&WindowConfirmation::onCloseAnswersNo, this));
    root_->subscribeEvent(CEGUI::Window::EventHidden,
                          CEGUI::Event::Subscriber(&WindowConfirmation::onHidden, this));
    localizeWindowTree(root_);
}

namespace windowconfirmation {

uint32_t enterDowns() {
    const GUI::Manager* gui = GUI::Manager::getInstance();
    return gui->keyDownCount(CEGUI::Key::Return) + gui->keyDownCount(CEGUI::Key::NumpadEnter);
}

} // namespace windowconfirmation

bool WindowConfirmation::enterPressedSinceShown() const {
    return windowconfirmation::enterDowns() != enterDownsAtShow_;
}

void WindowConfirmation::show(const std::wstring& textKey, std::function<void()> onYes, bool pauseGame) {
    enterDownsAtShow_ = windowconfirmation::enterDowns();
    root_->getChild("text_label")->setText(toGuiString(LanguageManager::getInstance()->localize(textKey)));
    onYes_ = std::move(onYes);
    pauseGame_ = pauseGame;
    if (pauseGame)
        Game::instance().setGameDeactivate(DEACTIVATE_CONFIRMATION, true);
    state_ = Waiting;
    WindowGame::show();
    if (CEGUI::GUIContext* context = GUI::Manager::getInstance()->getGuiContext()) {
        savedCursorVisible_ = context->getMouseCursor().isVisible();
        context->getMouseCursor().show();
    }
}

void WindowConfirmation::checkAnswer() {
    if (state_ == AnsweredYes) {
        root_->hide();
        // An empty action is a failure of the caller.
        std::function<void()> action = onYes_;
        action();
    } else if (state_ == AnsweredNo) {
        root_->hide();
    }
}

void WindowConfirmation::checkResult() {
    if (!WindowManager::hasInstance())
        return;
    if (WindowConfirmation* dialog = WindowManager::getInstance()->getConfirmationWindow())
        dialog->checkAnswer();
}

bool WindowConfirmation::onYesClicked(const CEGUI::EventArgs& args) {
    if (isLeftClick(args))
        state_ = AnsweredYes;
    return true;
}

bool WindowConfirmation::onNoClicked(const CEGUI::EventArgs& args) {
    if (isLeftClick(args))
        state_ = AnsweredNo;
    return true;
}

bool WindowConfirmation::onCloseAnswersNo(const CEGUI::EventArgs&) {
    state_ = AnsweredNo;
    return true;
}

bool WindowConfirmation::onHidden(const CEGUI::EventArgs& args) {
    state_ = Idle;
    // The modal state goes back to the window that had it.
    onHiddenBase(args);
    if (CEGUI::GUIContext* context = GUI::Manager::getInstance()->getGuiContext())
        context->getMouseCursor().setVisible(savedCursorVisible_);
    if (pauseGame_) {
        WindowManager::getInstance()->confirmationOpen = false;
        Game::instance().setGameDeactivate(DEACTIVATE_CONFIRMATION, false);
    }
    pauseGame_ = false;
    return true;
}

} // namespace QNL
