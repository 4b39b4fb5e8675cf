#include "game/ui/WindowManager.h"

#include "game/config/BuildingTypeIcons.h"
#include "game/world/Game.h"
#include "game/ui/HotkeyTable.h"
#include "game/ui/WindowConfirmation.h"
#include "game/ui/WindowLogs.h"
#include "game/ui/WindowMenu.h"
#include "game/ui/WindowOptions.h"

#include <engine/gui/GUIManager.h>
#include <engine/core/Guarded.h>

#include <CEGUI/System.h>
#include <CEGUI/Window.h>
#include <CEGUI/WindowManager.h>

namespace QNL {

namespace {

bool guiRunning() {
    return CEGUI::System::getSingletonPtr() && GUI::Manager::getInstance()->getRootWindow();
}

} // namespace

WindowManager::WindowManager() : buildingTypeIcons_(std::make_unique<BuildingTypeIcons>()) {}

WindowManager::~WindowManager() {
    deinit();
}

void WindowManager::drawMapPreview(const HeightMap&, int landingX, int landingY) {
    ++mapPreviewCount;
    mapPreviewX = landingX;
    mapPreviewY = landingY;
}

WindowLogs* WindowManager::getLogsWindow() const {
    return logs_.get();
}

CEGUI::Window* WindowManager::createStandIn(const std::string& name, const std::string& layerName) {
    CEGUI::Window* window = CEGUI::WindowManager::getSingleton().createWindow("DefaultWindow", name);
    window->setVisible(false);
    if (CEGUI::Window* layer = GUI::Manager::getInstance()->getLayer(layerName))
        layer->addChild(window);
    return window;
}

void WindowManager::createWindows() {
    if (!logs_)
        logs_ = std::make_unique<WindowLogs>();
    const auto created = [this](const std::string& name) { return getFixedWindow(name) != nullptr; };
    const auto standIn = [&](const char* name, const char* layer) {
        if (!created(name))
            fixed_.push_back({name, createStandIn(name, layer)});
    };
    standIn("WindowMiniMap", "game_hud");
    standIn("WindowFirstPerson", "firstlook_hud");
    standIn("WindowResSelect", "city_hud");
    standIn("WindowBuildingInfo", "city_hud");
    standIn("WindowBuildingText", "instruction");
    standIn("WindowAutosave", "instruction");
    if (!created("WindowInventoryPickup")) {
        fixed_.push_back({"WindowInventoryPickup", createStandIn("WindowInventoryPickup", "firstlook_hud")});
        fixed_.back().window->hide();
    }
    standIn("WindowProfessions", "city_hud");
    if (!confirmation_) {
        confirmation_ = new WindowConfirmation();
        confirmation_->init();
        fixed_.push_back({"WindowConfirmation", confirmation_->getRoot()});
    }
    standIn("WindowCity", "city_hud");
    standIn("WindowLimits", "city_hud");
    standIn("WindowLogs", "city_hud");
    if (!menu_) {
        menu_ = new WindowMenu();
        menu_->init();
        fixed_.push_back({"WindowMenu", menu_->getRoot()});
    }
    standIn("WindowLoading", "main");
}

void WindowManager::reset() {
    guiVisible = true;
    guardedStep(QNL_HERE, "WindowManager.reset", [this] {
        if (CEGUI::Window* pickup = getFixedWindow("WindowInventoryPickup"))
            pickup->hide();
        guardedStep(QNL_HERE, "WindowManager.reset(clearLayer)", [] {
            if (!guiRunning())
                return;
            CEGUI::Window* script = GUI::Manager::getInstance()->getLayer("script");
            if (!script)
                return;
            while (script->getChildCount() > 0)
                CEGUI::WindowManager::getSingleton().destroyWindow(script->getChildAtIdx(0));
            CEGUI::WindowManager::getSingleton().cleanDeadPool();
        });
        buildingTypeIcons_->clear(true);
    });
}

void WindowManager::deinit() {
    if (fixed_.empty() && !menu_ && !confirmation_ && !options_)
        return;
    if (!CEGUI::System::getSingletonPtr()) {
        // The GUI library went first and took the windows with it.
        fixed_.clear();
        menu_ = nullptr;
        confirmation_ = nullptr;
        options_ = nullptr;
        return;
    }
    reset();
    delete options_;
    options_ = nullptr;
    static const char* const order[] = {"WindowMiniMap",         "WindowMenu",         "WindowFirstPerson",
                                        "WindowProfessions",     "WindowLogs",         "WindowCity",
                                        "WindowLimits",          "WindowLoading",      "WindowResSelect",
                                        "WindowBuildingInfo",    "WindowBuildingText", "WindowAutosave",
                                        "WindowInventoryPickup", "WindowConfirmation"};
    for (const char* name : order) {
        CEGUI::Window* window = getFixedWindow(name);
        if (!window)
            continue;
        if (window == (menu_ ? menu_->getRoot() : nullptr)) {
            delete menu_;
            menu_ = nullptr;
        } else if (window == (confirmation_ ? confirmation_->getRoot() : nullptr)) {
            delete confirmation_;
            confirmation_ = nullptr;
        } else {
            if (CEGUI::Window* parent = window->getParent())
                parent->removeChild(window);
            CEGUI::WindowManager::getSingleton().destroyWindow(window);
        }
    }
    fixed_.clear();
    confirmationOpen = false;
}

bool WindowManager::isInventoryPickupVisible() const {
    const CEGUI::Window* pickup = getFixedWindow("WindowInventoryPickup");
    return pickup && pickup->isVisible();
}

bool WindowManager::isMouseClickValid(int x, int y) const {
    if (!maskIgnoreEnabled || !maskIgnoreTest)
        return true;
    const float scale = GUI::Manager::getInstance()->getScale();
    return maskIgnoreTest(static_cast<float>(x) / scale, static_cast<float>(y) / scale);
}

void WindowManager::showOptions() {
    if (!options_)
        options_ = new WindowOptions();
    CEGUI::Window* root = options_->getRoot();
    root->setVisible(true);
    root->activate();
}

bool WindowManager::confirmQuit() {
    if (confirmationOpen)
        return false;
    confirmationOpen = true;
    if (confirmation_)
        confirmation_->show(L"@confirm_quit@", postQuit, true);
    return true;
}

void WindowManager::updateBuildingTypeIcons(unsigned elapsedMs) {
    const bool iconKeyHeld = HotkeyTable::getInstance()->current[2].isPressed();
    buildingTypeIcons_->setShown(iconKeyHeld && Game::instance().gameMode == 0);
    buildingTypeIcons_->update(elapsedMs);
}

void WindowManager::refreshWindows() {
    cityRefreshPending = true;
    ++refreshCount;
}

void WindowManager::onResize() {
    ++resizeCount;
}

CEGUI::Window* WindowManager::getFixedWindow(const std::string& name) const {
    for (const FixedWindow& entry : fixed_)
        if (entry.name == name)
            return entry.window;
    return nullptr;
}

std::vector<std::string> WindowManager::fixedWindowNames() const {
    std::vector<std::string> names;
    for (const FixedWindow& entry : fixed_)
        names.push_back(entry.name);
    return names;
}

} // namespace QNL
