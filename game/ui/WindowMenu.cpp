#include "game/ui/WindowMenu.h"

#include "game/app/Brackenmoor.h"
#include "game/config/StartGameInfo.h"
#include "game/frame/GameFlow.h"
#include "game/save/UserMap.h"
#include "game/store/StorePlatform.h"
#include "game/store/WindowInstalledMods.h"
#include "game/store/WindowBrowseWorkshop.h"
#include "game/store/WorkshopItem.h"
#include "game/ui/WindowFunctions.h"
#include "game/ui/WindowLanguage.h"
#include "game/ui/WindowLevel.h"
#include "game/ui/WindowManager.h"
#include "game/ui/WindowNewGame.h"
#include "game/ui/WindowOptions.h"
#include "game/world/Game.h"

#include <engine/core/Guarded.h>
#include <engine/core/Log.h>
#include <engine/core/StringUtils.h>

#include <CEGUI/InputEvent.h>
#include <CEGUI/Window.h>

#include <plat/win.h>

#include <cmath>

namespace QNL {

namespace {

const char* const versionText = "ver 1.1.4217";

} // namespace

WindowMenu::WindowMenu() : WindowGame("GUI/layouts/MainMenu.layout", "menu") {}

WindowMenu::~WindowMenu() = default;

void WindowMenu::init() {
    const auto subscribe = [this](const char* name, auto handler) {
        if (CEGUI::Window* button = get(name))
            button->subscribeEvent(CEGUI::Window::EventMouseClick, CEGUI::Event::Subscriber(handler, this));
    };
    subscribe("Exit", &WindowMenu::onExitClicked);
    subscribe("Options", &WindowMenu::onOptionsClicked);
    subscribe("Resume", &WindowMenu::onResumeClicked);
    subscribe("New", &WindowMenu::onNewClicked);
    subscribe("Tutorial", &WindowMenu::onTutorialClicked);
    subscribe("Save", &WindowMenu::onSaveClicked);
    subscribe("Load", &WindowMenu::onLoadClicked);
    subscribe("Language", &WindowMenu::onLanguageClicked);
    if (CEGUI::Window* mods = root_->isChild("Modifications") ? get("Modifications") : nullptr) {
        mods->setVisible(StorePlatform::getInstance()->supportsMods());
        subscribe("Modifications", &WindowMenu::onModificationsClicked);
    }
    root_->subscribeEvent(CEGUI::Window::EventHidden, CEGUI::Event::Subscriber(&WindowMenu::onHidden, this));
    root_->subscribeEvent(CEGUI::Window::EventShown, CEGUI::Event::Subscriber(&WindowMenu::onShown, this));
    if (CEGUI::Window* version = get("GameVersion"))
        version->setText(versionText);
    localizeWindowTree(root_);
}

void WindowMenu::onUpdate() {
    guardedStep(QNL_HERE, "WindowMenu.onUpdate", [this] {
        if (newGameWindow)
            newGameWindow->onUpdate();
        if (levelWindow)
            levelWindow->onUpdate();
    });
}

void WindowMenu::exitGame() {
    exitRequested = true;
    QLOG(0) << "EXIT >> "
            << "Menu[PostQuitMessage]";
    PostQuitMessage(0);
}

WindowNewGame* WindowMenu::openNewGameWindow() {
    if (!newGameWindow) {
        newGameWindow = std::make_unique<WindowNewGame>();
        newGameWindow->init();
    }
    return newGameWindow.get();
}

WindowLevel* WindowMenu::openLevelWindow(bool load) {
    if (!levelWindow) {
        levelWindow = std::make_unique<WindowLevel>();
        levelWindow->init();
    }
    levelWindow->setMode(load);
    levelWindow->show();
    return levelWindow.get();
}

WindowLanguage* WindowMenu::openLanguageWindow() {
    if (!languageWindow) {
        languageWindow = std::make_unique<WindowLanguage>();
        languageWindow->init();
    }
    languageWindow->selectCurrentLanguage();
    languageWindow->show();
    return languageWindow.get();
}

WindowInstalledMods* WindowMenu::getModsWindow() {
    if (!modsWindow) {
        modsWindow = std::make_unique<WindowInstalledMods>();
        modsWindow->init();
    }
    return modsWindow.get();
}

WindowInstalledMods* WindowMenu::openModsWindow() {
    WindowInstalledMods* window = getModsWindow();
    window->refreshList();
    window->show();
    return window;
}

bool WindowMenu::onModificationsClicked(const CEGUI::EventArgs& args) {
    if (isLeftClick(args))
        openModsWindow();
    return true;
}

bool WindowMenu::onSaveClicked(const CEGUI::EventArgs& args) {
    if (isLeftClick(args))
        openLevelWindow(false);
    return true;
}

bool WindowMenu::onLoadClicked(const CEGUI::EventArgs& args) {
    if (isLeftClick(args))
        openLevelWindow(true);
    return true;
}

bool WindowMenu::onLanguageClicked(const CEGUI::EventArgs& args) {
    if (isLeftClick(args))
        openLanguageWindow();
    return true;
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

bool WindowMenu::onNewClicked(const CEGUI::EventArgs& args) {
    if (!isLeftClick(args))
        return true;
    WindowNewGame* window = openNewGameWindow();
    window->refreshMaps();
    window->reset();
    window->show();
    return true;
}

// Any mouse button starts the tutorial.
bool WindowMenu::onTutorialClicked(const CEGUI::EventArgs&) {
    WindowManager::getInstance()->showConfirmation(getGameState() == 2, L"@confirm_new@", [] { startTutorial(); },
                                                   false);
    return true;
}

bool WindowMenu::onShown(const CEGUI::EventArgs&) {
    // The game stands still while the menu is up.
    Game::instance().setGameDeactivate(DEACTIVATE_MENU, true);
    return true;
}

bool WindowMenu::onHidden(const CEGUI::EventArgs&) {
    if (WindowOptions* options = WindowManager::getInstance()->getOptionsWindow())
        if (options->getRoot()->isVisible())
            options->getRoot()->hide();
    if (languageWindow && languageWindow->getRoot()->isVisible())
        languageWindow->getRoot()->hide();
    if (levelWindow && levelWindow->getRoot()->isVisible())
        levelWindow->getRoot()->hide();
    if (newGameWindow && newGameWindow->getRoot()->isVisible())
        newGameWindow->getRoot()->hide();
    if (modsWindow && modsWindow->getBrowseWindow()->getRoot()->isVisible())
        modsWindow->getBrowseWindow()->onClose();
    if (root_->getModalState())
        root_->setModalState(false);
    Game::instance().setGameDeactivate(DEACTIVATE_MENU, false);
    return true;
}

void WindowMenu::startNewGame() {
    const WindowNewGame* window = newGameWindow.get();
    if (!window)
        return;
    StartGameInfo info;
    info.gameType = GAMETYPE_DEFAULT;
    info.cityName = wideToUtf8(window->getTitle());
    info.difficult = window->getDifficulty();
    info.climatType = window->getClimate();
    info.hasInitialBuildings = window->hasInitialBuildings();
    info.disastersModeActive = window->isDisastersModeActive();
    info.scenarioName.clear();
    info.generationCode = window->getCode();
    info.landSize = window->getLandSize();
    info.mountainsType = window->getMountainsType();
    info.userLanding = window->startPoint;
    const std::wstring mapName = window->getMapName();
    if (!mapName.empty()) {
        const WorkshopItem item(wideToUtf8(mapName), 3);
        info.customMapPath = item.getMapDataPath();
        info.customMapInfo = UserMap::readMapInfo(item.getMapInfoPath());
        // A picked point moves the map's own start area there; its radius stays.
        if (window->hasStartPoint()) {
            info.customMapInfo.landingInfo.isValid = true;
            info.customMapInfo.landingInfo.position.x = window->startPoint.x;
            info.customMapInfo.landingInfo.position.y = window->startPoint.y;
        }
    }
    QNL::startNewGame(info);
}

} // namespace QNL
