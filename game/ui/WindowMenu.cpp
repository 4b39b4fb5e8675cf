#include "game/ui/WindowMenu.h"

#include "game/app/Brackenmoor.h"
#include "game/frame/GameFlow.h"
#include "game/ui/WindowFunctions.h"
#include "game/ui/WindowManager.h"
#include "game/world/Game.h"

#include <engine/gui/GUIManager.h>
#include <engine/core/Log.h>

#include <CEGUI/InputEvent.h>
#include <CEGUI/Logger.h>
#include <CEGUI/Window.h>
#include <CEGUI/WindowManager.h>

#include <plat/win.h>

namespace QNL {

namespace {

const char* const versionText = "ver 1.1.4217";

} // namespace

WindowMenu::WindowMenu() : WindowGame("GUI/layouts/MainMenu.layout", "menu") {}

void WindowMenu::init() {
    if (CEGUI::Window* exit = get("Exit"))
        exit->subscribeEvent(CEGUI::Window::EventMouseClick,
                             CEGUI::Event::Subscriber(&WindowMenu::onExitClicked, this));
    if (CEGUI::Window* resume = get("Resume"))
        resume->subscribeEvent(CEGUI::Window::EventMouseClick,
                               CEGUI::Event::Subscriber(&WindowMenu::onResumeClicked, this));
    if (CEGUI::Window* options = get("Options"))
        options->subscribeEvent(CEGUI::Window::EventMouseClick,
                                CEGUI::Event::Subscriber(&WindowMenu::onOptionsClicked, this));
    root_->subscribeEvent(CEGUI::Window::EventShown, CEGUI::Event::Subscriber(&WindowMenu::onShown, this));
    root_->subscribeEvent(CEGUI::Window::EventHidden, CEGUI::Event::Subscriber(&WindowMenu::onHidden, this));
    if (CEGUI::Window* version = get("GameVersion"))
        version->setText(versionText);
}

void WindowMenu::exitGame() {
    exitRequested = true;
    QLOG(0) << "EXIT >> "
            << "Menu[PostQuitMessage]";
    PostQuitMessage(0);
}

bool WindowMenu::onExitClicked(const CEGUI::EventArgs& args) {
    if (!isLeftClick(args))
        return true;
    if (getGameState() == 2) {
        WindowManager::getInstance()->confirmQuit();
        return true;
    }
    exitGame();
    return true;
}

bool WindowMenu::onResumeClicked(const CEGUI::EventArgs& args) {
    if (isLeftClick(args))
        showInGameMenu();
    return true;
}

bool WindowMenu::onOptionsClicked(const CEGUI::EventArgs& args) {
    if (isLeftClick(args))
        WindowManager::getInstance()->showOptions();
    return true;
}

bool WindowMenu::onShown(const CEGUI::EventArgs&) {
    // The game stands still while the menu is up.
    Game::instance().setGameDeactivate(DEACTIVATE_MENU, true);
    return true;
}

bool WindowMenu::onHidden(const CEGUI::EventArgs&) {
    Game::instance().setGameDeactivate(DEACTIVATE_MENU, false);
    if (root_->getModalState())
        root_->setModalState(false);
    return true;
}

} // namespace QNL
