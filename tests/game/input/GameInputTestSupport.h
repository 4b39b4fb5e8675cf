// Shared set-up of the input-handler tests: the camera fixture's game, a main window with the
// cursor placed in its client area, the GUI over the built gui.pak with the game's windows and
// the root window's handlers, and a recording tool with a recording input controller.
#pragma once

#include "CameraTestSupport.h"
#include "tests/support/GuiTestSupport.h"

#include <game/actions/ActionManager.h>
#include <game/app/WndFunc.h>
#include <game/frame/GameFlow.h>
#include <game/input/GameInput.h>
#include <game/ui/WindowFunctions.h>
#include <game/ui/WindowManager.h>
#include <game/config/LanguageManager.h>

#include <plat/testing/window.h>
#include <plat/win.h>

#include <CEGUI/CEGUI.h>

#include <memory>
#include <string>
#include <vector>

namespace inputtest {

inline std::vector<std::string>& calls() {
    static std::vector<std::string> list;
    return list;
}

inline void record(const std::string& call) {
    calls().push_back(call);
}

inline std::vector<std::string> takeCalls() {
    std::vector<std::string> taken;
    taken.swap(calls());
    return taken;
}

inline std::string at(int x, int y) {
    return " at " + std::to_string(x) + "," + std::to_string(y);
}

class RecordingController : public QNL::ActionController {
public:
    void onMouseMove(const QNL::Camera*, int x, int y) override { record("tool move" + at(x, y)); }
    void onRawMouseDown(const QNL::Camera*, int x, int y, int button) override {
        record("tool down " + std::to_string(button) + at(x, y));
    }
    void onMouseUp(const QNL::Camera*, int x, int y, int button) override {
        record("tool up " + std::to_string(button) + at(x, y));
    }
    void onGuiMouseDown(const QNL::Camera*, int, int, int button) override {
        record("tool gui down " + std::to_string(button));
    }
    void onGuiMouseUp(const QNL::Camera*, int, int, int button) override {
        record("tool gui up " + std::to_string(button));
    }
};

class RecordingTool : public QNL::Action {
public:
    RecordingTool(uint32_t type, bool resting, bool withController = true)
        : QNL::Action(type), resting_(resting) {
        if (withController)
            controller = std::make_unique<RecordingController>();
    }
    void rotate() override { record("tool rotate"); }
    void onWheel(int delta) override { record("tool wheel " + std::to_string(delta)); }
    bool isDefaultTool() const override { return resting_; }

private:
    bool resting_;
};

inline const char* buttonName(CEGUI::MouseButton button) {
    switch (button) {
    case CEGUI::LeftButton:
        return "Left";
    case CEGUI::RightButton:
        return "Right";
    default:
        return "Other";
    }
}

// The GUI, made once per test program, and the game's windows, made again after a test
// destroyed them.
inline void startGui() {
    GUI::Manager* gui = GUI::Manager::getInstance();
    if (gui->getRootWindow()) {
        // A test may have destroyed the window manager with its windows.
        QNL::WindowManager::getInstance()->createWindows();
        return;
    }
    guitest::startGui();
    gui->setViewSize(800, 600);
    QNL::WindowManager::getInstance()->createWindows();
    CEGUI::Window* root = gui->getRootWindow();
    // What the GUI hands the root window, then the game's own root handlers.
    root->subscribeEvent(CEGUI::Window::EventMouseButtonDown, [](const CEGUI::EventArgs& args) {
        record(std::string("gui down ") + buttonName(static_cast<const CEGUI::MouseEventArgs&>(args).button));
        return false;
    });
    root->subscribeEvent(CEGUI::Window::EventMouseButtonUp, [](const CEGUI::EventArgs& args) {
        record(std::string("gui up ") + buttonName(static_cast<const CEGUI::MouseEventArgs&>(args).button));
        return false;
    });
    root->subscribeEvent(CEGUI::Window::EventMouseWheel, [](const CEGUI::EventArgs& args) {
        record("gui wheel " + std::to_string(static_cast<const CEGUI::MouseEventArgs&>(args).wheelChange));
        return false;
    });
    QNL::subscribeRootWindowEvents(*root);
    // Every press is a single click, however quick the presses of a test follow each other.
    CEGUI::GUIContext& context = guitest::context();
    context.setMouseButtonMultiClickTimeout(0.0);
    context.setMouseButtonMultiClickTolerance(CEGUI::Sizef(0.0f, 0.0f));
}

class InputFixture : public cameratest::CameraFixture {
protected:
    void SetUp() override {
        CameraFixture::SetUp();
        // Each test reads back its own log.log in its emptied folder.
        QNL::openLogFile();
        startGui();
        // The process has one top-level window at a time: each test makes its own and closes it.
        QNL::mainWindow = plat::testing::win::createPlainWindow();
        ASSERT_TRUE(QNL::mainWindow);
        plat::testing::win::pumpMessages();
        placeCursor(100, 100);
        QNL::mouseRightHanded = true;
        std::memset(QNL::InputManager::getInstance()->mouseButtons, 0, 8);
        QNL::WindowManager* windows = QNL::WindowManager::getInstance();
        windows->maskIgnoreEnabled = false;
        windows->maskIgnoreTest = nullptr;
        windows->guiVisible = true;
        actions().clear();
        QNL::Game::instance().selectObject(0);
        QNL::setGameState(2);
        takeCalls();
    }
    void TearDown() override {
        // The windows translated their texts: the language table goes with the test.
        QNL::LanguageManager::destroyInstance();
        actions().clear();
        QNL::mouseRightHanded = true;
        std::memset(QNL::InputManager::getInstance()->mouseButtons, 0, 8);
        DestroyWindow(QNL::mainWindow);
        QNL::mainWindow = nullptr;
        CameraFixture::TearDown();
    }

public:
    // The system cursor at (x, y) in the main window's client pixels.
    static void placeCursor(int x, int y) {
        POINT point{x, y};
        ClientToScreen(QNL::mainWindow, &point);
        SetCursorPos(point.x, point.y);
    }

protected:
    static QNL::ActionManager& actions() { return QNL::Game::instance().getActionManager(); }
    static RecordingTool* useTool(uint32_t type = 1, bool resting = false, bool withController = true) {
        actions().action = std::make_unique<RecordingTool>(type, resting, withController);
        return static_cast<RecordingTool*>(actions().action.get());
    }

    static void moveGuiCursor(int x, int y) {
        placeCursor(x, y);
        QNL::funcMouseMove(0, 0);
        takeCalls();
    }
};

} // namespace inputtest
