// The game's fixed windows on their layers, the menu toggle, and quitting through the
// menu's Exit button and the quit question.
#include "tests/support/GuiTestSupport.h"

#include <engine/jobs/AsyncJob.h>
#include <game/app/Brackenmoor.h>
#include <game/config/LanguageManager.h>
#include <game/frame/EventSystem.h>
#include <game/frame/GameFlow.h>
#include <game/ui/WindowConfirmation.h>
#include <game/ui/WindowFunctions.h>
#include <game/ui/WindowManager.h>
#include <game/ui/WindowMenu.h>
#include <game/ui/WindowOptions.h>
#include <game/world/Game.h>

#include <plat/win.h>

#include <iterator>
#include <string>
#include <vector>

using namespace guitest;
using QNL::WindowManager;

namespace {

// The quit code of a WM_QUIT waiting in the thread's queue, or -1.
int takeQuitCode() {
    MSG message;
    int code = -1;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        if (message.message == WM_QUIT)
            code = static_cast<int>(message.wParam);
    return code;
}

class WindowsTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        QNL::setGameState(1);
        QNL::exitRequested = false;
        WindowManager::getInstance()->createWindows();
    }
    // The windows go with the test; a menu left open would be toggled shut by the next one.
    void TearDown() override {
        QNL::saveJob.reset();
        if (QNL::WindowMenu* window = WindowManager::getInstance()->getMenuWindow())
            window->getRoot()->hide();
        WindowManager::getInstance()->deinit();
        // The windows translated their texts: the language table goes with the test.
        QNL::LanguageManager::destroyInstance();
        GuiTest::TearDown();
    }

    CEGUI::Window* menu() { return WindowManager::getInstance()->getMenuWindow()->getRoot(); }
    CEGUI::Window* menuButton(const char* name) { return menu()->getChild(name); }
};

TEST_F(WindowsTest, createWindowsMakesTheFixedWindowsInOrderOnTheirLayers) {
    WindowManager* manager = WindowManager::getInstance();
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"WindowMiniMap", "game_hud"},
        {"WindowFirstPerson", "firstlook_hud"},
        {"WindowResSelect", "city_hud"},
        {"WindowBuildingInfo", "city_hud"},
        {"WindowBuildingText", "instruction"},
        {"WindowAutosave", "instruction"},
        {"WindowInventoryPickup", "firstlook_hud"},
        {"WindowProfessions", "city_hud"},
        {"WindowConfirmation", "menu"},
        {"WindowCity", "city_hud"},
        {"WindowLimits", "city_hud"},
        {"WindowLogs", "city_hud"},
        {"WindowMenu", "menu"},
        {"WindowLoading", "main"}};
    std::vector<std::string> names;
    for (const auto& entry : expected)
        names.push_back(entry.first);
    ASSERT_EQ(manager->fixedWindowNames(), names);
    for (const auto& entry : expected) {
        CEGUI::Window* window = manager->getFixedWindow(entry.first);
        ASSERT_NE(window, nullptr) << entry.first;
        EXPECT_EQ(window->getParent(), layer(entry.second)) << entry.first;
    }
    EXPECT_FALSE(manager->getFixedWindow("WindowInventoryPickup")->isVisible());

    // The menu comes from its layout, with the buttons the game drives.
    EXPECT_EQ(menu()->getName(), "MainMenu");
    for (const char* name : {"Resume", "Save", "Exit", "Load", "New", "Tutorial", "Options", "Language"})
        EXPECT_TRUE(menu()->isChild(name)) << name;
    EXPECT_EQ(menu()->getChild("GameVersion")->getText(), "ver 1.1.4217");
    EXPECT_FALSE(menu()->isVisible());

    // A second call makes nothing new.
    manager->createWindows();
    EXPECT_EQ(manager->fixedWindowNames().size(), expected.size());
    // Menu, loading screen and the menu's options window.
    EXPECT_EQ(layer("menu")->getChildCount(), 3u);
}

TEST_F(WindowsTest, onlyTheTitledWindowsTellTheGameTheyCameToTheFront) {
    WindowManager* manager = WindowManager::getInstance();
    struct Case {
        const char* window;
        bool tells; // game event 3 with the window's name
    };
    const Case cases[] = {
        {"WindowMenu", false}, {"WindowLoading", false}, {"WindowFirstPerson", false}, {"WindowCity", true}};
    for (const Case& c : cases) {
        CEGUI::Window* root = manager->getFixedWindow(c.window);
        ASSERT_NE(root, nullptr) << c.window;
        root->show();
        QNL::EventSystem::getInstance()->discardPending();
        root->activate();
        bool told = false;
        for (const QNL::GameEvent& event : QNL::EventSystem::getInstance()->takeAll())
            told = told || (event.id == 3 && event.text == root->getName().c_str());
        EXPECT_EQ(told, c.tells) << c.window;
        root->hide();
    }
}

TEST_F(WindowsTest, resetEmptiesTheScriptLayerAndDeinitRemovesTheWindows) {
    WindowManager* manager = WindowManager::getInstance();
    addWidget("DefaultWindow", "scripted1", "script", box(0, 0, 1, 1));
    addWidget("GameSkin1/Button", "scripted2", "script", box(0, 0, 1, 1));
    manager->getFixedWindow("WindowInventoryPickup")->show();

    manager->reset();
    EXPECT_EQ(layer("script")->getChildCount(), 0u);
    EXPECT_FALSE(manager->getFixedWindow("WindowInventoryPickup")->isVisible());
    EXPECT_EQ(manager->fixedWindowNames().size(), 14u);

    manager->deinit();
    EXPECT_TRUE(manager->fixedWindowNames().empty());
    EXPECT_EQ(manager->getMenuWindow(), nullptr);
    EXPECT_EQ(manager->getConfirmationWindow(), nullptr);
    for (const std::string& name : GUI::Manager::layerNames())
        EXPECT_EQ(layer(name)->getChildCount(), 0u) << name;

    WindowManager::destroyInstance();
    EXPECT_FALSE(WindowManager::hasInstance());
}

TEST_F(WindowsTest, resetPutsTheMovableHudWindowsBackWhereTheyWereMade) {
    WindowManager* manager = WindowManager::getInstance();
    const struct {
        const char* name;
        bool restored;
    } cases[] = {{"WindowMiniMap", true},
                 {"WindowProfessions", true},
                 {"WindowCity", true},
                 {"WindowLimits", true},
                 {"WindowLogs", false}};
    const std::string moved = "{{0,7},{0,9},{0,207},{0,109}}";
    std::vector<std::string> made;
    for (const auto& c : cases) {
        CEGUI::Window* window = manager->getFixedWindow(c.name);
        made.push_back(window->getProperty("Area").c_str());
        window->setProperty("Area", moved);
        ASSERT_NE(made.back(), window->getProperty("Area").c_str()) << c.name;
    }
    manager->reset();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string area = manager->getFixedWindow(cases[i].name)->getProperty("Area").c_str();
        EXPECT_EQ(area, cases[i].restored ? made[i] : moved) << cases[i].name;
    }
}

TEST_F(WindowsTest, resetRemovesTheHelpWindow) {
    WindowManager* manager = WindowManager::getInstance();
    CEGUI::Window* help = manager->showHelp("GUI/layouts/TutorialInfo.layout", "title", "text", true, true);
    ASSERT_NE(help, nullptr);
    const CEGUI::String name = help->getName();
    ASSERT_EQ(layer("instruction")->getChildRecursive(name), help);

    manager->reset();
    EXPECT_EQ(manager->getHelpWindow(), nullptr);
    EXPECT_EQ(manager->getHelpInfo(), nullptr);
    EXPECT_EQ(layer("instruction")->getChildRecursive(name), nullptr);
}

TEST_F(WindowsTest, menuToggleEnablesResumeAndSaveOnlyInGame) {
    struct Case {
        int state;
        bool enabled;
    };
    for (const Case& c : {Case{1, false}, Case{2, true}, Case{4, false}, Case{8, false}}) {
        SCOPED_TRACE("game-flow state " + std::to_string(c.state));
        QNL::setGameState(c.state);
        QNL::showInGameMenu();
        EXPECT_TRUE(menu()->isVisible());
        EXPECT_TRUE(menu()->getModalState());
        EXPECT_TRUE(menu()->isActive());
        EXPECT_EQ(menuButton("Resume")->isDisabled(), !c.enabled);
        EXPECT_EQ(menuButton("Save")->isDisabled(), !c.enabled);
        EXPECT_FALSE(menuButton("Load")->isDisabled());

        QNL::showInGameMenu();
        EXPECT_FALSE(menu()->isVisible());
        EXPECT_FALSE(menu()->getModalState());
    }
}

TEST_F(WindowsTest, theMenuAndAPausingQuestionHoldTheirOwnDeactivationBits) {
    QNL::Game& game = QNL::Game::instance();
    game.deactivateMask = QNL::DEACTIVATE_SCRIPT;
    QNL::setGameState(2);
    QNL::showInGameMenu();
    EXPECT_EQ(game.deactivateMask, QNL::DEACTIVATE_SCRIPT | QNL::DEACTIVATE_MENU);
    EXPECT_FALSE(game.isActive(true));
    QNL::showInGameMenu();
    EXPECT_EQ(game.deactivateMask, QNL::DEACTIVATE_SCRIPT);

    ASSERT_TRUE(WindowManager::getInstance()->confirmQuit());
    EXPECT_EQ(game.deactivateMask, QNL::DEACTIVATE_SCRIPT | QNL::DEACTIVATE_CONFIRMATION);
    CEGUI::Window* question = WindowManager::getInstance()->getConfirmationWindow()->getRoot();
    clickOn(question->getChild("btn_right"));
    QNL::WindowConfirmation::checkResult();
    EXPECT_EQ(game.deactivateMask, QNL::DEACTIVATE_SCRIPT);
    EXPECT_TRUE(game.isActive(true));
}

struct PendingSave : QNL::AsyncJob {
    PendingSave() : AsyncJob("AsyncSave") {}
    void Run() override {}
};

TEST_F(WindowsTest, menuStaysClosedWhileASaveIsWritten) {
    auto job = std::make_shared<PendingSave>();
    QNL::saveJob = job;
    QNL::showInGameMenu();
    EXPECT_FALSE(menu()->isVisible());

    job->execute();
    QNL::showInGameMenu();
    EXPECT_TRUE(menu()->isVisible());
}

TEST_F(WindowsTest, resumeButtonClosesTheMenu) {
    QNL::setGameState(2);
    QNL::showInGameMenu();
    clickOn(menuButton("Resume"), CEGUI::RightButton);
    EXPECT_TRUE(menu()->isVisible());
    clickOn(menuButton("Resume"));
    EXPECT_FALSE(menu()->isVisible());
}

TEST_F(WindowsTest, exitInTheMainMenuQuitsAtOnce) {
    QNL::showInGameMenu();
    clickOn(menuButton("Exit"), CEGUI::RightButton);
    EXPECT_FALSE(QNL::exitRequested);
    EXPECT_EQ(takeQuitCode(), -1);

    clickOn(menuButton("Exit"));
    EXPECT_TRUE(QNL::exitRequested);
    EXPECT_TRUE(logHas("EXIT >> Menu[PostQuitMessage]"));
    EXPECT_EQ(takeQuitCode(), 0);
}

TEST_F(WindowsTest, optionsInTheMenuOpensTheOptionsWindow) {
    QNL::showInGameMenu();
    // Made with the menu, hidden until the button shows it modal.
    QNL::WindowOptions* options = WindowManager::getInstance()->getOptionsWindow();
    ASSERT_NE(options, nullptr);
    EXPECT_FALSE(options->getRoot()->isVisible());
    clickOn(menuButton("Options"));
    EXPECT_TRUE(options->getRoot()->isVisible());
    EXPECT_TRUE(options->getRoot()->getModalState());
    // The menu hiding itself takes the window along.
    WindowManager::getInstance()->getMenuWindow()->getRoot()->hide();
    EXPECT_FALSE(options->getRoot()->isVisible());
    QNL::showInGameMenu();
    // Shown again, the same window.
    options->getRoot()->setVisible(false);
    clickOn(menuButton("Options"));
    EXPECT_EQ(WindowManager::getInstance()->getOptionsWindow(), options);
    EXPECT_TRUE(options->getRoot()->isVisible());
    WindowManager::getInstance()->deinit();
    EXPECT_EQ(WindowManager::getInstance()->getOptionsWindow(), nullptr);
}

TEST_F(WindowsTest, exitInGameAsksAndQuitsBetweenFramesOnYes) {
    QNL::setGameState(2);
    QNL::showInGameMenu();
    clickOn(menuButton("Exit"));
    EXPECT_FALSE(QNL::exitRequested);
    QNL::WindowConfirmation* dialog = WindowManager::getInstance()->getConfirmationWindow();
    CEGUI::Window* question = dialog->getRoot();
    ASSERT_TRUE(question->isVisible());
    EXPECT_EQ(question->getChild("text_label")->getText(), "@confirm_quit@");
    // A second quit request while the question waits opens nothing.
    EXPECT_FALSE(WindowManager::getInstance()->confirmQuit());

    // No, then yes in the same frame: the later click counts, and only between frames.
    clickOn(question->getChild("btn_right"));
    clickOn(question->getChild("btn_left"));
    EXPECT_FALSE(QNL::exitRequested);
    QNL::WindowConfirmation::checkResult();
    EXPECT_FALSE(question->isVisible());
    EXPECT_TRUE(QNL::exitRequested);
    EXPECT_TRUE(logHas("EXIT >> WindowConfirmation[PostQuitMessage]"));
    EXPECT_EQ(takeQuitCode(), 0);
    EXPECT_TRUE(WindowManager::getInstance()->confirmQuit());
}

TEST_F(WindowsTest, noCloseTheQuestionWithoutQuitting) {
    ASSERT_TRUE(WindowManager::getInstance()->confirmQuit());
    CEGUI::Window* question = WindowManager::getInstance()->getConfirmationWindow()->getRoot();
    clickOn(question->getChild("btn_right"));
    QNL::WindowConfirmation::checkResult();
    EXPECT_FALSE(question->isVisible());
    EXPECT_FALSE(QNL::exitRequested);
    EXPECT_EQ(takeQuitCode(), -1);
    EXPECT_TRUE(WindowManager::getInstance()->confirmQuit());
}

// A question over the open menu: a right click on yes is no answer, yes then no runs nothing,
// a question that does not pause leaves the deactivation bits alone, and the menu is modal
// again once the question is gone.
TEST_F(WindowsTest, aQuestionOverTheMenuTakesTheLastLeftClickAndGivesTheModalStateBack) {
    QNL::Game& game = QNL::Game::instance();
    QNL::setGameState(2);
    QNL::showInGameMenu();
    ASSERT_TRUE(menu()->getModalState());
    game.deactivateMask |= QNL::DEACTIVATE_CONFIRMATION;
    const uint32_t mask = game.deactivateMask;
    QNL::WindowConfirmation* dialog = WindowManager::getInstance()->getConfirmationWindow();
    int calls = 0;
    dialog->show(L"@confirm_new@", [&calls] { ++calls; }, false);
    CEGUI::Window* question = dialog->getRoot();
    EXPECT_TRUE(question->getModalState());
    clickOn(question->getChild("btn_left"), CEGUI::RightButton);
    EXPECT_EQ(dialog->getState(), QNL::WindowConfirmation::Waiting);
    clickOn(question->getChild("btn_left"));
    clickOn(question->getChild("btn_right"));
    QNL::WindowConfirmation::checkResult();
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(question->isVisible());
    EXPECT_EQ(dialog->getState(), QNL::WindowConfirmation::Idle);
    EXPECT_EQ(game.deactivateMask, mask) << "a question that does not pause touches no bit";
    EXPECT_TRUE(menu()->getModalState()) << "the menu is modal again";
    game.deactivateMask &= ~QNL::DEACTIVATE_CONFIRMATION;
    QNL::showInGameMenu();
}

} // namespace
