#include "game/ui/WindowManager.h"

#include "game/actions/BuildingArea.h"
#include "game/buildings/Building.h"
#include "game/config/BuildingTypeIcons.h"
#include "game/frame/GameFlow.h"
#include "game/map/GameMap.h"
#include "game/render/Landscape.h"
#include "game/terrain/HeightMap.h"
#include "game/ui/ChartsTexture.h"
#include "game/ui/HotkeyTable.h"
#include "game/ui/MaskIgnore.h"
#include "game/ui/SaveScreenshot.h"
#include "game/ui/WindowCity.h"
#include "game/ui/WindowConfirmation.h"
#include "game/ui/WindowDialog.h"
#include "game/ui/WindowFirstPerson.h"
#include "game/ui/WindowInstructionFrame.h"
#include "game/ui/WindowInstructionLayout.h"
#include "game/ui/WindowInstructionLight.h"
#include "game/ui/WindowInstructionMark.h"
#include "game/ui/WindowInventoryPickup.h"
#include "game/ui/WindowTutorialInfo.h"
#include "game/ui/WorkerPopup.h"
#include "game/ui/WindowLimits.h"
#include "game/ui/WindowLoading.h"
#include "game/ui/WindowBuildingInfo.h"
#include "game/ui/WindowAutosave.h"
#include "game/ui/WindowBuildingText.h"
#include "game/ui/WindowLogs.h"
#include "game/ui/WindowMenu.h"
#include "game/ui/WindowMiniMap.h"
#include "game/world/GameTime.h"
#include "game/ui/WindowNewGame.h"
#include "game/ui/WindowLevel.h"
#include "game/ui/WindowOptions.h"
#include "game/ui/WindowProfessions.h"
#include "game/ui/WindowResSelect.h"
#include "game/world/Game.h"

#include <engine/core/Guarded.h>
#include <engine/core/Log.h>
#include <engine/core/StringUtils.h>
#include <engine/gui/Direct3D11Texture.h>
#include <engine/gui/GUIManager.h>
#include <engine/render/Graphics.h>
#include <engine/render/RenderDevice.h>
#include <engine/render/ResourceLock.h>
#include <engine/render/Texture.h>

#include <CEGUI/BasicImage.h>
#include <CEGUI/ImageManager.h>
#include <CEGUI/Logger.h>
#include <CEGUI/System.h>
#include <CEGUI/Window.h>
#include <CEGUI/WindowManager.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <engine/core/RandomStream.h>
#include <utility>
#include <vector>

namespace QNL {

namespace {

bool guiRunning() {
    return CEGUI::System::getSingletonPtr() && GUI::Manager::getInstance()->getRootWindow();
}

constexpr int imageRowBytes = WindowManager::previewSide * 4;
constexpr size_t imageBytes = static_cast<size_t>(imageRowBytes) * WindowManager::previewSide;
const char* const mapTextureName = "TextureMinmap";
const char* const miniMapImageName = "GameImagesGroup/ImageMiniMap";
const char* const previewImageName = "GameImagesGroup/ImagePreviewMap";
constexpr uint32_t waterPixel = 8u | 13u << 8 | 17u << 16 | 255u << 24;

// The fixed windows whose "Area" a reset gives back, in the order of savedAreas.
const char* const savedAreaWindows[] = {"WindowMiniMap", "WindowProfessions", "WindowCity", "WindowLimits"};

// A tutorial whose quests are under way: neither the GUI key nor the icon key may hide its windows.
bool tutorialQuestsActive() {
    return Game::instance().getGameInfo().isTutorial() && GameMap::hasInstance() &&
           GameMap::getInstance()->hasActiveQuests();
}

uint32_t packPixel(int r, int g, int b, int a) {
    return static_cast<uint32_t>(r) | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b) << 16 |
           static_cast<uint32_t>(a) << 24;
}

// The sand and base colours of a height, before water and squaring.
void landColour(float height, float& r, float& g, float& b) {
    // Every channel is full from H = 311 on, and below H = 10 the colour is the sand's alone:
    // an H beyond either (a map's scale may reach billions) gives the same colour without
    // leaving the integers.
    const float h = std::max(-1000.0f, std::min(height * 4.0f, 1000.0f));
    const int r0 = static_cast<int>(0.78f * h + 54.6f);
    const int g0 = static_cast<int>(0.91f * h + 63.7f);
    const int b0 = static_cast<int>(0.67f * h + 46.9f);
    const float e = std::max(0.0f, std::min(1.0f, 2.0f - 0.1f * h));
    r = static_cast<float>(std::min(255, static_cast<int>(static_cast<float>(r0) * (1.0f - e) + 149.0f * e)));
    g = static_cast<float>(std::min(255, static_cast<int>(static_cast<float>(g0) * (1.0f - e) + 137.0f * e)));
    b = static_cast<float>(std::min(255, static_cast<int>(static_cast<float>(b0) * (1.0f - e) + 113.0f * e)));
}

} // namespace

WindowManager::WindowManager()
    : imageBuffer(imageBytes, 0), buildingTypeIcons_(std::make_unique<BuildingTypeIcons>()) {}

WindowManager::~WindowManager() {
    deinit();
}

WindowBuildingInfo* WindowManager::getBuildingInfoWindow() const {
    for (const std::unique_ptr<WindowGame>& window : layoutWindows_)
        if (auto* info = dynamic_cast<WindowBuildingInfo*>(window.get()))
            return info;
    return nullptr;
}

WindowBuildingText* WindowManager::getBuildingTextWindow() const {
    for (const std::unique_ptr<WindowGame>& window : layoutWindows_)
        if (auto* text = dynamic_cast<WindowBuildingText*>(window.get()))
            return text;
    return nullptr;
}

WindowAutosave* WindowManager::getAutosaveWindow() const {
    for (const std::unique_ptr<WindowGame>& window : layoutWindows_)
        if (auto* notice = dynamic_cast<WindowAutosave*>(window.get()))
            return notice;
    return nullptr;
}

WindowLogs* WindowManager::getLogsWindow() const {
    return logs_.get();
}

void WindowManager::createFromLayout(const std::string& name, const std::string& layout,
                                     const std::string& layer) {
    if (getFixedWindow(name))
        return;
    addLayoutWindow(name, std::make_unique<WindowGame>(layout, layer));
}

void WindowManager::addLayoutWindow(const std::string& name, std::unique_ptr<WindowGame> window) {
    layoutWindows_.push_back(std::move(window));
    WindowGame* added = layoutWindows_.back().get();
    added->init();
    fixed_.push_back({name, added->getRoot()});
}

void WindowManager::keepBuildingInfoClear() {
    WindowBuildingInfo* info = getBuildingInfoWindow();
    if (!info)
        return;
    const WindowBuildingText* text = getBuildingTextWindow();
    std::vector<const CEGUI::Window*> panels = {text ? text->getRoot() : nullptr, city_ ? city_->getRoot() : nullptr,
                                                getFixedWindow("WindowLogs"),
                                                miniMap_ ? miniMap_->getRoot() : nullptr};
    panels.insert(panels.end(), helpFrames.begin(), helpFrames.end());
    info->keepClearOf(std::move(panels));
    info->keepClearOfScriptWindows({"BuildMenu"});
}

void WindowManager::createWindows() {
    if (!logs_)
        logs_ = std::make_unique<WindowLogs>();
    if (!miniMap_) {
        auto window = std::make_unique<WindowMiniMap>();
        miniMap_ = window.get();
        addLayoutWindow("WindowMiniMap", std::move(window));
        saveArea(areaMiniMap);
    }
    if (!firstPerson_) {
        auto window = std::make_unique<WindowFirstPerson>();
        firstPerson_ = window.get();
        addLayoutWindow("WindowFirstPerson", std::move(window));
    }
    if (!getFixedWindow("WindowResSelect"))
        addLayoutWindow("WindowResSelect", std::make_unique<WindowResSelect>());
    if (!getFixedWindow("WindowBuildingInfo")) {
        layoutWindows_.push_back(std::make_unique<WindowBuildingInfo>());
        layoutWindows_.back()->init();
        fixed_.push_back({"WindowBuildingInfo", layoutWindows_.back()->getRoot()});
    }
    if (!getFixedWindow("WindowBuildingText"))
        addLayoutWindow("WindowBuildingText", std::make_unique<WindowBuildingText>());
    if (!getFixedWindow("WindowAutosave"))
        addLayoutWindow("WindowAutosave", std::make_unique<WindowAutosave>());
    if (!pickup_) {
        auto window = std::make_unique<WindowInventoryPickup>();
        pickup_ = window.get();
        addLayoutWindow("WindowInventoryPickup", std::move(window));
        pickup_->getRoot()->hide();
    }
    if (!getFixedWindow("WindowProfessions")) {
        addLayoutWindow("WindowProfessions", std::make_unique<WindowProfessions>());
        saveArea(areaProfessions);
    }
    if (!confirmation_) {
        confirmation_ = new WindowConfirmation();
        confirmation_->init();
        fixed_.push_back({"WindowConfirmation", confirmation_->getRoot()});
    }
    if (!city_) {
        auto window = std::make_unique<WindowCity>();
        city_ = window.get();
        addLayoutWindow("WindowCity", std::move(window));
        saveArea(areaCity);
    }
    if (!limits_) {
        auto window = std::make_unique<WindowLimits>();
        limits_ = window.get();
        addLayoutWindow("WindowLimits", std::move(window));
        saveArea(areaLimits);
    }
    if (!getFixedWindow("WindowLogs")) {
        createFromLayout("WindowLogs", "GUI/layouts/GameLog.layout", "city_hud");
        logs_->attachPanel(getFixedWindow("WindowLogs"));
    }
    keepBuildingInfoClear();
    if (!menu_) {
        menu_ = new WindowMenu();
        menu_->init();
        fixed_.push_back({"WindowMenu", menu_->getRoot()});
    }
    // The menu's options window is made with the menu.
    if (!options_) {
        options_ = new WindowOptions();
        options_->init();
    }
    if (!loading_) {
        loading_ = new WindowLoading();
        loading_->init();
        fixed_.push_back({"WindowLoading", loading_->getRoot()});
    }
}

void WindowManager::reset() {
    guardedStep(QNL_HERE, "WindowManager.reset", [this] {
        guiVisible = true;
        buildingTypeIcons_->clear(true);
        clearWorkerPopups();
        // The mask and the highlights may follow a window that goes now.
        resetInstructionFrameWindow();
        resetInstructionMarkWindow();
        resetInstructionLightWindow();
        resetMaskIgnore();
        for (std::vector<WindowGame*>* list : {&statsWindows, &objectsWindows}) {
            for (WindowGame* window : *list)
                delete window;
            list->clear();
        }
        help_.reset();
        if (logs_)
            logs_->reset();
        if (miniMap_) {
            miniMap_->clearUserMap();
            miniMap_->hideIcons();
        }
        restoreArea(areaMiniMap);
        restoreArea(areaCity);
        restoreArea(areaLimits);
        // Built again at the next show, for the next level's professions.
        if (WindowProfessions* professions = WindowProfessions::current())
            professions->rowsBuilt = false;
        restoreArea(areaProfessions);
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
    });
}

void WindowManager::saveArea(SavedArea which) {
    if (const CEGUI::Window* window = getFixedWindow(savedAreaWindows[which]))
        savedAreas[which] = window->getProperty("Area").c_str();
}

void WindowManager::restoreArea(SavedArea which) {
    CEGUI::Window* window = getFixedWindow(savedAreaWindows[which]);
    if (window && !savedAreas[which].empty())
        window->setProperty("Area", savedAreas[which]);
}

void WindowManager::deinit() {
    destroyHelpFrames();
    if (logs_)
        logs_->detachPanel();
    if (fixed_.empty() && !menu_ && !confirmation_ && !options_ && !dialog_ && !help_ && !mark_ && !light_ &&
        !frame_ && !layoutHighlight_ && workerPopups_.empty())
        return;
    if (!CEGUI::System::getSingletonPtr()) {
        // The GUI library went first and took the windows with it.
        for (auto& window : layoutWindows_)
            (void)window.release();
        (void)help_.release();
        (void)mark_.release();
        (void)light_.release();
        (void)frame_.release();
        (void)layoutHighlight_.release();
        for (auto& popup : workerPopups_)
            (void)popup->releaseBubble();
        workerPopups_.clear();
        firstPerson_ = nullptr;
        pickup_ = nullptr;
        WindowProfessions::forgetCurrent();
        layoutWindows_.clear();
        (void)dialog_.release();
        fixed_.clear();
        closingWindows_.clear();
        menu_ = nullptr;
        confirmation_ = nullptr;
        options_ = nullptr;
        loading_ = nullptr;
        city_ = nullptr;
        limits_ = nullptr;
        miniMap_ = nullptr;
        mapTexture.reset();
        uploadTexture.reset();
        levelScreenshotTexture.reset();
        return;
    }
    reset();
    destroyClosingWindows();
    layoutHighlight_.reset();
    help_.reset();
    releaseMapTexture();
    delete options_;
    options_ = nullptr;
    dialog_.reset();
    static const char* const order[] = {"WindowMiniMap",         "WindowMenu",         "WindowFirstPerson",
                                        "WindowProfessions",     "WindowLogs",         "WindowCity",
                                        "WindowLimits",          "WindowLoading",      "WindowResSelect",
                                        "WindowBuildingInfo",    "WindowBuildingText", "WindowAutosave",
                                        "WindowInventoryPickup", "WindowConfirmation"};
    for (const char* name : order) {
        CEGUI::Window* window = getFixedWindow(name);
        if (!window)
            continue;
        if (menu_ && window == menu_->getRoot()) {
            delete menu_;
            menu_ = nullptr;
        } else if (confirmation_ && window == confirmation_->getRoot()) {
            delete confirmation_;
            confirmation_ = nullptr;
        } else if (loading_ && window == loading_->getRoot()) {
            delete loading_;
            loading_ = nullptr;
        } else {
            layoutWindows_.erase(std::remove_if(layoutWindows_.begin(), layoutWindows_.end(),
                                                [window](const std::unique_ptr<WindowGame>& w) {
                                                    return w->getRoot() == window;
                                                }),
                                 layoutWindows_.end());
        }
    }
    fixed_.clear();
    city_ = nullptr;
    limits_ = nullptr;
    miniMap_ = nullptr;
    firstPerson_ = nullptr;
    pickup_ = nullptr;
    confirmationOpen = false;
    // After the save window that shows it went with the menu.
    releaseLevelScreenshot();
}

void WindowManager::closeNonFixed() {
    ++closeNonFixedCount;
    guardedStep(QNL_HERE, "WindowManager.closeNonFixed", [this] {
        for (std::vector<WindowGame*>* list : {&objectsWindows, &statsWindows}) {
            for (WindowGame* window : *list) {
                if (window) {
                    closeWindow(window);
                    break;
                }
            }
        }
    });
}

void WindowManager::closeWindow(WindowGame* window) {
    for (std::vector<WindowGame*>* list : {&objectsWindows, &statsWindows}) {
        const auto found = std::find(list->begin(), list->end(), window);
        if (found != list->end())
            list->erase(found);
    }
    if (std::find(closingWindows_.begin(), closingWindows_.end(), window) != closingWindows_.end())
        return;
    if (CEGUI::Window* root = window->getRoot())
        root->setName("del" + std::to_string(closingWindows_.size()) + root->getName().c_str());
    closingWindows_.push_back(window);
}

WindowGame* WindowManager::getActiveWindow() const {
    for (const std::vector<WindowGame*>* list : {&objectsWindows, &statsWindows})
        for (WindowGame* window : *list)
            if (window && window->getRoot() && window->getRoot()->isActive())
                return window;
    return nullptr;
}

bool WindowManager::isOpenWindow(const WindowGame* window) const {
    for (const std::vector<WindowGame*>* list : {&objectsWindows, &statsWindows})
        if (std::find(list->begin(), list->end(), window) != list->end())
            return true;
    return false;
}

void WindowManager::update() {
    destroyClosingWindows();
    // The save list fills and polls its folder in game too.
    if (menu_ && menu_->getLevelWindow())
        menu_->getLevelWindow()->onUpdate();
    if (WindowProfessions* professions = WindowProfessions::current())
        professions->onUpdate();
    if (firstPerson_)
        firstPerson_->onUpdate();
    if (pickup_)
        pickup_->onUpdate();
    // The HUD shows the level's state: only while one is played.
    if (getGameState() == GAME_STATE_GAME)
        updateHudWindows(static_cast<uint32_t>(GameTime::getInstance()->getFrameTime()));
    updateLayers();
}

void WindowManager::destroyClosingWindows() {
    for (WindowGame* window : closingWindows_) {
        checkInstructionWindows(window->getRoot());
        delete window;
    }
    closingWindows_.clear();
}

void WindowManager::updateLayers() {
    if (!guiRunning())
        return;
    GUI::Manager* gui = GUI::Manager::getInstance();
    const auto set = [gui](const char* name, bool visible) {
        if (CEGUI::Window* layer = gui->getLayer(name))
            layer->setVisible(visible);
    };
    const Game& game = Game::instance();
    const bool loading = loading_ && loading_->getRoot()->isVisible();
    bool shown = guiVisible;
    bool iconsHeld = buildingTypeIcons_->isShown() && game.deactivateMask == 0;
    const bool city = game.gameMode == GAME_MODE_CITY;
    // The loading case decides without asking the map script.
    if (!loading && tutorialQuestsActive()) {
        shown = true;
        iconsHeld = false;
    }
    if (loading) {
        set("icons", false);
        set("build_type_icons", false);
        set("instruction", false);
    } else if (!shown) {
        for (const char* name :
             {"build_type_icons", "icons", "main", "game_hud", "firstlook_hud", "city_hud", "script", "menu"})
            set(name, false);
    } else if (iconsHeld) {
        for (const char* name : {"icons", "main", "game_hud", "firstlook_hud", "city_hud", "script"})
            set(name, false);
        set("build_type_icons", true);
        set("menu", true);
        set("instruction", true);
    } else {
        set("build_type_icons", false);
        set("icons", city);
        set("main", city);
        set("game_hud", true);
        set("firstlook_hud", !city);
        set("city_hud", city);
        set("script", city);
        set("menu", true);
        set("instruction", true);
    }
}

WindowGame* WindowManager::getFirstPersonWindow() const {
    return firstPerson_;
}

void WindowManager::showAimIcon() {
    CEGUI::Window* aim = firstPerson_ && guiRunning() ? firstPerson_->getRoot()->getChildRecursive("iconAim") : nullptr;
    if (!aim)
        return;
    // The tools aim at the middle of the view, not of the bar.
    if (const CEGUI::Window* root = GUI::Manager::getInstance()->getRootWindow()) {
        const CEGUI::Sizef screen = root->getPixelSize();
        const CEGUI::Sizef size = aim->getPixelSize();
        const CEGUI::Rectf& bar = aim->getParent()->getUnclippedInnerRect().get();
        aim->setPosition(CEGUI::UVector2(CEGUI::UDim(0.0f, screen.d_width / 2.0f - size.d_width / 2.0f - bar.left()),
                                         CEGUI::UDim(0.0f, screen.d_height / 2.0f - size.d_height / 2.0f - bar.top())));
    }
    aim->show();
}

void WindowManager::hideAimIcon() {
    if (CEGUI::Window* aim = firstPerson_ && guiRunning() ? firstPerson_->getRoot()->getChildRecursive("iconAim") : nullptr)
        aim->hide();
}

bool WindowManager::showInventoryPickup(Building* source, Human* citizen) {
    if (!pickup_ || pickup_->getRoot()->isVisible())
        return false;
    pickup_->getRoot()->show();
    pickup_->open(source, citizen);
    return true;
}

void WindowManager::hideInventoryPickup() {
    if (CEGUI::Window* pickup = guiRunning() ? getFixedWindow("WindowInventoryPickup") : nullptr)
        pickup->hide();
}

void WindowManager::showCitizenHelp(const std::string& interactionText, bool canPickUp) {
    const unsigned lines = (interactionText.empty() ? 0u : 1u) + (canPickUp ? 1u : 0u);
    createBigHelpFrame(lines);
    unsigned line = 0;
    if (!interactionText.empty())
        setBigHelpFrame(line++, "", "GameSkin1/ButtonHelp_left", interactionText);
    if (canPickUp)
        setBigHelpFrame(line, "", "GameSkin1/ButtonHelp_right", "@actHelp_inventory_pick@");
}

bool WindowManager::isInventoryPickupVisible() const {
    const CEGUI::Window* pickup = getFixedWindow("WindowInventoryPickup");
    return pickup && pickup->isVisible();
}

bool WindowManager::isMouseClickValid(int x, int y) const {
    if (!maskIgnoreEnabled || !maskIgnoreTest)
        return true;
    // A deactivated game (a menu or a question open) takes its clicks in the GUI.
    const uint32_t deactivated = Game::instance().deactivateMask;
    if (deactivated != 0 && deactivated != DEACTIVATE_SCRIPT)
        return true;
    const float unit = 1.0f / GUI::Manager::getInstance()->getScale();
    return maskIgnoreTest(static_cast<float>(x) * unit, static_cast<float>(y) * unit);
}

CEGUI::Window* WindowManager::getWindow(const std::string& name) const {
    CEGUI::Window* root = guiRunning() ? GUI::Manager::getInstance()->getRootWindow() : nullptr;
    CEGUI::Window* found = root ? root->getChildRecursive(name) : nullptr;
    if (!found && CEGUI::Logger::getSingletonPtr())
        CEGUI::Logger::getSingleton().logEvent("GUI element named [" + name + "] NOT FOUND!", CEGUI::Standard);
    return found;
}

WindowGame* WindowManager::getObjectsWindow(uint32_t uid) const {
    for (WindowGame* window : objectsWindows)
        if (window->getObjectUID() == uid)
            return window;
    return nullptr;
}

WindowGame* WindowManager::getStatsWindow(uint32_t uid) const {
    for (WindowGame* window : statsWindows)
        if (window->getObjectUID() == uid)
            return window;
    return nullptr;
}

WindowGame* WindowManager::getSelectedObjectWindow() const {
    for (const std::vector<WindowGame*>* list : {&objectsWindows, &statsWindows})
        for (WindowGame* window : *list)
            if (window->getRoot() && window->getRoot()->isEffectiveVisible())
                return window;
    return nullptr;
}

MaskIgnoreGroup& WindowManager::maskGroup() {
    if (!inputMask_) {
        inputMask_ = std::make_unique<MaskIgnoreGroup>();
        const MaskIgnoreGroup* group = inputMask_.get();
        maskIgnoreEnabled = true;
        maskIgnoreTest = [group](float x, float y) { return group->isIgnored(static_cast<int>(x), static_cast<int>(y)); };
    }
    return *inputMask_;
}

void WindowManager::addMaskIgnoreNothing() {
    maskGroup().add(std::make_unique<MaskIgnoreNothing>());
}

void WindowManager::addMaskIgnoreCitizen() {
    maskGroup().add(std::make_unique<MaskIgnoreCitizen>());
}

void WindowManager::addMaskIgnoreObject(uint32_t uid) {
    maskGroup().add(std::make_unique<MaskIgnoreObject>(uid));
}

void WindowManager::addMaskIgnoreGuiElement(CEGUI::Window* window) {
    maskGroup().add(std::make_unique<MaskIgnoreGuiElement>(window));
}

void WindowManager::resetMaskIgnore() {
    if (!inputMask_)
        return;
    inputMask_.reset();
    maskIgnoreEnabled = false;
    maskIgnoreTest = nullptr;
}

void WindowManager::showOptions() {
    if (!options_) {
        options_ = new WindowOptions();
        options_->init();
    }
    options_->show();
}

bool WindowManager::confirmQuit() {
    if (confirmationOpen)
        return false;
    confirmationOpen = true;
    if (confirmation_)
        confirmation_->show(L"@confirm_quit@", postQuit, true);
    return true;
}

void WindowManager::showConfirmation(bool ask, const std::wstring& textKey, std::function<void()> onYes,
                                     bool pauseGame) {
    if (!ask || !confirmation_) {
        onYes();
        return;
    }
    confirmation_->show(textKey, std::move(onYes), pauseGame);
}

void WindowManager::setPendingMessage(const std::string& key) {
    if (pendingMessage.empty())
        pendingMessage = key;
}

void WindowManager::showDialogOK() {
    if (pendingMessage.empty())
        return;
    // Without a GUI there is no dialog to show it in: the message is dropped.
    if (GUI::Manager::getInstance()->getRootWindow() && (!dialog_ || !dialog_->getRoot()->isVisible())) {
        if (!dialog_) {
            dialog_ = std::make_unique<WindowDialog>();
            dialog_->init();
        }
        dialog_->setText(utf8ToWide(pendingMessage));
        dialog_->show();
    }
    pendingMessage.clear();
}

void WindowManager::showLoadingScreen() {
    for (const char* name : {"WindowMiniMap", "WindowFirstPerson", "WindowResSelect", "WindowBuildingInfo",
                             "WindowBuildingText", "WindowAutosave", "WindowProfessions", "WindowCity",
                             "WindowInventoryPickup", "WindowLimits", "WindowLogs", "WindowMenu"})
        if (CEGUI::Window* window = getFixedWindow(name))
            window->setVisible(false);
    hideAimIcon();
    if (loading_)
        loading_->getRoot()->setVisible(true);
}

void WindowManager::showGameWindows() {
    for (const char* name : {"WindowMiniMap", "WindowCity", "WindowLogs"})
        if (CEGUI::Window* window = getFixedWindow(name))
            window->setVisible(true);
    if (loading_)
        loading_->getRoot()->setVisible(false);
    // The new level may store as many kinds as the last one, but others.
    if (city_)
        city_->rebuildInventory();
    applyWindowsPositions();
}

void WindowManager::updateBuildingTypeIcons(unsigned elapsedMs) {
    const bool iconKeyHeld = HotkeyTable::getInstance()->current[2].isPressed();
    buildingTypeIcons_->setShown(iconKeyHeld && Game::instance().gameMode == 0);
    buildingTypeIcons_->update(elapsedMs);
}

void WindowManager::refreshWindows() {
    cityRefreshPending = true;
    notifyResourcesCounted();
    if (WindowBuildingInfo* info = getBuildingInfoWindow())
        info->refresh();
    ++refreshCount;
}

void WindowManager::onResize() {
    ++resizeCount;
    // The visible help frames laid out again on the new view; none is shown or hidden.
    const auto visibleCount = [](const std::vector<CEGUI::Window*>& frames) {
        return static_cast<unsigned>(
            std::count_if(frames.begin(), frames.end(), [](const CEGUI::Window* frame) { return frame->isVisible(); }));
    };
    createHelpFrame(visibleCount(helpFrames));
    createBigHelpFrame(visibleCount(bigHelpFrames));
    for (const char* name : {"WindowProfessions", "WindowMiniMap", "WindowLimits", "WindowCity", "WindowLogs"})
        if (CEGUI::Window* window = getFixedWindow(name))
            keepWindowOnScreen(window);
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

// --- terrain pictures ---------------------------------------------------------------------

void WindowManager::landColourOf(float height, int& r, int& g, int& b) {
    float fr, fg, fb;
    landColour(height, fr, fg, fb);
    r = static_cast<int>(fr);
    g = static_cast<int>(fg);
    b = static_cast<int>(fb);
}

void WindowManager::setMiniMapUserMap(const std::string& name) {
    std::lock_guard<std::mutex> lock(pictureLock_);
    miniMapUserMap = name;
}

void WindowManager::setMiniMapView(const D3DXVECTOR3& eye, const D3DXVECTOR3& left,
                                   const D3DXVECTOR3& right) {
    std::lock_guard<std::mutex> lock(pictureLock_);
    miniMapEye = eye;
    miniMapLeft = left;
    miniMapRight = right;
}

void WindowManager::getMiniMapView(D3DXVECTOR3& eye, D3DXVECTOR3& left, D3DXVECTOR3& right) const {
    std::lock_guard<std::mutex> lock(pictureLock_);
    eye = miniMapEye;
    left = miniMapLeft;
    right = miniMapRight;
}

void WindowManager::heightColour(float height, int& r, int& g, int& b) {
    if (height * 4.0f <= 0.0f) {
        r = 47;
        g = 59;
        b = 67;
        return;
    }
    landColourOf(height, r, g, b);
}

void WindowManager::shadedLandColour(float height, int8_t occlusion, int& r, int& g, int& b) {
    landColourOf(height, r, g, b);
    const float shade = std::min(1.0f + static_cast<float>(occlusion) / 300.0f, 1.0f);
    r = static_cast<int>(static_cast<float>(r) * shade);
    g = static_cast<int>(static_cast<float>(g) * shade);
    b = static_cast<int>(static_cast<float>(b) * shade);
}

uint32_t WindowManager::storedPixel(int r, int g, int b) {
    return packPixel(r * r / 255, g * g / 255, b * b / 255, 255);
}

void WindowManager::userMapColour(uint8_t value, int& r, int& g, int& b) {
    b = 0;
    if (value == 0) {
        r = 255;
        g = 0;
        return;
    }
    const float v = static_cast<float>(value);
    if (static_cast<int>(v * (1.0f / 90.0f)) == 0) {
        r = 255;
        g = static_cast<int>(v * (1.0f / 90.0f) * 255.0f);
        return;
    }
    r = 255 - static_cast<int>(std::min(v * (1.0f / 180.0f), 1.0f) * 255.0f);
    g = 255;
}

void WindowManager::setPixel(int x, int y, uint32_t pixel) {
    std::memcpy(&imageBuffer[static_cast<size_t>(y) * imageRowBytes + static_cast<size_t>(x) * 4], &pixel, 4);
}

uint32_t WindowManager::imagePixel(int x, int y) const {
    std::lock_guard<std::mutex> lock(pictureLock_);
    uint32_t pixel = 0;
    std::memcpy(&pixel, &imageBuffer[static_cast<size_t>(y) * imageRowBytes + static_cast<size_t>(x) * 4], 4);
    return pixel;
}

void WindowManager::drawMapPreview(const HeightMap* heightMap, int startX, int startY) {
    std::lock_guard<std::mutex> lock(pictureLock_);
    ++mapPreviewCount;
    mapPreviewX = startX;
    mapPreviewY = startY;
    drawPreviewLocked(heightMap, startX, startY);
}

void WindowManager::drawPreviewLocked(const HeightMap* heightMap, int startX, int startY) {
    std::fill(imageBuffer.begin(), imageBuffer.end(), uint8_t(0));
    if (!heightMap || heightMap->getSize() == 0) {
        for (int y = 0; y < previewSide; ++y)
            for (int x = 0; x < previewSide; ++x)
                setPixel(x, y, waterPixel);
        return;
    }
    const int n = heightMap->getSize();
    for (int row = 0; row < previewSide; ++row) {
        for (int column = 0; column < previewSide; ++column) {
            int r, g, b;
            heightColour(heightMap->getSample(column * n / previewSide, row * n / previewSide), r, g, b);
            setPixel(column, row, storedPixel(r, g, b));
        }
    }
    const int px = startX * previewSide / n, py = startY * previewSide / n;
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx) {
            const int x = px + dx, y = py + dy;
            if (dx * dx + dy * dy <= 9 && x >= 0 && y >= 0 && x < previewSide && y < previewSide)
                setPixel(x, y, packPixel(255, 0, 255, 255));
        }
    previewUploadPending = true;
}

void WindowManager::updateMiniMapTexture(const Landscape* landscape) {
    if (!landscape)
        return;
    guardedStep(QNL_HERE, "WindowManager.updateMiniMapTexture", [this, landscape] {
        std::lock_guard<std::mutex> lock(pictureLock_);
        // Cleared before the drawing reads the map: a request raised meanwhile stays for the
        // next frame.
        miniMapRedrawRequested.store(false);
        const std::vector<uint8_t>* userMap = nullptr;
        if (!miniMapUserMap.empty() && GameMap::hasInstance())
            userMap = GameMap::getInstance()->getUserMap(miniMapUserMap);
        std::fill(imageBuffer.begin(), imageBuffer.end(), uint8_t(0));
        const unsigned n = landscape->getLandSize();
        // The redraw may run beside the step, which edits heights under the land's edit lock
        // and adds and removes buildings under the map's list lock. Lock order: the picture
        // lock, then one of the two alone.
        std::unique_lock<std::mutex> edits = landscape->lockEdits();
        for (int row = 0; row < miniMapSide; ++row) {
            for (int column = 0; column < miniMapSide; ++column) {
                const int x = static_cast<int>((static_cast<unsigned>(column) * n) >> 7);
                const int y = static_cast<int>((static_cast<unsigned>(row) * n) >> 7);
                const float height = landscape->getCellHeight(x, y);
                int r, g, b;
                const size_t cell = static_cast<size_t>(x) + static_cast<size_t>(y) * n;
                if (userMap && cell < userMap->size())
                    userMapColour((*userMap)[cell], r, g, b);
                else
                    shadedLandColour(height, static_cast<int8_t>(landscape->getAO(static_cast<float>(x),
                                                                                   static_cast<float>(y))),
                                     r, g, b);
                if (height * 4.0f <= 0.0f) {
                    r = 47;
                    g = 59;
                    b = 67;
                }
                setPixel(column, row, storedPixel(r, g, b));
            }
        }
        edits.unlock();
        const int step = static_cast<int>(n >> 7);
        if (GameMap::hasInstance() && step > 0) {
            GameMap::getInstance()->forEachBuildingLocked([this, step](const Building& building) {
                const BuildingArea& area = building.area;
                for (int y = area.y0; y <= area.y1; y += step)
                    for (int x = area.x0; x <= area.x1; x += step)
                        if (area.containCell(x, y) && x / step >= 0 && x / step < miniMapSide &&
                            y / step >= 0 && y / step < miniMapSide)
                            setPixel(x / step, y / step, packPixel(0, 255, 0, 255));
            });
        }
        if (step > 0) {
            const uint32_t line =
                Game::instance().gameMode == 1 ? packPixel(255, 10, 10, 255) : packPixel(0, 128, 255, 255);
            const float perPixel = 1.0f / static_cast<float>(step);
            const auto mark = [&](const D3DXVECTOR3& p) {
                const float fx = p.x * perPixel, fz = p.z * perPixel;
                // Tested before the truncation: a view point that is no number or lies far off
                // the picture (a script camera's) marks nothing.
                const float side = static_cast<float>(miniMapSide);
                if (!(fx > -1.0f && fx < side && fz > -1.0f && fz < side))
                    return;
                const int px = static_cast<int>(fx), pz = static_cast<int>(fz);
                if (px >= 0 && px < miniMapSide && pz >= 0 && pz < miniMapSide)
                    setPixel(px, pz, line);
            };
            for (int i = 0; i <= 32; ++i) {
                const float a = static_cast<float>(i), b = static_cast<float>(32 - i);
                mark((miniMapEye * a + miniMapLeft * b) / 32.0f);
                mark((miniMapEye * a + miniMapRight * b) / 32.0f);
            }
        }
        miniMapUploadPending = true;
    });
}

void WindowManager::createMapTexture() {
    CEGUI::Renderer* renderer = GUI::Manager::getInstance()->getRenderer();
    if (mapTexture || uploadTexture || !renderer || !guiRunning())
        return;
    if (renderer->isTextureDefined(mapTextureName))
        renderer->destroyTexture(mapTextureName);
    auto* engineTexture =
        dynamic_cast<QNL_CEGUI::Direct3D11Texture*>(&renderer->createTexture(mapTextureName));
    if (!engineTexture)
        return;
    QNL_CEGUI::Direct3D11Texture& guiTexture = *engineTexture;
    constexpr int width = previewSide * 2;
    std::vector<uint8_t> noise(static_cast<size_t>(width) * previewSide * 4);
    for (uint8_t& byte : noise)
        byte = static_cast<uint8_t>(randomNumber() & 0xFF);
    D3D11_TEXTURE2D_DESC description{};
    description.Width = width;
    description.Height = previewSide;
    description.MipLevels = 1;
    description.ArraySize = 1;
    description.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    description.SampleDesc.Count = 1;
    description.Usage = D3D11_USAGE_DEFAULT;
    description.BindFlags = D3D11_BIND_SHADER_RESOURCE;
    D3D11_SUBRESOURCE_DATA initial{noise.data(), width * 4, 0};
    mapTexture = Graphics::getInstance()->CreateTexture(description, &initial);
    if (!mapTexture)
        QLOG_STOP << "ERROR! Can't create texture for level map";
    mapTexture->setDebugName("GameMap preview tex");
    guiTexture.setDirect3DTexture(static_cast<ID3D11Texture2D*>(mapTexture->getResource()));
    description.Width = previewSide;
    description.Usage = D3D11_USAGE_DYNAMIC;
    description.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
    uploadTexture = Graphics::getInstance()->CreateTexture(description, nullptr);
    if (!uploadTexture)
        QLOG_STOP << "ERROR! Can't create texture for level map update";
    uploadTexture->setDebugName("Single map texture");
    CEGUI::ImageManager& images = CEGUI::ImageManager::getSingleton();
    const auto makeImage = [&](const char* name, const CEGUI::Rectf& area) {
        if (images.isDefined(name))
            images.destroy(name);
        auto& image = static_cast<CEGUI::BasicImage&>(images.create("BasicImage", name));
        image.setArea(area);
        image.setAutoScaled(CEGUI::ASM_Disabled);
        image.setTexture(&guiTexture);
    };
    // Both halves shown upside down: the image's top edge is the picture's last row.
    makeImage(miniMapImageName, CEGUI::Rectf(0.0f, 128.0f, 128.0f, 0.0f));
    makeImage(previewImageName, CEGUI::Rectf(210.0f, 210.0f, 420.0f, 0.0f));
    if (WindowNewGame* newGame = menu_ ? menu_->getNewGameWindow() : nullptr)
        if (CEGUI::Window* preview = newGame->getRoot()->getChildRecursive("ImageMapPreview"))
            preview->setProperty("Image", previewImageName);
    if (CEGUI::Window* miniMap = getFixedWindow("WindowMiniMap"))
        if (CEGUI::Window* image = miniMap->getChildRecursive("mapImage"))
            image->setProperty("Image", miniMapImageName);
}

void WindowManager::releaseMapTexture() {
    if (guiRunning() && mapTexture) {
        CEGUI::ImageManager& images = CEGUI::ImageManager::getSingleton();
        for (const char* name : {miniMapImageName, previewImageName})
            if (images.isDefined(name))
                images.destroy(name);
        CEGUI::Renderer* renderer = GUI::Manager::getInstance()->getRenderer();
        if (renderer && renderer->isTextureDefined(mapTextureName))
            renderer->destroyTexture(mapTextureName);
    }
    mapTexture.reset();
    uploadTexture.reset();
}

bool WindowManager::copyImageToMapTexture(bool preview) {
    createMapTexture();
    if (!mapTexture || !uploadTexture || !guiRunning())
        return false;
    const WindowNewGame* newGame = menu_ ? menu_->getNewGameWindow() : nullptr;
    const CEGUI::Window* miniMap = getFixedWindow("WindowMiniMap");
    if (!(newGame && newGame->getRoot()->isVisible()) && !(miniMap && miniMap->isVisible()))
        return false;
    const boost::shared_ptr<RenderDevice>& device = Graphics::getInstance()->getRenderDevice(0);
    D3D11_MAPPED_SUBRESOURCE mapped{};
    if (FAILED(device->Map(uploadTexture, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped)))
        return false;
    {
        std::lock_guard<std::mutex> lock(pictureLock_);
        for (int row = 0; row < previewSide; ++row)
            std::memcpy(static_cast<uint8_t*>(mapped.pData) + static_cast<size_t>(row) * mapped.RowPitch,
                        &imageBuffer[static_cast<size_t>(row) * imageRowBytes], imageRowBytes);
    }
    device->unmapTexture(uploadTexture, 0);
    const D3D11_BOX region{0, 0, 0, previewSide, previewSide, 1};
    ResourceLock lock(device.get());
    device->getContext()->CopySubresourceRegion(mapTexture->getResource(), 0, preview ? previewSide : 0, 0, 0,
                                                uploadTexture->getResource(), 0, &region);
    return true;
}

void WindowManager::realUpdateTexture() {
    // Charts drawn on other threads since the last frame.
    if (ChartsTexture::hasInstance())
        ChartsTexture::getInstance()->uploadPending();
    if (previewUploadPending) {
        if (copyImageToMapTexture(true)) {
            if (WindowNewGame* newGame = menu_ ? menu_->getNewGameWindow() : nullptr)
                newGame->getRoot()->invalidate(true);
            std::lock_guard<std::mutex> lock(pictureLock_);
            previewUploadPending = false;
        }
        return;
    }
    if (miniMapRedrawRequested.load() && GameMap::hasInstance())
        updateMiniMapTexture(GameMap::getInstance()->getLandscape());
    if (miniMapUploadPending && copyImageToMapTexture(false)) {
        if (CEGUI::Window* miniMap = getFixedWindow("WindowMiniMap"))
            miniMap->invalidate(true);
        std::lock_guard<std::mutex> lock(pictureLock_);
        miniMapUploadPending = false;
    }
}

} // namespace QNL
