// The tools over the game's windows and the GUI's input: the road and pavement tools' panels
// float over the drag without taking the press that starts it, and the first-person tools and the
// script mode's resting tool hide the GUI cursor while they are current; scripts reach a
// window's widgets and the help panel through their script faces; the shipped build menu
// stays clear of the HUD panels and opens the city panel again.
#include "plat/testing/copies.h"
#include "tests/game/actions/ToolWindowsFixture.h"
#include "tests/game/world/LiveWorldTestSupport.h"
#include "tests/support/BuiltCharacters.h"
#include "tests/support/GuiTestSupport.h"

#include <engine/gui/GUIManager.h>
#include <engine/render/Graphics.h>
#include <engine/render/RenderDevice.h>
#include <engine/render/Texture.h>
#include <game/actions/ActionBuilding.h>
#include <game/actions/ActionCitizenBow.h>
#include <game/actions/ActionCitizenGame.h>
#include <game/actions/ActionCitizenTreePlanting.h>
#include <game/actions/ActionCityGame.h>
#include <game/actions/ActionDefault.h>
#include <game/actions/ActionManager.h>
#include <game/actions/ActionPavement.h>
#include <game/actions/ActionPavementRemove.h>
#include <game/actions/ActionPriority.h>
#include <game/actions/ActionRoad.h>
#include <game/actions/ActionRoadRemove.h>
#include <game/app/Brackenmoor.h>
#include <game/buildings/Building.h>
#include <game/config/BuildingConfig.h>
#include <game/config/BuildingType.h>
#include <game/config/GameConfig.h>
#include <game/config/LanguageManager.h>
#include <game/frame/UpdateUI.h>
#include <game/map/GameMap.h>
#include <game/render/Landscape.h>
#include <game/ui/ChartsTexture.h>
#include <game/ui/WindowBuildingInfo.h>
#include <game/ui/WindowFunctions.h>
#include <game/ui/WindowGame.h>
#include <game/ui/WindowManager.h>
#include <game/ui/WindowMiniMap.h>
#include <game/world/Ability.h>
#include <game/world/Game.h>
#include <game/world/GameStatistics.h>
#include <game/world/GameTime.h>

#include <plat/testing/window.h>
#include <plat/win.h>

#include <CEGUI/CEGUI.h>
#include <tolua++.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace QNL;

namespace toolwindowstests {

TEST_F(ToolWindowsTest, TheRoadPanelIsShownWithoutTakingThePressThatStartsADrag) {
    test::useShippedBuildingScripts();
    runScript("require 'scripts/buildings' require 'scripts/citizens'");
    testsupport::setLandHeights(64, std::vector<float>(64 * 64, toolview::ground));
    testsupport::buildOpenNavigation();
    TopDownView view;
    auto* tool = new ActionRoad("Road");
    manager().setAction(std::unique_ptr<Action>(tool));

    // Waiting over a cell: the panel floats over it with the cost of that cell.
    moveTo(*tool, TopDownView::px(10), TopDownView::py(20));
    WindowBuildingInfo* panel = WindowManager::getInstance()->getBuildingInfoWindow();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->getRoot()->isVisible());
    EXPECT_EQ(tool->panel.cells, 1u);
    ASSERT_EQ(guitest::context().getModalWindow(), nullptr) << "the panel would take every press";

    // The primary button pressed where no window is: the press reaches the tool, the drag starts.
    float x = 0.0f, y = 0.0f;
    ASSERT_TRUE(freeGuiPoint(x, y));
    guitest::context().injectMouseButtonDown(CEGUI::LeftButton);
    guitest::context().injectMouseButtonUp(CEGUI::LeftButton);
    ASSERT_EQ(tool->getController()->points.size(), 1u);
    EXPECT_EQ(tool->help[0].text, "@help_action_road_end@");
    moveTo(*tool, TopDownView::px(14), TopDownView::py(20));
    EXPECT_EQ(tool->panel.cells, 5u);
    EXPECT_TRUE(panel->getRoot()->isVisible());
    EXPECT_EQ(guitest::context().getModalWindow(), nullptr);
}

// The panel's size is the previewed way's: "1 x" its cells, and none where no road goes (the
// cursor over water), also in the frame after a release there.
TEST_F(ToolWindowsTest, TheRoadPanelShowsNoSizeWhereTheWayHasNoCell) {
    test::useShippedBuildingScripts();
    runScript("require 'scripts/buildings' require 'scripts/citizens' function GameMap:onActionProcess(t) end");
    testsupport::setLandHeights(64, toolview::landWithLake(40, 51));
    testsupport::buildOpenNavigation();
    testsupport::setNavigationRect(40, 40, 50, 50, false);
    TopDownView view;
    auto* tool = new ActionRoad("Road");
    manager().setAction(std::unique_ptr<Action>(tool));
    WindowBuildingInfo* panel = WindowManager::getInstance()->getBuildingInfoWindow();
    ASSERT_NE(panel, nullptr);
    const auto size = [&] { return std::string(panel->get("sizeText")->getText().c_str()); };
    const auto release = [&](int32_t x, int32_t y) {
        tool->getController()->onMouseUp(nullptr, TopDownView::px(x), TopDownView::py(y),
                                         1 - ActionController::secondaryDeviceButton());
        manager().processAction();
        tool->getController()->previewUpdate();
    };
    const struct {
        const char* what;
        int32_t pressX, pressY, x, y;
        bool press, release;
        const char* size;
    } steps[] = {
        {"waiting on land", 0, 0, 35, 45, false, false, "1 x 1"},
        {"waiting over water", 0, 0, 45, 45, false, false, ""},
        {"dragged on land", 35, 45, 38, 45, true, false, "1 x 4"},
        {"dragged into water", 35, 45, 45, 45, true, false, ""},
        {"released in water", 35, 45, 45, 45, true, true, ""},
        {"released on land", 35, 45, 38, 45, true, true, "1 x 1"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.press) {
            moveTo(*tool, TopDownView::px(step.pressX), TopDownView::py(step.pressY));
            tool->getController()->onGuiMouseDown(nullptr, TopDownView::px(step.pressX),
                                                  TopDownView::py(step.pressY), 0);
        }
        moveTo(*tool, TopDownView::px(step.x), TopDownView::py(step.y));
        if (step.release)
            release(step.x, step.y);
        EXPECT_TRUE(panel->getRoot()->isVisible());
        EXPECT_EQ(size(), step.size);
        if (step.press && !step.release)
            tool->getController()->onMouseUp(nullptr, 0, 0, ActionController::secondaryDeviceButton());
    }
}

TEST_F(ToolWindowsTest, ACursorToolShowsItsFirstPreviewUnderTheSystemCursor) {
    test::useShippedBuildingScripts();
    runScript("require 'scripts/buildings' require 'scripts/citizens'");
    testsupport::setLandHeights(64, std::vector<float>(64 * 64, toolview::ground));
    testsupport::buildOpenNavigation();
    TopDownView view;
    const int x = TopDownView::px(12), y = TopDownView::py(20);
    POINT screen{x, y};
    ClientToScreen(mainWindow, &screen);
    SetCursorPos(screen.x, screen.y);
    const struct Case {
        const char* tool;
        std::function<Action*()> make;
    } cases[] = {{"ActionRoad", [] { return new ActionRoad("Road"); }},
                 {"ActionRoadRemove", [] { return new ActionRoadRemove(); }},
                 {"ActionPriority", [] { return new ActionPriority(); }},
                 {"ActionPavement", [] { return new ActionPavement(1); }},
                 {"ActionPavementRemove", [] { return new ActionPavementRemove(); }},
                 {"ActionBuilding", [] { return new ActionBuilding("House"); }}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        // Made current with no mouse move yet: the tool's controller starts at the cursor.
        Action* tool = c.make();
        manager().setAction(std::unique_ptr<Action>(tool));
        ASSERT_NE(tool->getController(), nullptr);
        EXPECT_EQ(tool->getController()->cursorX, x);
        EXPECT_EQ(tool->getController()->cursorY, y);
        // The frame's preview of the road and the building tools stands there.
        if (auto* road = dynamic_cast<ActionRoad*>(tool)) {
            tool->getController()->previewUpdate();
            EXPECT_EQ(road->lastCellX, 12);
            EXPECT_EQ(road->lastCellY, 20);
        }
        if (auto* building = dynamic_cast<ActionBuilding*>(tool)) {
            tool->getController()->previewUpdate();
            ASSERT_NE(building->getPreviewBuilding(), nullptr);
            EXPECT_NEAR(building->lastX, 12.5f, 0.6f);
            EXPECT_NEAR(building->lastZ, 20.5f, 0.6f);
        }
    }
}

// The pavement tool's placement panel, as the frame shows it: the pavement, its size and no
// terrain work over the previewed block, while the block is raised; gone with the tool.
TEST_F(ToolWindowsTest, ThePavementPanelFloatsOverThePreviewedBlockUntilTheToolEnds) {
    test::useShippedBuildingScripts();
    runScript("require 'scripts/buildings' require 'scripts/citizens' best = nil "
              "function GameMap:calcPavementBestHeightAndAngle(kind, x, y) return best end "
              "function GameMap:getNeigborEdgeRange(x, y, dx, dy) return {0, 100} end "
              "function GameMap:hasPavement(x, y) return false end "
              "function GameMap:getPavementEdgeStatus(x, y, dx, dy) return 0 end "
              "function GameMap:getPavementCornerHeight(x, y, dx, dy) return 0 end "
              "function GameMap:getPavementHeight(x, y) return self:getTerrainHeight(x, y) end "
              "function GameMap:getPavementOrTerrainHeightForCenter(x, y) return self:getTerrainHeight(x, y) end");
    testsupport::setLandHeights(64, std::vector<float>(64 * 64, toolview::ground));
    testsupport::buildOpenNavigation();
    TopDownView view;
    WindowManager& windows = *WindowManager::getInstance();
    WindowBuildingInfo* panel = windows.getBuildingInfoWindow();
    ASSERT_NE(panel, nullptr);
    auto* tool = new ActionPavement(0);
    manager().setAction(std::unique_ptr<Action>(tool));
    moveTo(*tool, TopDownView::px(21), TopDownView::py(30));
    ASSERT_NE(tool->previewBuilding, nullptr);
    ASSERT_NE(tool->config, nullptr);
    showPlacementPanel(windows);
    ASSERT_TRUE(panel->getRoot()->isVisible());
    EXPECT_EQ(std::string(panel->get("sizeText")->getText().c_str()),
              std::to_string(tool->config->width) + " x " + std::to_string(tool->config->length));

    // The first click fixes the block; raising it keeps the panel.
    tool->getController()->onGuiMouseUp(nullptr, TopDownView::px(21), TopDownView::py(30), 0);
    manager().processAction();
    moveTo(*tool, TopDownView::px(21), TopDownView::py(10));
    showPlacementPanel(windows);
    EXPECT_TRUE(panel->getRoot()->isVisible());

    manager().resetAction();
    showPlacementPanel(windows);
    EXPECT_FALSE(panel->getRoot()->isVisible());
}

TEST_F(ToolWindowsTest, TheBuildingToolTintsTheMinimapWithItsUserMapUntilItTurnsOrEnds) {
    test::useShippedBuildingScripts();
    runScript("require 'scripts/buildings' require 'scripts/citizens'");
    testsupport::setLandHeights(64, std::vector<float>(64 * 64, toolview::ground));
    WindowMiniMap* miniMap = WindowManager::getInstance()->getMiniMapWindow();
    ASSERT_NE(miniMap, nullptr);
    auto& house = const_cast<BuildingConfig&>(GameConfig::getInstance()->getBuildingCfg("House"));
    const std::string shipped = house.mapName;
    std::vector<uint8_t>* fertility = GameMap::getInstance()->createUserMap("fertility");
    ASSERT_NE(fertility, nullptr);
    for (size_t i = 0; i < fertility->size(); ++i)
        (*fertility)[i] = static_cast<uint8_t>(i * 7);
    // A tool without a user map clears one left from before.
    for (const char* name : {"fertility", ""}) {
        SCOPED_TRACE(name);
        house.mapName = name;
        miniMap->setUserMap("left over");
        updateHeatMapTexture(std::vector<uint8_t>(64 * 64, 1), 64);
        auto* tool = new ActionBuilding("House");
        manager().setAction(std::unique_ptr<Action>(tool));
        EXPECT_EQ(miniMap->getUserMap(), name);
        // Its values go to the terrain's overlay; without one the overlay keeps what it had.
        uint16_t size = 0;
        const std::vector<uint8_t> overlay = heatMapValues(size);
        EXPECT_EQ(size, 64);
        EXPECT_EQ(overlay, *name ? *fertility : std::vector<uint8_t>(64 * 64, 1));
        // A turn of the building clears its preview, and the minimap's user map with it.
        tool->rotate();
        tool->update(16);
        EXPECT_FLOAT_EQ(tool->angle, 1.5707964f);
        EXPECT_EQ(miniMap->getUserMap(), "") << "turned";
        manager().resetAction();
        EXPECT_EQ(miniMap->getUserMap(), "") << "the placing is over";
    }
    house.mapName = shipped;
}

TEST_F(ToolWindowsTest, FirstPersonAndScriptModeToolsHideTheCursorWhileTheyAreCurrent) {
    const std::vector<std::filesystem::path> bowFiles = testsupport::copyBuiltCharacter("bow");
    Ability ability{"bow", "", 60000, 0.0f};
    // Each tool replaces the one before; a resting city tool after each hiding one shows
    // whether the hiding tool gave the cursor back.
    const struct Step {
        const char* tool;
        std::function<Action*()> make;
        bool shown;
    } steps[] = {
        {"ActionCityGame", [] { return new ActionCityGame(); }, true},
        {"ActionCitizenGame", [] { return new ActionCitizenGame(); }, false},
        {"ActionCityGame", [] { return new ActionCityGame(); }, true},
        {"ActionCitizenTreePlanting", [&ability] { return new ActionCitizenTreePlanting(&ability); }, false},
        {"ActionCityGame", [] { return new ActionCityGame(); }, true},
        {"ActionCitizenBow", [&ability] { return new ActionCitizenBow(&ability, 1.0f); }, false},
        {"ActionCitizenGame", [] { return new ActionCitizenGame(); }, false},
        {"ActionCityGame", [] { return new ActionCityGame(); }, true},
        {"ActionDefault", [] { return new ActionDefault(); }, false},
    };
    for (const Step& step : steps) {
        manager().setAction(std::unique_ptr<Action>(step.make()));
        ASSERT_EQ(manager().getAction()->getName(), step.tool);
        EXPECT_EQ(cursorShown(), step.shown) << step.tool;
    }
    manager().resetAction();
    EXPECT_TRUE(cursorShown()) << "the last tool gone";
    testsupport::removeFiles(bowFiles);
}

// The script face of a game window over a shipped layout, reached through the window's
// class: a widget by name with the name back, nil and the name (and the GUI log's line) for a
// name no descendant has, the root's own name included; the root twice as one box.
TEST_F(ToolWindowsTest, ScriptsReachAWindowsWidgetsByNameThroughItsScriptFace) {
    auto window = std::make_unique<WindowGame>("GUI/layouts/TutorialInfo.layout", "script", true);
    CEGUI::Window* title = window->get("title_lbl");
    ASSERT_NE(title, nullptr);
    const std::string root = window->getWindow()->getName().c_str();
    lua_State* L = GameLuaMachine::getInstance()->getMainState();
    {
        LuaMutexGuard lock(L);
        tolua_pushusertype(L, window.get(), "WindowGame");
        lua_setglobal(L, "w");
        tolua_pushusertype(L, title, "CEGUI::Window");
        lua_setglobal(L, "title");
        tolua_pushusertype(L, window->getWindow(), "CEGUI::Window");
        lua_setglobal(L, "rootBox");
    }
    const std::pair<std::string, std::string> cases[] = {
        {"local found, name = w:get('title_lbl') return tostring(rawequal(found, title)) .. '|' .. name",
         "true|title_lbl"},
        {"local found, name = w:get('no_such_lbl') return tostring(found) .. '|' .. name", "nil|no_such_lbl"},
        {"local found, name = w:get('" + root + "') return tostring(found) .. '|' .. name", "nil|" + root},
        {"return tostring(rawequal(w:getWindow(), w:getMain())) .. '|' .. tolua.type(w:getMain())",
         "true|CEGUI::Window"},
        {"return tostring(rawequal(w:getMain(), rootBox))", "true"},
        {"return tostring(w:getObjectUID()) .. '|' .. tolua.type(w)", "nil|WindowGame"},
    };
    for (const auto& [chunk, expected] : cases) {
        SCOPED_TRACE(chunk);
        EXPECT_EQ(test::scriptResultText(chunk), expected);
    }
    std::ifstream log("CEGUI.log");
    const std::string logged((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(logged.find("GUI element named [no_such_lbl] NOT FOUND!"), std::string::npos);
    runScript("w, title, rootBox = nil, nil, nil");
}

// With the GUI running, a script's help panel is the manager's, and its texts come back.
TEST_F(ToolWindowsTest, TheHelpPanelAScriptShowsIsTheOneTheManagerHolds) {
    runScript("wm = getWindowManager() "
              "shown, layout, title, text = wm:showHelp('GUI/layouts/TutorialInfo.layout', 'T', 'X', true, false)");
    CEGUI::Window* help = WindowManager::getInstance()->getHelpWindow();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(test::scriptResultText("return tostring(rawequal(shown, wm:getHelpWindow())) .. '|' .. layout .. '|' .. "
                                     "title .. '|' .. text"),
              "true|GUI/layouts/TutorialInfo.layout|T|X");
    runScript("wm:hideHelp() wm, shown = nil, nil");
    EXPECT_FALSE(help->isVisible());
}

// The shipped build menu over the game's HUD windows at their layouts' places, its buttons'
// handlers reached through the GUI's script module.
class BuildMenuTest : public ToolWindowsTest {
protected:
    BuildMenuTest() {
        // The session started before the GUI: its handlers by name need the module set now.
        GameLuaMachine::getInstance()->initGuiScriptingModule();
        std::error_code ignored;
        std::filesystem::remove("scripts/buildmenu.lua", ignored);
        plat::testing::linkToCopy(std::filesystem::path(BRK_SOURCE_DIR) / "data/scripts/buildmenu.lua",
                                  "scripts/buildmenu.lua");
        runScript("require 'scripts/buildmenu'");
        for (const char* name : {"script", "city_hud", "game_hud"})
            GUI::Manager::getInstance()->getLayer(name)->show();
        WindowManager::getInstance()->showGameWindows();
    }
    ~BuildMenuTest() override {
        if (CEGUI::Window* menu = buildMenu())
            CEGUI::WindowManager::getSingleton().destroyWindow(menu);
        GUI::Manager::getInstance()->setGuiScale(1.0f);
        GUI::Manager::getInstance()->setViewSize(1280, 720);
    }

    static CEGUI::Window* buildMenu() {
        CEGUI::Window* layer = GUI::Manager::getInstance()->getLayer("script");
        return layer->isChild("BuildMenu") ? layer->getChild("BuildMenu") : nullptr;
    }
    // A press and release of the left button over the window, which must reach it: at the
    // share along of its width (a second press on one spot would be a double click).
    static void press(CEGUI::Window* window, float along = 0.5f) {
        const CEGUI::Rectf area = window->getUnclippedOuterRect().get();
        guitest::context().injectMousePosition(area.left() + area.getWidth() * along,
                                               (area.top() + area.bottom()) / 2.0f);
        CEGUI::Window* hit = guitest::context().getWindowContainingMouse();
        ASSERT_EQ(hit, window) << (hit ? hit->getNamePath() : CEGUI::String("nothing")) << " instead of " << window->getNamePath();
        guitest::context().injectMouseButtonDown(CEGUI::LeftButton);
        guitest::context().injectMouseButtonUp(CEGUI::LeftButton);
    }
};

TEST_F(BuildMenuTest, everyButtonIsReachableBesideTheHudPanelsOnEveryScreenTheOptionsGive) {
    const struct {
        int width, height;
        float scale;
        // The menu's width in GUI units; 0 for any that fits.
        float menuWidth;
    } screens[] = {
        {1920, 1080, 1.0f, 628.0f},  // fourteen columns above the minimap
        {1024, 768, 0.9f, 0.0f},     // the smallest resolution at the smallest scale
        {900, 520, 0.9f, 0.0f},      // a window narrower than that: 1000 x 578 units
        {1024, 768, 3.0f, 0.0f},     // the smallest resolution at the largest scale: 667 x 500
        {1280, 1024, 3.0f, 0.0f},    // the narrowest shape at the largest scale: 625 x 500
    };
    for (const auto& screen : screens) {
        SCOPED_TRACE(std::to_string(screen.width) + " x " + std::to_string(screen.height) + " at " +
                     std::to_string(screen.scale));
        GUI::Manager::getInstance()->setGuiScale(screen.scale);
        GUI::Manager::getInstance()->setViewSize(screen.width, screen.height);
        runScript("toggleBuildMenu()");
        CEGUI::Window* menu = buildMenu();
        ASSERT_TRUE(menu && menu->isEffectiveVisible());
        const CEGUI::Sizef units = GUI::Manager::getInstance()->getLayer("script")->getPixelSize();
        const CEGUI::Rectf area = menu->getUnclippedOuterRect().get();
        EXPECT_GE(area.left(), 0.0f);
        EXPECT_GE(area.top(), 0.0f);
        EXPECT_LE(area.right(), units.d_width);
        EXPECT_LE(area.bottom(), units.d_height);
        if (screen.menuWidth > 0.0f)
            EXPECT_EQ(area.getWidth(), screen.menuWidth);
        size_t buttons = 0;
        for (size_t i = 0; i < menu->getChildCount(); ++i) {
            CEGUI::Window* button = menu->getChildAtIdx(i);
            if (!button->isUserStringDefined("kind"))
                continue;
            ++buttons;
            const CEGUI::Rectf at = button->getUnclippedOuterRect().get();
            // Whole within the frame's client area, where nothing of it is cut off.
            const CEGUI::Rectf client = menu->getUnclippedInnerRect().get();
            EXPECT_TRUE(at.left() >= client.left() && at.top() >= client.top() &&
                        at.right() <= client.right() && at.bottom() <= client.bottom())
                << button->getName() << " at " << at.left() << ", " << at.top() << " to " << at.right()
                << ", " << at.bottom() << " in " << client.left() << ", " << client.top() << " to "
                << client.right() << ", " << client.bottom();
            guitest::context().injectMousePosition((at.left() + at.right()) / 2.0f, (at.top() + at.bottom()) / 2.0f);
            const CEGUI::Window* hit = guitest::context().getWindowContainingMouse();
            EXPECT_EQ(hit, button) << button->getName() << " under "
                                   << (hit ? hit->getNamePath() : CEGUI::String("nothing"));
        }
        EXPECT_EQ(buttons, 35u);
        runScript("toggleBuildMenu()");
        EXPECT_FALSE(menu->isVisible());
    }
}

// Each panel's close button lies in its title bar, over which it must take the press.
TEST_F(BuildMenuTest, aClosedCityPanelOrMinimapOpensAgainFromTheMenuWhoseButtonAlsoClosesIt) {
    const struct {
        const char* window;
        const char* button;
        const char* image;
        const wchar_t* text;
    } panels[] = {
        {"WindowCity", "bm_city", "GameSkin1/iconCity", L"@city@"},
        {"WindowMiniMap", "bm_minimap", "GameSkin1/iconMinimap", L"@minimap@"},
    };
    for (const auto& panel : panels) {
        SCOPED_TRACE(panel.window);
        CEGUI::Window* window = WindowManager::getInstance()->getFixedWindow(panel.window);
        ASSERT_TRUE(window && window->isEffectiveVisible());
        press(window->getChildRecursive("__auto_close__"));
        ASSERT_FALSE(window->isVisible());
        runScript("toggleBuildMenu()");
        ASSERT_NE(buildMenu(), nullptr);
        CEGUI::Window* button = buildMenu()->getChild(panel.button);
        EXPECT_EQ(button->getProperty("NormalImage"), panel.image);
        EXPECT_EQ(button->getTooltipText(),
                  toGuiString(LanguageManager::getInstance()->localize(panel.text)));
        press(button, 0.2f);
        EXPECT_TRUE(window->isEffectiveVisible());
        press(button, 0.8f);
        EXPECT_FALSE(window->isVisible());
        runScript("toggleBuildMenu()");
        ASSERT_FALSE(buildMenu()->isVisible());
    }
}

// The shipped building window ("scripts/buildingwindow.lua") over the person's window it
// shares its corner with, its buttons reached through the GUI's script module.
class BuildingWindowTest : public BuildMenuTest {
protected:
    BuildingWindowTest() {
        for (const char* file : {"scripts/cornerwindow.lua", "scripts/buildingwindow.lua"}) {
            std::error_code ignored;
            std::filesystem::remove(file, ignored);
            plat::testing::linkToCopy(std::filesystem::path(BRK_SOURCE_DIR) / "data" / file, file);
        }
        runScript("require 'scripts/cornerwindow' require 'scripts/buildingwindow'");
    }
    ~BuildingWindowTest() override {
        for (const char* name : {"BuildingWindow", "CitizenWindow"})
            if (CEGUI::Window* frame = window(name))
                CEGUI::WindowManager::getSingleton().destroyWindow(frame);
        // The zones of the charts a test left open go with its window.
        ChartsTexture::destroyInstance();
    }

    static CEGUI::Window* window(const char* name = "BuildingWindow") {
        CEGUI::Window* layer = GUI::Manager::getInstance()->getLayer("script");
        return layer->isChild(name) ? layer->getChild(name) : nullptr;
    }
    static CEGUI::String workersText() { return window()->getChild("workers")->getText(); }
    // A producer with two worker places: its window has a chart.
    static BuildingConfig producerKind() {
        BuildingConfig kind;
        kind.name = "Woodcutter";
        kind.type = Work;
        kind.workersMax = 2;
        return kind;
    }
};

// A click on a building selects it and calls its script's "showWindow": without one the
// player saw the outline and no window, and no building's worker places could be changed.
TEST_F(BuildingWindowTest, aSelectedBuildingShowsItsWorkerPlacesWhichItsButtonsLowerAndRaiseWithinItsMost) {
    BuildingConfig kind;
    kind.name = "Woodcutter";
    kind.workersMax = 2;
    auto lodge = makeHouse(10.0f, 10.0f, &kind);
    lodge->setMaxWorkerCount(1);
    // A person's window open in the same corner.
    runScript("newCornerWindow('CitizenWindow', 220, 76, 'onCitizenWindowClose'):setVisible(true)");
    runScript("getGameMap():getBuilding(" + std::to_string(lodge->getUID()) + "):showWindow(true)");
    ASSERT_NE(window(), nullptr);
    EXPECT_TRUE(window()->isEffectiveVisible());
    EXPECT_FALSE(window("CitizenWindow")->isVisible()) << "one window of the corner at a time";
    EXPECT_EQ(window()->getText(), toGuiString(LanguageManager::getInstance()->localize(L"@bld_Woodcutter@")));
    const CEGUI::String workers = toGuiString(LanguageManager::getInstance()->localize(L"@save_workers@"));
    EXPECT_EQ(workersText(), workers + "  0 / 1");
    CEGUI::Window* fewer = window()->getChild("fewer");
    CEGUI::Window* more = window()->getChild("more");
    // Raised to the most, not past it; lowered to none, not below.
    for (const auto& step : {std::make_pair(more, 2u), std::make_pair(more, 2u), std::make_pair(fewer, 1u),
                             std::make_pair(fewer, 0u), std::make_pair(fewer, 0u)}) {
        press(step.first);
        EXPECT_EQ(lodge->getMaxWorkerCount(), step.second);
        EXPECT_EQ(workersText(), workers + "  0 / " + std::to_string(step.second).c_str());
    }
    // A building gone since: the next refresh hides the window.
    GameMap::getInstance()->removeBuilding(lodge.get());
    runScript("refreshBuildingWindow()");
    EXPECT_FALSE(window()->isVisible());
}

// The window's close button ends the selection: the building's outline went on showing after
// its window was closed.
TEST_F(BuildingWindowTest, closingTheWindowDeselectsTheBuilding) {
    BuildingConfig kind;
    kind.name = "Woodcutter";
    kind.workersMax = 2;
    auto lodge = makeHouse(10.0f, 10.0f, &kind);
    runScript("getGame():selectObject(" + std::to_string(lodge->getUID()) + ")");
    ASSERT_EQ(Game::instance().getSelectedObject(), lodge->getUID());
    runScript("getGameMap():getBuilding(" + std::to_string(lodge->getUID()) + "):showWindow(true)");
    ASSERT_TRUE(window()->isEffectiveVisible());
    runScript("onBuildingWindowClose({})");
    EXPECT_FALSE(window()->isVisible());
    EXPECT_EQ(Game::instance().getSelectedObject(), ObjectUID(0));
    GameMap::getInstance()->removeBuilding(lodge.get());
}

// A house counts the people living in it and a site its builders: both read "Workers" before.
TEST_F(BuildingWindowTest, theCountIsNamedByWhatTheBuildingHolds) {
    struct Case {
        int32_t type;
        unsigned state;
        const wchar_t* label;
    };
    for (const Case& row : {Case{House, BUILDING_BUILT, L"@city_beds@"},
                            Case{House, BUILDING_CONSTRUCTION, L"@bld_builders@"},
                            Case{Work, BUILDING_PLACED, L"@bld_builders@"},
                            Case{Work, BUILDING_BUILT, L"@save_workers@"}}) {
        BuildingConfig kind;
        kind.name = "House";
        kind.type = row.type;
        kind.workersMax = 5;
        kind.buildersMax = 5;
        auto building = makeHouse(10.0f, 10.0f, &kind);
        building->setCurrentState(row.state);
        building->setMaxWorkerCount(3);
        runScript("getGameMap():getBuilding(" + std::to_string(building->getUID()) + "):showWindow(true)");
        EXPECT_EQ(workersText(), toGuiString(LanguageManager::getInstance()->localize(row.label)) + "  0 / 3")
            << row.type << " in state " << row.state;
        GameMap::getInstance()->removeBuilding(building.get());
    }
}

// A building without worker places (the travellers' camp) shows no count and no buttons that
// could do nothing; the next building with places shows them again in the same window.
TEST_F(BuildingWindowTest, theWorkerRowIsShownOnlyForABuildingWithPlaces) {
    BuildingConfig camp;
    camp.name = "Traveler";
    BuildingConfig lodgeKind;
    lodgeKind.name = "Woodcutter";
    lodgeKind.workersMax = 2;
    auto travellers = makeHouse(10.0f, 10.0f, &camp);
    auto lodge = makeHouse(20.0f, 20.0f, &lodgeKind);
    for (const auto& [building, shown] : {std::make_pair(travellers, false), std::make_pair(lodge, true)}) {
        runScript("getGameMap():getBuilding(" + std::to_string(building->getUID()) + "):showWindow(true)");
        ASSERT_TRUE(window()->isEffectiveVisible());
        for (const char* name : {"workers", "fewer", "more"})
            EXPECT_EQ(window()->getChild(name)->isVisible(), shown) << building->getConfig()->name << " " << name;
    }
    for (const auto& building : {travellers, lodge})
        GameMap::getInstance()->removeBuilding(building.get());
}

// The pixels (RGBA, red lowest) of the chart atlas's cell of a zone, row by row.
std::vector<uint32_t> chartCell(int zone) {
    unsigned width = 0;
    const std::vector<uint32_t> atlas = guitest::readPixels(Graphics::getInstance()->getRenderDevice(0).get(),
                                                            ChartsTexture::getInstance()->getAtlas()->getResource(),
                                                            &width);
    std::vector<uint32_t> cell;
    for (int y = 0; y < ChartsTexture::height; ++y)
        for (int x = 0; x < ChartsTexture::width; ++x)
            cell.push_back(atlas[size_t(ChartsTexture::zoneTop(zone) + y) * width +
                                 size_t(ChartsTexture::zoneLeft(zone) + x)]);
    return cell;
}

// With BRK_SHOTS_DIR set, the GUI drawn on a 1280 x 720 view is written there as a PPM picture.
void writeShot(const char* name) {
    const char* folder = std::getenv("BRK_SHOTS_DIR");
    if (!folder)
        return;
    RenderDevice* device = Graphics::getInstance()->getRenderDevice(0).get();
    guitest::bindViewTarget(1280, 720);
    device->setRenderTarget(guitest::viewTarget());
    device->clearTexture(guitest::viewTarget(), D3DXVECTOR4(0.2f, 0.3f, 0.2f, 1));
    GUI::Manager::getInstance()->render();
    unsigned width = 0;
    const std::vector<uint32_t> pixels = guitest::readPixels(device, guitest::viewTarget()->getResource(), &width);
    std::ofstream file(std::string(folder) + "/" + name + ".ppm", std::ios::binary);
    file << "P6\n" << width << " " << pixels.size() / width << "\n255\n";
    for (const uint32_t p : pixels)
        file << char(p & 0xFF) << char((p >> 8) & 0xFF) << char((p >> 16) & 0xFF);
}

// A producer's window charts its stocks: the period the player chooses is drawn into the
// building's zone of the chart atlas, which the window shows, in the colour its legend gives
// the series, with the grid values beside it; another building's window or the close button
// gives the zone back. No shipped window drew a chart before.
TEST_F(BuildingWindowTest, aProducersWindowChartsItsStocksOverTheChosenPeriodAndGivesTheZoneBack) {
    const BuildingConfig kind = producerKind();
    auto lodge = makeHouse(10.0f, 10.0f, &kind);
    auto other = makeHouse(20.0f, 20.0f, &kind);
    GameStatistics::destroyInstance();
    GameStatistics* stats = GameStatistics::getInstance();
    // Over the game's first 31 days: stocks of logs from 0 to 27, of firewood 10 to 13.
    GameTime::getInstance()->time = 30 * GameTime::dayMs;
    for (int32_t day = 0; day <= 30; ++day) {
        stats->addRecord(lodge->getUID(), stats->getResourceId("logs"), day, day % 10 * 3, day % 10 ? 3 : 0,
                         day % 10 ? 0 : 27);
        stats->addRecord(lodge->getUID(), stats->getResourceId("firewood"), day, 10 + day % 4, 1, 0);
    }
    const std::string zoneName = std::to_string(lodge->getUID());
    ChartsTexture* charts = ChartsTexture::getInstance();
    runScript("getGameMap():getBuilding(" + zoneName + "):showWindow(true)");
    ASSERT_TRUE(window()->isChild("chart"));
    const int zone = charts->findZone(zoneName);
    ASSERT_GE(zone, 0);
    CEGUI::Window* chart = window()->getChild("chart");
    EXPECT_TRUE(chart->isEffectiveVisible());
    EXPECT_EQ(chart->getProperty("Image"), "TextureCharts/" + zoneName);

    // Five years: each series in its legend entry's colour, in the order of their names, beside
    // the grid values 0 to 24 in steps of 6.
    CEGUI::Window* period = window()->getChild("period3");
    press(period);
    EXPECT_TRUE(period->isDisabled()) << "the chosen period";
    const std::vector<uint32_t> fiveYears = chartCell(zone);
    const struct {
        const char* legend;
        const wchar_t* name;
        const char* colours;
        uint32_t pixel;
    } series[] = {
        {"legend1", L"@res_firewood@", "tl:FFFF0000 tr:FFFF0000 bl:FFFF0000 br:FFFF0000", 0x0000FF},
        {"legend2", L"@res_logs@", "tl:FF00FFFF tr:FF00FFFF bl:FF00FFFF br:FF00FFFF", 0xFFFF00},
    };
    for (const auto& entry : series) {
        SCOPED_TRACE(entry.legend);
        CEGUI::Window* legend = window()->getChild(entry.legend);
        EXPECT_TRUE(legend->isVisible());
        EXPECT_EQ(legend->getText(), toGuiString(LanguageManager::getInstance()->localize(entry.name)));
        EXPECT_EQ(legend->getProperty("TextColours"), entry.colours);
        size_t drawn = 0;
        for (const uint32_t p : fiveYears)
            drawn += (p >> 24) != 0 && (p & 0xFFFFFF) == entry.pixel;
        EXPECT_GT(drawn, 50u);
    }
    for (const auto& [label, text] : {std::make_pair("axis1", "0"), std::make_pair("axis5", "24")}) {
        EXPECT_TRUE(window()->getChild(label)->isVisible()) << label;
        EXPECT_EQ(window()->getChild(label)->getText(), text) << label;
    }
    EXPECT_FALSE(window()->getChild("axis6")->isVisible());
    const CEGUI::Rectf frame = window()->getUnclippedOuterRect().get();
    const CEGUI::Rectf legend = window()->getChild("legend2")->getUnclippedOuterRect().get();
    EXPECT_LE(legend.bottom(), frame.bottom()) << "the window holds its legend";
    EXPECT_LE(frame.right(), 1280.0f);
    writeShot("building-window-chart");
    // A season draws another chart into the same zone.
    press(window()->getChild("period1"));
    EXPECT_NE(chartCell(zone), fiveYears);
    EXPECT_FALSE(period->isDisabled());
    EXPECT_EQ(window()->getChild("axis2")->getText(), "6");
    // A new day is drawn with its stock: 60 logs, with grid lines 20 apart.
    stats->addRecord(lodge->getUID(), stats->getResourceId("logs"), 31, 60, 60, 0);
    GameTime::getInstance()->time = 31 * GameTime::dayMs;
    runScript("refreshBuildingWindow()");
    EXPECT_EQ(window()->getChild("axis2")->getText(), "20");

    // Pulled down: the zone goes back while the building is still there; built again: a chart.
    lodge->setCurrentState(BUILDING_DEMOLITION);
    runScript("refreshBuildingWindow()");
    EXPECT_EQ(charts->findZone(zoneName), -1);
    EXPECT_FALSE(chart->isVisible());
    EXPECT_EQ(chart->getProperty("Image"), "");
    lodge->setCurrentState(BUILDING_BUILT);
    runScript("refreshBuildingWindow()");
    EXPECT_GE(charts->findZone(zoneName), 0);
    EXPECT_TRUE(chart->isVisible());

    // Another producer's window: its own zone, the first one's given back.
    runScript("getGameMap():getBuilding(" + std::to_string(other->getUID()) + "):showWindow(true)");
    EXPECT_EQ(charts->findZone(zoneName), -1);
    EXPECT_FALSE(CEGUI::ImageManager::getSingleton().isDefined("TextureCharts/" + zoneName));
    EXPECT_GE(charts->findZone(std::to_string(other->getUID())), 0);
    runScript("onBuildingWindowClose({})");
    EXPECT_EQ(charts->findZone(std::to_string(other->getUID())), -1);
    EXPECT_EQ(chart->getProperty("Image"), "");

    // An atlas whose zones are all taken: the window shows no chart, and the game goes on.
    for (int i = 0; i < ChartsTexture::zoneCount; ++i)
        charts->createZone("taken" + std::to_string(i));
    runScript("getGameMap():getBuilding(" + zoneName + "):showWindow(true)");
    EXPECT_TRUE(window()->isEffectiveVisible());
    EXPECT_FALSE(chart->isVisible());
    EXPECT_FALSE(window()->getChild("period1")->isVisible());
    runScript("onBuildingWindowClose({})");
    GameMap::getInstance()->removeBuilding(lodge.get());
    GameMap::getInstance()->removeBuilding(other.get());
    GameStatistics::destroyInstance();
    ChartsTexture::destroyInstance();
}

// A building taken off the map other than by demolition (a fire, a disaster) leaves its zone,
// and so does a session ended with the chart open: a full atlas gives those back when the next
// chart opens, and keeps the zones of the buildings still there and of other names.
TEST_F(BuildingWindowTest, aFullAtlasGivesBackTheZonesOfBuildingsGoneWhenAChartOpens) {
    const BuildingConfig kind = producerKind();
    auto lodge = makeHouse(10.0f, 10.0f, &kind);
    auto standing = makeHouse(20.0f, 20.0f, &kind);
    auto mill = makeHouse(30.0f, 30.0f, &kind);
    ChartsTexture* charts = ChartsTexture::getInstance();
    const std::string lodgeZone = std::to_string(lodge->getUID());
    runScript("getGameMap():getBuilding(" + lodgeZone + "):showWindow(true)");
    ASSERT_GE(charts->findZone(lodgeZone), 0);
    GameMap::getInstance()->removeBuilding(lodge.get());
    runScript("refreshBuildingWindow()");
    EXPECT_FALSE(window()->isVisible());
    // The rest of the atlas: a standing building's zone, another name's, and the zones of an
    // ended session's buildings.
    const std::string standingZone = std::to_string(standing->getUID());
    charts->createZone(standingZone);
    charts->createZone("legend");
    std::vector<std::string> ended;
    for (uint32_t uid = 4000000000u; charts->getZoneNames().size() < size_t(ChartsTexture::zoneCount); ++uid) {
        ended.push_back(std::to_string(uid));
        charts->createZone(ended.back());
    }
    runScript("getGameMap():getBuilding(" + std::to_string(mill->getUID()) + "):showWindow(true)");
    EXPECT_GE(charts->findZone(std::to_string(mill->getUID())), 0);
    EXPECT_TRUE(window()->getChild("chart")->isVisible());
    EXPECT_EQ(charts->findZone(lodgeZone), -1);
    EXPECT_FALSE(CEGUI::ImageManager::getSingleton().isDefined("TextureCharts/" + lodgeZone));
    for (const std::string& name : ended)
        EXPECT_EQ(charts->findZone(name), -1) << name;
    EXPECT_GE(charts->findZone(standingZone), 0);
    EXPECT_GE(charts->findZone("legend"), 0);
    runScript("onBuildingWindowClose({})");
    for (const auto& building : {standing, mill})
        GameMap::getInstance()->removeBuilding(building.get());
    ChartsTexture::destroyInstance();
}

} // namespace toolwindowstests
