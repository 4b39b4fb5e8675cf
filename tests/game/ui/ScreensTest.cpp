// The loading screen with its progress and tip, the switch between the loading screen and
// the game's windows, the one-button message and Escape over it, the terrain pictures'
// colours, and every text of the shipped layouts translated in both shipped languages.
#include "tests/game/ui/MenuTestSupport.h"
#include "tests/support/InGameFrameSupport.h"

#include <engine/core/StringUtils.h>
#include <game/config/BuildingTypeIcons.h>
#include <game/input/GameInput.h>
#include <game/map/GameMap.h>
#include <game/render/Landscape.h>
#include <game/terrain/HeightMap.h>
#include <game/ui/MaskIgnore.h>
#include <game/ui/WindowDialog.h>
#include <game/ui/WindowLoading.h>
#include <game/ui/WindowNewGame.h>
#include <game/ui/WindowOptions.h>
#include <game/world/Game.h>

#include <CEGUI/widgets/Combobox.h>
#include <CEGUI/widgets/ListboxItem.h>
#include <CEGUI/widgets/ProgressBar.h>

#include <algorithm>
#include <limits>
#include <regex>
#include <set>
#include <thread>

using namespace guitest;
using menutest::MenuTest;
using QNL::WindowLoading;
using QNL::WindowManager;

namespace {

using ScreensTest = MenuTest;

TEST_F(ScreensTest, theProgressBarFollowsTheUnitsALevelThreadAdds) {
    struct Case {
        uint32_t progress, count;
        float value;
    };
    for (const Case& c : {Case{0, 1, 0.0f}, Case{100, 400, 0.25f}, Case{0, 0, 0.0f}, Case{3, 0, 3.0f}})
        EXPECT_FLOAT_EQ(WindowLoading::progressValue(c.progress, c.count), c.value);

    WindowLoading* loading = WindowManager::getInstance()->getLoadingWindow();
    ASSERT_NE(loading, nullptr);
    WindowManager::getInstance()->showLoadingScreen();
    auto* bar = static_cast<CEGUI::ProgressBar*>(loading->getRoot()->getChild("ProgressBarLevelLoad"));
    std::thread level([loading] {
        loading->resetProgress();
        loading->setLoadCount(400);
        for (int i = 0; i < 100; ++i)
            loading->addProgress(1);
    });
    level.join();
    loading->onUpdate();
    EXPECT_FLOAT_EQ(bar->getProgress(), 0.25f);
    loading->addProgress(500);
    loading->onUpdate();
    EXPECT_FLOAT_EQ(bar->getProgress(), 1.0f);
    loading->resetProgress();
    loading->onUpdate();
    EXPECT_FLOAT_EQ(bar->getProgress(), 0.0f);
}

TEST_F(ScreensTest, aNewLoadingScreenShowsATranslatedTipAndABackground) {
    WindowLoading* loading = WindowManager::getInstance()->getLoadingWindow();
    for (int i = 0; i < 20; ++i) {
        loading->newLoadingScreen();
        EXPECT_GE(loading->getBackgroundNumber(), 1);
        EXPECT_LE(loading->getBackgroundNumber(), 5);
    }
    EXPECT_EQ(loading->getRoot()->getChild("tipImage")->getProperty("Image"), "GameSkin1/tip_food");
    EXPECT_EQ(std::string(loading->getRoot()->getChild("tipText")->getText().c_str()),
              translated(L"@tip_food@"));
    EXPECT_EQ(translated(L"@tip_food@").find('@'), std::string::npos);
    EXPECT_EQ(loading->getBackgroundPath().rfind(L"textures/loadingBG/bg", 0), 0u);
}

TEST_F(ScreensTest, theLoadingScreenHidesTheGameAndTheStartShowsItAgain) {
    WindowManager* manager = WindowManager::getInstance();
    const char* const gameWindows[] = {"WindowMiniMap", "WindowCity", "WindowLogs"};
    for (const char* name : gameWindows)
        manager->getFixedWindow(name)->show();
    manager->getFixedWindow("WindowProfessions")->show();
    ASSERT_TRUE(menuWindow()->getRoot()->isVisible());

    manager->showLoadingScreen();
    EXPECT_TRUE(manager->getLoadingWindow()->getRoot()->isVisible());
    EXPECT_FALSE(menuWindow()->getRoot()->isVisible());
    for (const char* name :
         {"WindowMiniMap", "WindowCity", "WindowLogs", "WindowProfessions", "WindowFirstPerson"})
        EXPECT_FALSE(manager->getFixedWindow(name)->isVisible()) << name;

    manager->showGameWindows();
    EXPECT_FALSE(manager->getLoadingWindow()->getRoot()->isVisible());
    for (const char* name : gameWindows)
        EXPECT_TRUE(manager->getFixedWindow(name)->isVisible()) << name;
    EXPECT_FALSE(manager->getFixedWindow("WindowProfessions")->isVisible());
}

TEST_F(ScreensTest, oneMessageAtATimeIsShownTranslated) {
    WindowManager* manager = WindowManager::getInstance();
    manager->setPendingMessage("@load_error@ (code: 3, mem: 0)");
    manager->setPendingMessage("@save_error@");
    manager->showDialogOK();
    ASSERT_NE(manager->getDialogWindow(), nullptr);
    CEGUI::Window* dialog = manager->getDialogWindow()->getRoot();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(std::string(dialog->getChild("text_label")->getText().c_str()),
              translated(L"@load_error@") + " (code: 3, mem: 0)");
    EXPECT_TRUE(manager->getPendingMessage().empty());
    // A message while the dialog is open is dropped.
    manager->setPendingMessage("@save_error@");
    manager->showDialogOK();
    EXPECT_TRUE(manager->getPendingMessage().empty());
    EXPECT_EQ(std::string(dialog->getChild("text_label")->getText().c_str()),
              translated(L"@load_error@") + " (code: 3, mem: 0)");
    clickOn(dialog->getChild("btn_ok"));
    EXPECT_FALSE(dialog->isVisible());
}

// A failed save's message in the game: Escape closes the message first, over the game or over
// the in-game menu, and the menu's own Escape steps follow.
TEST_F(ScreensTest, escapeClosesAMessageBeforeItOpensOrClosesTheMenu) {
    WindowManager* manager = WindowManager::getInstance();
    CEGUI::Window* menu = menuWindow()->getRoot();
    menu->hide();
    QNL::setGameState(2);
    for (const bool menuOpen : {false, true}) {
        SCOPED_TRACE(menuOpen ? "over the menu" : "over the game");
        if (menuOpen)
            QNL::showInGameMenu();
        manager->setPendingMessage("@save_error@ (code: 25 1, mem: 0)");
        manager->showDialogOK();
        ASSERT_NE(manager->getDialogWindow(), nullptr);
        CEGUI::Window* dialog = manager->getDialogWindow()->getRoot();
        ASSERT_TRUE(dialog->isVisible());
        EXPECT_EQ(context().getModalWindow(), dialog);
        QNL::btnMenuDown();
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(menu->isVisible(), menuOpen);
        QNL::btnMenuDown();
        EXPECT_EQ(menu->isVisible(), !menuOpen);
        EXPECT_EQ(context().getModalWindow(), menuOpen ? nullptr : menu);
        if (menu->isVisible())
            menu->hide();
    }
}

TEST_F(ScreensTest, showConfirmationWithoutAskingRunsTheActionAtOnce) {
    int runs = 0;
    WindowManager::getInstance()->showConfirmation(
        false, L"@confirm_new@", [&runs] { ++runs; }, true);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(question()->isVisible());
    EXPECT_EQ(QNL::Game::instance().deactivateMask & QNL::DEACTIVATE_CONFIRMATION, 0u);
}

TEST(MapPictureColours, heightsAndUserMapValuesTakeTheirRampColours) {
    struct HeightCase {
        float height;
        uint32_t stored;
    };
    // Water at or below 0; sand up to H = 10; only the base colours from H = 20 (height 5).
    const auto pixel = [](int r, int g, int b) { return QNL::WindowManager::storedPixel(r, g, b); };
    for (const HeightCase& c :
         {HeightCase{0.0f, 0xFF110D08u}, HeightCase{-3.0f, 0xFF110D08u},
          HeightCase{2.0f, pixel(149, 137, 113)}, HeightCase{5.0f, pixel(70, 81, 60)}}) {
        int r, g, b;
        QNL::WindowManager::heightColour(c.height, r, g, b);
        EXPECT_EQ(QNL::WindowManager::storedPixel(r, g, b), c.stored) << c.height;
    }
    struct UserCase {
        uint8_t value;
        uint32_t stored;
    };
    for (const UserCase& c : {UserCase{0, 0xFF0000FFu}, UserCase{45, 0xFF003FFFu}, UserCase{90, 0xFF00FF40u},
                              UserCase{200, 0xFF00FF00u}}) {
        int r, g, b;
        QNL::WindowManager::userMapColour(c.value, r, g, b);
        EXPECT_EQ(QNL::WindowManager::storedPixel(r, g, b), c.stored) << int(c.value);
    }
}

TEST(MapPictureColours, aPreviewWithoutHeightsIsWaterAndAStartAtTheCornerIsCut) {
    QNL::WindowManager manager;
    manager.drawMapPreview(nullptr, 0, 0);
    for (int i = 0; i < 210; i += 19)
        EXPECT_EQ(manager.imagePixel(i, 209 - i), 0xFF110D08u);
    EXPECT_FALSE(manager.isPreviewUploadPending());

    QNL::HeightMap heights(16, 0, 0);
    std::fill(heights.getHeights().begin(), heights.getHeights().end(), 5.0f);
    manager.drawMapPreview(&heights, 0, 0);
    EXPECT_TRUE(manager.isPreviewUploadPending());
    EXPECT_EQ(manager.imagePixel(0, 0), 0xFFFF00FFu);
    EXPECT_EQ(manager.imagePixel(3, 0), 0xFFFF00FFu);
    EXPECT_EQ(manager.imagePixel(3, 3), QNL::WindowManager::storedPixel(70, 81, 60));
    EXPECT_EQ(manager.imagePixel(209, 209), QNL::WindowManager::storedPixel(70, 81, 60));
}

TEST(MapPictureColours, theMinimapSamplesEveryNth128thCellOfTheLandscape) {
    QNL::WindowManager manager;
    manager.updateMiniMapTexture(nullptr);
    EXPECT_FALSE(manager.isMiniMapUploadPending());

    QNL::Landscape landscape(512, 0, 0);
    // Land at the cells of pixel (1, 2): x = 4, y = 8; the rest stays at height 0, water.
    landscape.setHeightRect(4, 8, 4, 8, {5.0f});
    manager.requestMiniMapRedraw();
    manager.updateMiniMapTexture(&landscape);
    EXPECT_TRUE(manager.isMiniMapUploadPending());
    EXPECT_FALSE(manager.isMiniMapRedrawRequested());
    EXPECT_EQ(manager.imagePixel(1, 2), QNL::WindowManager::storedPixel(70, 81, 60));
    EXPECT_EQ(manager.imagePixel(2, 1), 0xFF110D08u);
    EXPECT_EQ(manager.imagePixel(127, 127), 0xFF110D08u);
    // Outside the minimap's 128 x 128 the buffer is cleared.
    EXPECT_EQ(manager.imagePixel(128, 0), 0u);
    EXPECT_EQ(manager.imagePixel(209, 209), 0u);
}

TEST(MapPictureColours, theMinimapDarkensLandByItsOcclusionAndNeverBrightensIt) {
    QNL::Landscape landscape(512, 0, 0);
    landscape.aoMap.assign(512u * 512u, int8_t(0));
    struct Case {
        int8_t occlusion;
        int r, g, b;
    };
    // Height 5 takes the base colours (70, 81, 60); the shade is 1 + a / 300, at most 1.
    const Case cases[] = {{0, 70, 81, 60}, {-60, 56, 64, 48}, {-128, 40, 46, 34}, {90, 70, 81, 60}};
    for (int i = 0; i < 4; ++i) {
        // Pixel (i, 1) samples cell (4 i, 4).
        landscape.setHeightRect(4 * i, 4, 4 * i, 4, {5.0f});
        landscape.aoMap[static_cast<size_t>(4 * i) + 4u * 512u] = cases[i].occlusion;
    }
    // Water keeps its colour whatever its shade.
    landscape.aoMap[4u + 16u * 512u] = int8_t(-128);
    QNL::WindowManager manager;
    manager.updateMiniMapTexture(&landscape);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(manager.imagePixel(i, 1), QNL::WindowManager::storedPixel(cases[i].r, cases[i].g, cases[i].b))
            << int(cases[i].occlusion);
    EXPECT_EQ(manager.imagePixel(1, 4), 0xFF110D08u);
}

TEST(MapPictureColours, theViewLinesRunFromTheViewEdgesToTheEyeInTheModesColour) {
    QNL::Landscape landscape(512, 0, 0);
    struct Case {
        int32_t mode;
        uint32_t line;
    };
    for (const Case& c : {Case{0, 0xFFFF8000u}, Case{1, 0xFF0A0AFFu}}) {
        QNL::WindowManager manager;
        // A user map that the map does not have draws the terrain.
        manager.setMiniMapUserMap("fertility");
        // Eye at pixel (10, 10), left edge at (42, 10), right edge at (10, 42); 4 cells a pixel.
        manager.setMiniMapView(D3DXVECTOR3(40.0f, 30.0f, 40.0f), D3DXVECTOR3(168.0f, 0.0f, 40.0f),
                               D3DXVECTOR3(40.0f, 0.0f, 168.0f));
        QNL::Game::instance().gameMode = c.mode;
        manager.updateMiniMapTexture(&landscape);
        QNL::Game::instance().gameMode = 0;
        EXPECT_EQ(manager.imagePixel(10, 10), c.line);
        EXPECT_EQ(manager.imagePixel(42, 10), c.line);
        EXPECT_EQ(manager.imagePixel(26, 10), c.line);
        EXPECT_EQ(manager.imagePixel(10, 26), c.line);
        EXPECT_EQ(manager.imagePixel(26, 26), 0xFF110D08u);
    }
    // A script camera may look from or at any point: one that is no number or lies far off
    // the picture marks nothing, and the rest of the picture is drawn as ever.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* what;
        D3DXVECTOR3 eye, left, right;
    } offPicture[] = {
        {"not a number", D3DXVECTOR3(nan, 30.0f, nan), D3DXVECTOR3(nan, 0.0f, 40.0f), D3DXVECTOR3(40.0f, 0.0f, nan)},
        {"beyond the integer range", D3DXVECTOR3(1.0e20f, 30.0f, -1.0e20f), D3DXVECTOR3(3.0e9f, 0.0f, 40.0f),
         D3DXVECTOR3(40.0f, 0.0f, -3.0e9f)},
    };
    for (const auto& c : offPicture) {
        SCOPED_TRACE(c.what);
        QNL::WindowManager manager;
        manager.setMiniMapUserMap("fertility");
        manager.setMiniMapView(c.eye, c.left, c.right);
        manager.updateMiniMapTexture(&landscape);
        EXPECT_EQ(manager.imagePixel(10, 10), 0xFF110D08u);
        EXPECT_EQ(manager.imagePixel(0, 0), 0xFF110D08u);
    }
}

TEST_F(ScreensTest, aWindowClosedTwiceIsQueuedOnceAndDestroyedByTheNextUpdate) {
    WindowManager* manager = WindowManager::getInstance();
    auto* window = new QNL::WindowGame("GUI/layouts/BuildingInfo.layout", "script");
    const std::string name = window->getRoot()->getName().c_str();
    manager->objectsWindows.push_back(window);
    manager->closeNonFixed();
    EXPECT_TRUE(manager->objectsWindows.empty());
    manager->closeWindow(window);
    ASSERT_EQ(manager->getClosingWindows().size(), 1u);
    EXPECT_EQ(std::string(window->getRoot()->getName().c_str()), "del0" + name);
    // A window of the old name can be made before the closed one goes.
    auto* again = new QNL::WindowGame("GUI/layouts/BuildingInfo.layout", "script");
    const size_t children = layer("script")->getChildCount();
    manager->update();
    EXPECT_TRUE(manager->getClosingWindows().empty());
    EXPECT_EQ(layer("script")->getChildCount(), children - 1);
    delete again;
}

TEST_F(ScreensTest, theCloseButtonDeselectsForTheActiveWindowAndClosesOnlyTheManagersOwn) {
    struct Case {
        bool listed, active;
        CEGUI::MouseButton button;
        bool deselected, queued, visible; // visible: of a window left to its creator
    };
    WindowManager* manager = WindowManager::getInstance();
    // Only a window in a shown layer can be active.
    CEGUI::Window* menu = layer("menu");
    const bool menuShown = menu->isVisible();
    menu->setVisible(true);
    for (const Case& c : {Case{true, true, CEGUI::LeftButton, true, true, true},
                          Case{true, false, CEGUI::LeftButton, false, true, true},
                          Case{true, true, CEGUI::RightButton, false, false, true},
                          Case{false, true, CEGUI::LeftButton, false, false, false}}) {
        SCOPED_TRACE(testing::Message() << c.listed << c.active << c.button);
        auto* window = new QNL::WindowGame("GUI/layouts/Resources.layout", "menu", true);
        window->init();
        window->show();
        if (c.active)
            window->getRoot()->activate();
        else
            window->getRoot()->deactivate();
        ASSERT_EQ(window->getRoot()->isActive(), c.active);
        if (c.listed)
            manager->objectsWindows.push_back(window);
        QNL::Game::instance().selectedObject = 77;

        CEGUI::Window* close = window->getRoot()->getChildRecursive("__auto_close__");
        ASSERT_NE(close, nullptr);
        CEGUI::MouseEventArgs click(close);
        click.button = c.button;
        close->fireEvent(CEGUI::Window::EventMouseClick, click);

        EXPECT_EQ(QNL::Game::instance().selectedObject, c.deselected ? 0u : 77u);
        const std::vector<QNL::WindowGame*>& closing = manager->getClosingWindows();
        EXPECT_EQ(std::find(closing.begin(), closing.end(), window) != closing.end(), c.queued);
        if (c.queued) {
            EXPECT_FALSE(manager->isOpenWindow(window));
            manager->update();
        } else {
            // A window the manager does not own stays its creator's, hidden or not.
            EXPECT_EQ(window->getRoot()->isVisible(), c.visible);
            manager->objectsWindows.clear();
            delete window;
        }
        QNL::Game::instance().selectedObject = 0;
    }
    menu->setVisible(menuShown);
}

TEST_F(ScreensTest, theLayersFollowTheLoadingScreenTheGuiKeyTheIconKeyAndTheMode) {
    const std::vector<std::string> names = {"icons",    "build_type_icons", "main",
                                            "script",   "city_hud",         "firstlook_hud",
                                            "game_hud", "instruction",      "menu"};
    std::vector<bool> before;
    for (const std::string& name : names)
        before.push_back(layer(name)->isVisible());
    struct Case {
        const char* what;
        bool loading, guiVisible, iconsHeld;
        uint32_t mask;
        int32_t mode;
        // Visibility in the order of names: 1 shown, 0 hidden, 2 left as it was (shown here).
        int expected[9];
    };
    const Case cases[] = {
        {"loading", true, true, true, 0, 0, {0, 0, 2, 2, 2, 2, 2, 0, 2}},
        {"gui hidden", false, false, true, 0, 0, {0, 0, 0, 0, 0, 0, 0, 2, 0}},
        {"icon key in city", false, true, true, 0, 0, {0, 1, 0, 0, 0, 0, 0, 1, 1}},
        {"icon key while paused", false, true, true, QNL::DEACTIVATE_MENU, 0, {1, 0, 1, 1, 1, 0, 1, 1, 1}},
        {"city", false, true, false, 0, 0, {1, 0, 1, 1, 1, 0, 1, 1, 1}},
        {"first person", false, true, false, 0, 1, {0, 0, 0, 0, 0, 1, 1, 1, 1}},
    };
    WindowManager* manager = WindowManager::getInstance();
    QNL::Game& game = QNL::Game::instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& name : names)
            layer(name)->setVisible(true);
        manager->getLoadingWindow()->getRoot()->setVisible(c.loading);
        manager->guiVisible = c.guiVisible;
        manager->getBuildingTypeIcons()->setShown(c.iconsHeld);
        game.deactivateMask = c.mask;
        game.gameMode = c.mode;
        manager->update();
        for (size_t i = 0; i < names.size(); ++i)
            EXPECT_EQ(layer(names[i])->isVisible(), c.expected[i] != 0) << names[i];
    }
    manager->getBuildingTypeIcons()->setShown(false);
    manager->guiVisible = true;
    game.gameMode = 0;
    for (size_t i = 0; i < names.size(); ++i)
        layer(names[i])->setVisible(before[i]);
}

// A map whose script answers "hasActiveQuests" with the global activeQuests and counts the
// questions in questAsks; the layers, the GUI key, the icons and the game type go back after.
class TutorialLayersTest : public ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        for (const std::string& name : GUI::Manager::layerNames())
            before.push_back(layer(name)->isVisible());
        testsupport::defineMapFrameCallbacks();
        scripts()->doString("questAsks = 0\n"
                            "function GameMap:hasActiveQuests()\n"
                            "    questAsks = questAsks + 1\n"
                            "    return activeQuests\n"
                            "end");
        madeMap = !QNL::GameMap::hasInstance();
        QNL::GameMap::getInstance();
        QNL::Game::instance().gameMode = 0;
        QNL::Game::instance().deactivateMask = 0;
    }
    void TearDown() override {
        // A map that went took its script session with it.
        if (QNL::GameMap::hasInstance())
            scripts()->doString("GameMap.hasActiveQuests = nil; activeQuests = nil; questAsks = nil");
        testsupport::releaseMapFrameCallbacks();
        if (madeMap)
            QNL::GameMap::destroyInstance();
        WindowManager* manager = WindowManager::getInstance();
        manager->getBuildingTypeIcons()->setShown(false);
        manager->guiVisible = true;
        manager->getLoadingWindow()->getRoot()->setVisible(false);
        const std::vector<std::string>& names = GUI::Manager::layerNames();
        for (size_t i = 0; i < names.size(); ++i)
            layer(names[i])->setVisible(before[i]);
        ScreensTest::TearDown();
    }

    static QNL::GameLuaMachine* scripts() { return QNL::GameLuaMachine::getInstance(); }
    static int questAsks() {
        lua_State* L = scripts()->getMainState();
        lua_getglobal(L, "questAsks");
        const int asks = static_cast<int>(lua_tointeger(L, -1));
        lua_pop(L, 1);
        return asks;
    }
    // Every layer shown, then one layer update in that state.
    void updateLayers(bool tutorial, bool activeQuests, bool loading, bool guiVisible, bool iconsHeld) {
        QNL::Game::instance().getGameInfo().getStartGameInfo().gameType =
            tutorial ? QNL::GAMETYPE_TUTORIAL : QNL::GAMETYPE_DEFAULT;
        scripts()->doString(std::string("activeQuests = ") + (activeQuests ? "true" : "false"));
        for (const std::string& name : GUI::Manager::layerNames())
            layer(name)->setVisible(true);
        WindowManager* manager = WindowManager::getInstance();
        manager->getLoadingWindow()->getRoot()->setVisible(loading);
        manager->guiVisible = guiVisible;
        manager->getBuildingTypeIcons()->setShown(iconsHeld);
        manager->updateLayers();
    }
    // In the order of the layer names: 1 shown, 0 hidden, 2 left as it was (shown here).
    void expectLayers(const int (&expected)[9]) {
        const std::vector<std::string>& names = GUI::Manager::layerNames();
        for (size_t i = 0; i < names.size(); ++i)
            EXPECT_EQ(layer(names[i])->isVisible(), expected[i] != 0) << names[i];
    }

    static constexpr int cityRow[9] = {1, 0, 1, 1, 1, 0, 1, 1, 1};
    static constexpr int guiHiddenRow[9] = {0, 0, 0, 0, 0, 0, 0, 2, 0};
    static constexpr int iconsRow[9] = {0, 1, 0, 0, 0, 0, 0, 1, 1};
    static constexpr int loadingRow[9] = {0, 0, 2, 2, 2, 2, 2, 0, 2};
    std::vector<bool> before;
    bool madeMap = false;
};

TEST_F(TutorialLayersTest, aTutorialWithActiveQuestsKeepsItsHudAgainstTheGuiKeyAndTheIconKey) {
    struct Case {
        const char* what;
        bool tutorial, activeQuests, guiVisible, iconsHeld;
        const int (&expected)[9];
    };
    const Case cases[] = {
        {"tutorial with quests, gui hidden", true, true, false, false, cityRow},
        {"tutorial with quests, icon key", true, true, true, true, cityRow},
        {"tutorial without quests, gui hidden", true, false, false, false, guiHiddenRow},
        {"tutorial without quests, icon key", true, false, true, true, iconsRow},
        {"free game with quests, gui hidden", false, true, false, false, guiHiddenRow},
        {"free game with quests, icon key", false, true, true, true, iconsRow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        updateLayers(c.tutorial, c.activeQuests, false, c.guiVisible, c.iconsHeld);
        expectLayers(c.expected);
    }
}

TEST_F(TutorialLayersTest, theTutorialRuleAsksNoScriptWhileLoadingAndMakesNoMap) {
    updateLayers(true, true, true, false, false);
    expectLayers(loadingRow);
    EXPECT_EQ(questAsks(), 0);

    QNL::GameMap::destroyInstance();
    updateLayers(true, true, false, false, false);
    expectLayers(guiHiddenRow);
    EXPECT_FALSE(QNL::GameMap::hasInstance());
}

// Every "@key@" of the texts.
std::set<std::wstring> keysIn(const std::wstring& text) {
    std::set<std::wstring> keys;
    static const std::wregex key(L"@[A-Za-z0-9_:]+@");
    for (auto it = std::wsregex_iterator(text.begin(), text.end(), key); it != std::wsregex_iterator(); ++it)
        keys.insert(it->str());
    return keys;
}

TEST_F(ScreensTest, everyKeyOfTheShippedLayoutsIsTranslatedInBothLanguages) {
    std::vector<std::wstring> layouts;
    ASSERT_EQ(Trove::get()->GetFiles(L"GUI/layouts", layouts), TROVE_OK);
    ASSERT_GE(layouts.size(), 17u);
    std::set<std::wstring> keys;
    for (const std::wstring& name : layouts) {
        const std::wstring path = L"GUI/layouts/" + name;
        std::string bytes(Trove::get()->GetFileSize(path, nullptr), '\0');
        Trove::get()->GetFileData(path, &bytes[0]);
        const std::set<std::wstring> found = keysIn(QNL::utf8ToWide(bytes));
        keys.insert(found.begin(), found.end());
    }
    ASSERT_GT(keys.size(), 50u);
    for (const char* language : {"en", "de"}) {
        QNL::LanguageManager table;
        table.locale = language;
        table.loadAll();
        for (const std::wstring& key : keys) {
            const auto entry = table.keyTable.find(key);
            ASSERT_NE(entry, table.keyTable.end()) << language << " " << QNL::wideToUtf8(key);
            EXPECT_FALSE(entry->second.text.empty()) << language << " " << QNL::wideToUtf8(key);
            EXPECT_FALSE(entry->second.fallback) << language << " " << QNL::wideToUtf8(key);
        }
    }
}

// Every text, tooltip and list item of the tree that still holds a key.
void collectUntranslated(CEGUI::Window* window, std::vector<std::string>& found) {
    for (const CEGUI::String& text : {window->getText(), window->getTooltipText()})
        if (text.find('@') != CEGUI::String::npos)
            found.push_back(std::string(window->getNamePath().c_str()) + ": " + text.c_str());
    if (auto* combo = dynamic_cast<CEGUI::Combobox*>(window))
        for (size_t i = 0; i < combo->getItemCount(); ++i)
            if (combo->getListboxItemFromIndex(i)->getText().find('@') != CEGUI::String::npos)
                found.push_back(std::string(window->getNamePath().c_str()) + " item " +
                                combo->getListboxItemFromIndex(i)->getText().c_str());
    for (size_t i = 0; i < window->getChildCount(); ++i)
        collectUntranslated(window->getChildAtIdx(i), found);
}

TEST_F(ScreensTest, theOpenWindowsShowNoKeys) {
    WindowManager* manager = WindowManager::getInstance();
    clickOn(menuButton("New"));
    manager->showOptions();
    manager->confirmQuit();
    manager->setPendingMessage("@load_error@");
    manager->showDialogOK();
    manager->getLoadingWindow()->newLoadingScreen();
    std::vector<std::string> found;
    collectUntranslated(GUI::Manager::getInstance()->getRootWindow(), found);
    for (const std::string& text : found)
        ADD_FAILURE() << "untranslated: " << text;
    QNL::WindowConfirmation::checkResult();
    question()->hide();
}

} // namespace

namespace screensscriptlookups {

// A window that shows an object; renamed at once, so the next one of the layout can be made.
class ObjectWindow : public QNL::WindowGame {
public:
    explicit ObjectWindow(uint32_t uid) : WindowGame("GUI/layouts/BuildingInfo.layout", "script"), uid(uid) {
        static int made = 0;
        root_->setName("objectWindow" + std::to_string(++made));
    }
    uint32_t getObjectUID() const override { return uid; }
    uint32_t uid;
};

TEST_F(ScreensTest, scriptLookupsFindTheWindowsOfAnObjectAndTheVisibleOne) {
    WindowManager* manager = WindowManager::getInstance();
    layer("script")->setVisible(true);
    ObjectWindow first(5), second(6), stats(5);
    manager->objectsWindows = {&first, &second};
    manager->statsWindows = {&stats};
    EXPECT_EQ(manager->getObjectsWindow(5), &first);
    EXPECT_EQ(manager->getObjectsWindow(6), &second);
    EXPECT_EQ(manager->getStatsWindow(5), &stats);
    EXPECT_EQ(manager->getStatsWindow(6), nullptr);
    EXPECT_EQ(manager->getObjectsWindow(0), nullptr);
    EXPECT_EQ(manager->getSelectedObjectWindow(), nullptr) << "all hidden";
    stats.getRoot()->show();
    EXPECT_EQ(manager->getSelectedObjectWindow(), &stats);
    second.getRoot()->show();
    EXPECT_EQ(manager->getSelectedObjectWindow(), &second) << "object windows come first";
    layer("script")->setVisible(false);
    EXPECT_EQ(manager->getSelectedObjectWindow(), nullptr) << "a hidden layer hides its windows";
    manager->objectsWindows.clear();
    manager->statsWindows.clear();
    EXPECT_NE(manager->getWindow("ProgressBarLevelLoad"), nullptr);
    EXPECT_EQ(manager->getWindow("no such window"), nullptr);
}

// A mask on a GUI element of 100 x 40 pixels at (200, 300) lets through x from 203 to 297 and
// y from 303 to 337; it follows the element's place, not its size.
TEST_F(ScreensTest, theInputMaskLetsClicksThroughItsElementLessABorder) {
    CEGUI::Window* target = addWidget("DefaultWindow", "maskTarget", "script",
                                      CEGUI::URect(CEGUI::UDim(0, 200), CEGUI::UDim(0, 300), CEGUI::UDim(0, 300),
                                                   CEGUI::UDim(0, 340)));
    QNL::MaskIgnoreGroup group;
    EXPECT_FALSE(group.isIgnored(250, 320)) << "an empty group lets nothing through";
    group.add(std::make_unique<QNL::MaskIgnoreNothing>());
    group.add(std::make_unique<QNL::MaskIgnoreGuiElement>(target));
    const std::tuple<int, int, bool> clicks[] = {
        {203, 303, true}, {297, 337, true}, {202, 320, false}, {298, 320, false},
        {250, 302, false}, {250, 338, false}, {100, 100, false},
    };
    for (const auto& [x, y, through] : clicks)
        EXPECT_EQ(group.isIgnored(x, y), through) << x << "," << y;
    target->setPosition(CEGUI::UVector2(CEGUI::UDim(0, 400), CEGUI::UDim(0, 300)));
    target->setSize(CEGUI::USize(CEGUI::UDim(0, 10), CEGUI::UDim(0, 10)));
    EXPECT_TRUE(group.isIgnored(250, 320)) << "before the refresh";
    group.refresh();
    EXPECT_FALSE(group.isIgnored(250, 320));
    EXPECT_TRUE(group.isIgnored(497, 337)) << "the size stays as built";

    // Through the manager: client pixels over the GUI scale, only while the game is active.
    WindowManager* manager = WindowManager::getInstance();
    QNL::Game& game = QNL::Game::instance();
    game.deactivateMask = 0;
    const float scale = GUI::Manager::getInstance()->getScale();
    const auto client = [scale](int gui) { return static_cast<int>(static_cast<float>(gui) * scale + 0.5f); };
    manager->addMaskIgnoreGuiElement(target); // now 10 x 10 at (400, 300)
    manager->updateInstructionWindows(16);
    EXPECT_TRUE(manager->hasMaskIgnore());
    EXPECT_TRUE(manager->isMouseClickValid(client(405), client(305)));
    EXPECT_FALSE(manager->isMouseClickValid(client(409), client(305)));
    EXPECT_FALSE(manager->isMouseClickValid(client(250), client(320)));
    game.deactivateMask = QNL::DEACTIVATE_MENU;
    EXPECT_TRUE(manager->isMouseClickValid(client(250), client(320)));
    manager->resetMaskIgnore();
    EXPECT_FALSE(manager->hasMaskIgnore());
    game.deactivateMask = 0;
    EXPECT_TRUE(manager->isMouseClickValid(client(250), client(320)));
}

// A script that closes the element before resetting the mask: the frames after it neither read
// the gone window nor keep letting clicks through where it was.
TEST_F(ScreensTest, theInputMaskForgetsAnElementDestroyedUnderIt) {
    CEGUI::WindowManager& windows = CEGUI::WindowManager::getSingleton();
    CEGUI::Window* target = windows.createWindow("DefaultWindow", "maskGoneTarget");
    target->setArea(CEGUI::URect(CEGUI::UDim(0, 200), CEGUI::UDim(0, 300), CEGUI::UDim(0, 300), CEGUI::UDim(0, 340)));
    layer("script")->addChild(target);
    WindowManager* manager = WindowManager::getInstance();
    QNL::Game& game = QNL::Game::instance();
    game.deactivateMask = 0;
    const float scale = GUI::Manager::getInstance()->getScale();
    const auto client = [scale](int gui) { return static_cast<int>(static_cast<float>(gui) * scale + 0.5f); };
    manager->addMaskIgnoreGuiElement(target);
    manager->updateInstructionWindows(16);
    EXPECT_TRUE(manager->isMouseClickValid(client(250), client(320)));
    windows.destroyWindow(target);
    windows.cleanDeadPool();
    manager->updateInstructionWindows(16);
    EXPECT_TRUE(manager->hasMaskIgnore()) << "the restriction stays until the script ends it";
    EXPECT_FALSE(manager->isMouseClickValid(client(250), client(320)));
    manager->resetMaskIgnore();
}

} // namespace screensscriptlookups
