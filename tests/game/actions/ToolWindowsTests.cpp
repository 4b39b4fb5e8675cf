// The tools over the game's windows and the GUI's input: the road tool's cost panel floats
// over the drag without taking the press that starts it, and the first-person tools and the
// script mode's resting tool hide the GUI cursor while they are current; scripts reach a
// window's widgets and the help panel through their script faces.
#include "tests/game/actions/ToolViewSupport.h"
#include "tests/game/world/LiveWorldTestSupport.h"
#include "tests/support/BuiltCharacters.h"
#include "tests/support/GuiTestSupport.h"

#include <engine/gui/GUIManager.h>
#include <game/actions/ActionCitizenBow.h>
#include <game/actions/ActionCitizenGame.h>
#include <game/actions/ActionCitizenTreePlanting.h>
#include <game/actions/ActionCityGame.h>
#include <game/actions/ActionDefault.h>
#include <game/actions/ActionManager.h>
#include <game/actions/ActionRoad.h>
#include <game/app/Brackenmoor.h>
#include <game/config/LanguageManager.h>
#include <game/ui/WindowBuildingInfo.h>
#include <game/ui/WindowFunctions.h>
#include <game/ui/WindowGame.h>
#include <game/ui/WindowManager.h>
#include <game/world/Ability.h>

#include <plat/testing/window.h>
#include <plat/win.h>

#include <CEGUI/CEGUI.h>
#include <tolua++.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using namespace QNL;

namespace toolwindowstests {

using toolview::TopDownView;

// The world with the GUI, the game's windows, a main window for the system cursor and the
// root window's handler of presses that no window takes.
class ToolWindowsTest : public livetest::LiveWorldTest {
protected:
    ToolWindowsTest() {
        guitest::startGui();
        WindowManager::getInstance()->createWindows();
        WindowManager::getInstance()->maskIgnoreEnabled = false;
        mainWindow = plat::testing::win::createPlainWindow();
        plat::testing::win::pumpMessages();
        pressHandler = GUI::Manager::getInstance()->getRootWindow()->subscribeEvent(
            CEGUI::Window::EventMouseButtonDown, &onNonGuiMouseDown);
        // As the first pass leaves it: the default cursor shown.
        GUI::Manager::getInstance()->setCursorVisible(true);
    }
    ~ToolWindowsTest() override {
        manager().resetAction();
        pressHandler->disconnect();
        DestroyWindow(mainWindow);
        mainWindow = nullptr;
        WindowManager::getInstance()->deinit();
        WindowManager::destroyInstance();
        LanguageManager::destroyInstance();
        GUI::Manager::getInstance()->setCursorVisible(false);
    }

    static ActionManager& manager() { return Game::instance().getActionManager(); }
    static bool cursorShown() { return GUI::Manager::getInstance()->isCursorVisible(); }

    // The system cursor at client pixel (x, y), and the tool's frame preview after the move.
    static void moveTo(Action& tool, int x, int y) {
        POINT point{x, y};
        ClientToScreen(mainWindow, &point);
        SetCursorPos(point.x, point.y);
        tool.getController()->onMouseMove(nullptr, x, y);
        tool.getController()->previewUpdate();
    }

    // A GUI point over no window, where a press goes to the root window.
    static bool freeGuiPoint(float& x, float& y) {
        CEGUI::GUIContext& gui = guitest::context();
        for (const float py : {700.0f, 360.0f, 20.0f})
            for (const float px : {640.0f, 20.0f, 1260.0f}) {
                gui.injectMousePosition(px, py);
                if (gui.getWindowContainingMouse() == GUI::Manager::getInstance()->getRootWindow()) {
                    x = px;
                    y = py;
                    return true;
                }
            }
        return false;
    }

    CEGUI::Event::Connection pressHandler;
};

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

} // namespace toolwindowstests
