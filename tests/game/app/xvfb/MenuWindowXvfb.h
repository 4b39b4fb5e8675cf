// The game's window on an X server with its device, the GUI and the window manager, input
// through the window's own handlers, and the in-game menu shown: the start of every player
// test in a real window.
#pragma once

#include "tests/game/app/WindowTestSupport.h"

#include <engine/gui/GUIManager.h>
#include <engine/gui/InputManager.h>
#include <engine/post/PostEffectBloom.h>
#include <engine/render/Graphics.h>
#include <engine/render/RenderDevice.h>
#include <game/app/Brackenmoor.h>
#include <game/frame/GameFlow.h>
#include <game/input/GameInput.h>
#include <game/ui/WindowFunctions.h>
#include <game/ui/WindowManager.h>
#include <game/ui/WindowMenu.h>
#include <plat/trove.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace xvfbtest {

// The built pack, copied here and mounted under the folder.
inline void mountPack(const char* pack, const wchar_t* folder) {
    std::filesystem::copy_file(std::string(BRK_PACKS_DIR) + "/" + pack, pack,
                               std::filesystem::copy_options::overwrite_existing);
    int checksum = 0;
    ASSERT_EQ(Trove::get()->AddFolder(std::wstring(pack, pack + std::strlen(pack)), folder, checksum),
              TROVE_OK);
}

class MenuWindowXvfb : public windowtest::MainWindowTest {
protected:
    // The window, the device, the GUI at scale 1 and the windows, with the in-game menu shown.
    void openMenuWindow() {
        using namespace QNL;
        openWindow();
        createView();
        Graphics::getInstance()->getRenderDevice(0)->init();
        Graphics::getInstance()->getRenderDevice(0)->setDefaultSamplers();
        frameQuery = Graphics::getInstance()->CreateQuery(D3D11_QUERY_EVENT);
        g_postEffectBloom = new PostEffectBloom();
        ASSERT_TRUE(GUI::Manager::getInstance()->init());
        GUI::Manager::getInstance()->setGuiScale(1.0f);
        GUI::Manager::getInstance()->setViewSize(viewWidth, viewHeight);
        InputManager* input = InputManager::getInstance();
        ASSERT_GE(input->init(nullptr, mainWindow, 0), 0);
        input->mouseMoveHandler = funcMouseMove;
        input->mouseDownHandler = funcMouseDown;
        input->mouseUpHandler = funcMouseUp;
        setGameState(1);
        WindowManager::getInstance()->createWindows();
        showInGameMenu();
    }
    // The input and the windows gone; the GUI itself stays.
    void closeMenuWindows() {
        using namespace QNL;
        InputManager::getInstance()->release();
        InputManager::getInstance()->reset();
        if (WindowMenu* menu = WindowManager::getInstance()->getMenuWindow())
            menu->getRoot()->hide();
        WindowManager::getInstance()->deinit();
        WindowManager::destroyInstance();
    }
};

} // namespace xvfbtest
