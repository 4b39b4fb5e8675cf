// The GUI started the way the first pass starts it, over the built gui.pak, and mouse
// clicks injected at a window's centre.
#pragma once

#include <engine/gui/GUIManager.h>
#include <engine/core/Log.h>
#include <plat/trove.h>

#include "LogMessages.h"

#include <CEGUI/CEGUI.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace guitest {

// Mounts the built GUI pack, put beside the game as the start-up finds it, over the folder
// "GUI" of the test's working folder.
inline void mountGuiPack() {
    std::filesystem::copy_file(BRK_PACKS_DIR "/gui.pak", "gui.pak",
                               std::filesystem::copy_options::overwrite_existing);
    int checksum = 0;
    ASSERT_EQ(Trove::get()->AddFolder(L"gui.pak", L"GUI", checksum), TROVE_OK);
}

inline bool logHas(const std::string& message) {
    const auto lines = testsupport::logMessages();
    return std::find(lines.begin(), lines.end(), message) != lines.end();
}

inline CEGUI::GUIContext& context() {
    return CEGUI::System::getSingleton().getDefaultGUIContext();
}

// Moves the mouse over the window's centre and clicks there with the button.
inline void clickOn(CEGUI::Window* window, CEGUI::MouseButton button = CEGUI::LeftButton) {
    const CEGUI::Rectf area = window->getUnclippedOuterRect().get();
    context().injectMousePosition((area.left() + area.right()) / 2.0f, (area.top() + area.bottom()) / 2.0f);
    CEGUI::Window* hit = context().getWindowContainingMouse();
    ASSERT_EQ(hit, window) << "the click at " << context().getMouseCursor().getPosition().d_x << ","
                           << context().getMouseCursor().getPosition().d_y << " would reach "
                           << (hit ? hit->getNamePath().c_str() : "nothing") << " instead of "
                           << window->getNamePath();
    context().injectMouseButtonClick(button);
}

class GuiTest : public ::testing::Test {
protected:
    void SetUp() override {
        QNL::openLogFile();
        mountGuiPack();
        ASSERT_TRUE(GUI::Manager::getInstance()->init());
        // The view size that the graphics settings give the GUI right after its start.
        GUI::Manager::getInstance()->resize(1280, 720);
    }

    CEGUI::Window* layer(const std::string& name) { return GUI::Manager::getInstance()->getLayer(name); }
    // A widget of the shipped look on a layer.
    CEGUI::Window* addWidget(const std::string& type, const std::string& name, const std::string& layerName,
                             const CEGUI::URect& area) {
        CEGUI::Window* window = CEGUI::WindowManager::getSingleton().createWindow(type, name);
        window->setArea(area);
        layer(layerName)->addChild(window);
        return window;
    }
};

inline CEGUI::URect box(float left, float top, float right, float bottom) {
    return CEGUI::URect(CEGUI::UDim(left, 0), CEGUI::UDim(top, 0), CEGUI::UDim(right, 0),
                        CEGUI::UDim(bottom, 0));
}

} // namespace guitest
