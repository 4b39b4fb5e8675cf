// The game's windows made over the built gui.pak and cfg.pak, with the menu open in the main
// menu (game-flow state 1) and a small settlement-name and tip table. Everything the fixture
// makes goes with the test: the windows, the configuration, the language table, the pack
// mount and the game flow's state and start record.
#pragma once

#include "tests/support/DamagedPacks.h"
#include "tests/support/GuiTestSupport.h"

#include <game/app/Brackenmoor.h>
#include <game/config/GameConfig.h>
#include <game/config/LanguageManager.h>
#include <game/frame/GameFlow.h>
#include <game/ui/WindowConfirmation.h>
#include <game/ui/WindowFunctions.h>
#include <game/ui/WindowManager.h>
#include <game/ui/WindowMenu.h>
#include <game/world/Game.h>

#include <plat/testing/vfs.h>
#include <plat/win.h>

#include <string>
#include <vector>

namespace menutest {

class MenuTest : public guitest::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        testsupport::copyBuiltPack("cfg.pak", "cfg.pak");
        int checksum = 0;
        ASSERT_EQ(Trove::get()->AddFolder(L"cfg.pak", L"cfg", checksum), TROVE_OK);
        QNL::LanguageManager::destroyInstance();
        QNL::GameConfig* config = QNL::GameConfig::getInstance();
        config->settlementTitles = {"Dörfli"};
        config->tips = {{"GameSkin1/tip_food", "@tip_food@"}};
        QNL::setGameState(1);
        QNL::exitRequested = false;
        QNL::WindowManager::getInstance()->createWindows();
        QNL::showInGameMenu();
    }
    void TearDown() override {
        QNL::WindowManager* manager = QNL::WindowManager::getInstance();
        if (QNL::WindowMenu* window = manager->getMenuWindow())
            window->getRoot()->hide();
        manager->deinit();
        QNL::WindowManager::destroyInstance();
        QNL::GameConfig::destroyInstance();
        QNL::LanguageManager::destroyInstance();
        plat::testing::vfs::unmount("cfg.pak");
        QNL::Game& game = QNL::Game::instance();
        game.getGameInfo().setStartGameInfo(QNL::StartGameInfo());
        game.getGameInfo().setTransferData("");
        game.deactivateMask = QNL::DEACTIVATE_PREPARE;
        QNL::setGameState(1);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        }
        GuiTest::TearDown();
    }

    QNL::WindowMenu* menuWindow() { return QNL::WindowManager::getInstance()->getMenuWindow(); }
    CEGUI::Window* menuButton(const char* name) { return menuWindow()->getRoot()->getChild(name); }
    CEGUI::Window* question() {
        return QNL::WindowManager::getInstance()->getConfirmationWindow()->getRoot();
    }
    std::string translated(const std::wstring& key) {
        return QNL::toGuiString(QNL::LanguageManager::getInstance()->localize(key)).c_str();
    }
};

} // namespace menutest
