// A main window made the way the start-up makes it, over the window model, with a message
// pump like the main loop's.
#pragma once

#include <engine/gui/GUIManager.h>
#include <game/app/Brackenmoor.h>
#include <game/app/MainWindow.h>
#include <game/config/GameConfig.h>
#include <game/render/RenderTargets.h>

#include <engine/core/Log.h>
#include <engine/render/RenderView.h>
#include <plat/testing/config.h>
#include <plat/testing/window.h>
#include <plat/win.h>

#include "tests/support/LogMessages.h"

#include <CEGUI/CEGUI.h>
#include <CEGUI/RendererModules/Null/Renderer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace windowtest {

// The camera's flights to and from a citizen take that many milliseconds.
inline void cameraFlightsTake(uint32_t ms) {
    QNL::GameParams& params = QNL::GameConfig::getInstance()->params;
    const std::vector<std::string>& names = QNL::GameParams::uintNames;
    for (const char* name : {"cameraTimeToCitizenView", "cameraTimeFromCitizenView"}) {
        const auto at = std::find(names.begin(), names.end(), name);
        ASSERT_NE(at, names.end()) << name;
        params.uintValues[size_t(at - names.begin())] = ms;
    }
}

// The flights take no time. A frame slower than a second counts no time, so under a
// sanitizer on a slow machine a flight could never end.
inline void cameraFlightsTakeNoTime() {
    cameraFlightsTake(0);
}

inline bool logHas(const std::string& part) {
    return testsupport::logContains(part);
}

inline int logIndex(const std::string& exact) {
    const auto messages = testsupport::logMessages();
    for (size_t i = 0; i < messages.size(); ++i) {
        if (messages[i] == exact) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Takes every waiting message; returns the quit code, or -1 when no WM_QUIT came.
inline int pump() {
    int quitCode = -1;
    MSG message;
    for (int round = 0; round < 200; ++round) {
        if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            break;
        }
        if (message.message == WM_QUIT) {
            quitCode = static_cast<int>(message.wParam);
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return quitCode;
}

inline RECT windowRect() {
    RECT rect{};
    GetWindowRect(QNL::mainWindow, &rect);
    return rect;
}

inline RECT clientRect() {
    RECT rect{};
    GetClientRect(QNL::mainWindow, &rect);
    return rect;
}

// What reaches the GUI: keys, characters and the clipboard requests of the active window.
class RecordingWindow : public CEGUI::Window {
public:
    RecordingWindow() : CEGUI::Window("DefaultWindow", "root_wnd") {}
    std::vector<std::string> seen;

    bool performCopy(CEGUI::Clipboard&) override {
        seen.push_back("copy");
        return true;
    }
    bool performCut(CEGUI::Clipboard&) override {
        seen.push_back("cut");
        return true;
    }
    bool performPaste(CEGUI::Clipboard&) override {
        seen.push_back("paste");
        return true;
    }

protected:
    void onKeyDown(CEGUI::KeyEventArgs& e) override {
        seen.push_back("down " + std::to_string(static_cast<int>(e.scancode)));
        e.handled = 1;
    }
    void onKeyUp(CEGUI::KeyEventArgs& e) override {
        seen.push_back("up " + std::to_string(static_cast<int>(e.scancode)));
        e.handled = 1;
    }
    void onCharacter(CEGUI::KeyEventArgs& e) override {
        seen.push_back("char " + std::to_string(static_cast<unsigned>(e.codepoint)));
        e.handled = 1;
    }
};

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        QNL::openLogFile();
        plat::win::registerStringResource(103, L"Brackenmoor");
        plat::win::registerStringResource(109, L"BRACKENMOOR");
    }
    void TearDown() override {
        QNL::releaseRenderTargets();
        QNL::renderView.reset();
        if (gui) {
            GUI::Manager::getInstance()->setRenderer(nullptr);
            GUI::Manager::getInstance()->init(nullptr);
            CEGUI::System::getSingleton().getDefaultGUIContext().setRootWindow(nullptr);
            delete gui;
            gui = nullptr;
            CEGUI::NullRenderer::destroySystem();
        }
        if (QNL::mainWindow && IsWindow(QNL::mainWindow)) {
            DestroyWindow(QNL::mainWindow);
        }
        pump();
        // The destroyed window asked the game to exit.
        QNL::exitRequested = false;
        // The frames' clock starts again at zero, as in a new process.
        QNL::appTimeMs = 0;
        // The cursor is free again for the next test.
        ClipCursor(nullptr);
        plat::testing::resetConfig();
    }

    void openWindow(int showCommand = SW_SHOWNORMAL) {
        QNL::registerMainWindowClass(nullptr);
        ASSERT_EQ(QNL::createMainWindow(nullptr, showCommand), 1);
        pump();
    }

    // The renderer's one-time set-up: the view size from the client rectangle, then the view.
    void createView() {
        const RECT client = clientRect();
        QNL::viewWidth = client.right;
        QNL::viewHeight = client.bottom;
        QNL::renderView = QNL::makeRef<QNL::RenderView>(QNL::mainWindow, QNL::viewWidth, QNL::viewHeight);
    }

    // The GUI with its renderer and an active root window that records its input.
    void startGui() {
        // The game's own GUI, which GUI tests keep running between tests, makes way.
        GUI::Manager::getInstance()->shutdown();
        CEGUI::NullRenderer::bootstrapSystem();
        gui = new RecordingWindow();
        CEGUI::System::getSingleton().getDefaultGUIContext().setRootWindow(gui);
        gui->activate();
        GUI::Manager::getInstance()->init(gui);
        GUI::Manager::getInstance()->setRenderer(CEGUI::System::getSingleton().getRenderer());
    }

    RecordingWindow* gui = nullptr;
};

} // namespace windowtest
