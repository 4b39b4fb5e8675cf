// The tool tests over the game's windows: the world with the GUI, the game's windows, a main
// window for the system cursor and the root window's handler of presses that no window takes.
#pragma once

#include "tests/game/actions/ToolViewSupport.h"
#include "tests/game/actions/ToolTestAccess.h"
#include "tests/game/world/LiveWorldTestSupport.h"
#include "tests/support/GuiTestSupport.h"

#include <engine/gui/GUIManager.h>
#include <game/actions/ActionManager.h>
#include <game/app/Brackenmoor.h>
#include <game/config/LanguageManager.h>
#include <game/ui/WindowFunctions.h>
#include <game/ui/WindowManager.h>
#include <game/world/Game.h>

#include <plat/testing/window.h>
#include <plat/win.h>

#include <CEGUI/CEGUI.h>

namespace toolwindowstests {

using namespace QNL;

using toolview::TopDownView;

// The world with the GUI, the game's windows, a main window for the system cursor and the
// root window's handler of presses that no window takes.
class ToolWindowsTest : public livetest::LiveWorldTest, protected tooltest::ToolTestAccess {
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

} // namespace toolwindowstests
