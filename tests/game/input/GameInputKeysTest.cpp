// The key handlers: the ability keys with the game speed, the GUI and rotate hot keys, the
// modifiers of a hot key, Escape's steps back out of windows, selection, tools and modes, Enter
// on the question, the hot-key table's install order and the pause key.
#include "GameInputTestSupport.h"

#include <game/app/UserSettings.h>
#include <game/citizens/Human.h>
#include <game/config/DiscoveryConfig.h>
#include <game/map/GameMap.h>
#include <game/ui/HotkeyTable.h>
#include <game/ui/WindowConfirmation.h>
#include <game/ui/WindowMenu.h>
#include <game/ui/WindowOptions.h>
#include <game/world/Ability.h>
#include <game/world/BaseObject.h>
#include <game/world/GameTime.h>

#include <engine/gui/GUIManager.h>
#include <engine/gui/InputManager.h>

#include <plat/dinput.h>
#include <plat/testing/clock.h>

#include <CEGUI/widgets/TabControl.h>

#include <csignal>
#include <sstream>
#include <stdexcept>
#include <string>

using inputtest::InputFixture;
using inputtest::record;
using inputtest::takeCalls;
using Calls = std::vector<std::string>;

namespace {

std::string keysTestVector(const D3DXVECTOR3& v) {
    std::ostringstream text;
    text << v.x << "," << v.y << "," << v.z;
    return text.str();
}

// An ability that records its two steps; prepare answers as told.
class KeysTestAbility : public QNL::AbilityScript {
public:
    KeysTestAbility(const std::string& name, bool prepares)
        : QNL::AbilityScript(QNL::AbilityConfig{name, "", "", "", 1000, 5.0f}), prepares_(prepares) {}
    bool prepare(const D3DXVECTOR3& target) override {
        record(name + " prepare " + keysTestVector(target));
        return prepares_;
    }
    bool activate(const D3DXVECTOR3& target) override {
        record(name + " activate " + keysTestVector(target));
        return QNL::Ability::activate(target);
    }

private:
    bool prepares_;
};

using KeysTestHandler = void (*)();
const KeysTestHandler keysTestAbilityKeys[] = {QNL::btnAbility1, QNL::btnAbility2, QNL::btnAbility3,
                                               QNL::btnAbility4, QNL::btnAbility5, QNL::btnAbility6};

} // namespace

class GameInputKeys : public InputFixture {
protected:
    void SetUp() override {
        InputFixture::SetUp();
        QNL::GameMap::getInstance()->clearAbilities();
        QNL::GameTime::getInstance()->speedStage = 1;
        QNL::GameTime::getInstance()->pause = false;
        hideModal();
    }
    void TearDown() override {
        QNL::GameMap::getInstance()->clearAbilities();
        hideModal();
        QNL::Game::instance().setControlledCitizen(nullptr);
        InputFixture::TearDown();
    }

    void addAbilities(int count, bool prepares = false) {
        for (int i = 0; i < count; ++i)
            QNL::GameMap::getInstance()->addAbility(
                std::make_unique<KeysTestAbility>("ability" + std::to_string(i), prepares));
    }
    static CEGUI::Window* menu() { return QNL::WindowManager::getInstance()->getMenuWindow()->getRoot(); }
    static QNL::WindowConfirmation* dialog() {
        return QNL::WindowManager::getInstance()->getConfirmationWindow();
    }
    static void hideModal() {
        menu()->setVisible(false);
        dialog()->getRoot()->setVisible(false);
    }
    static int32_t speed() { return QNL::GameTime::getInstance()->speedStage; }
    static uint32_t toolType() {
        const QNL::Action* tool = actions().getAction();
        return tool ? tool->type : 999u;
    }
};

TEST_F(GameInputKeys, InCityModeKeysOneToFourSetTheSpeedAndTheOthersResetTheTool) {
    addAbilities(5);
    for (int key = 0; key < 6; ++key) {
        useTool(5);
        QNL::GameTime::getInstance()->speedStage = 0;
        keysTestAbilityKeys[key]();
        if (key < 4) {
            EXPECT_EQ(speed(), key + 1) << key;
            EXPECT_EQ(toolType(), 5u) << key;
            EXPECT_TRUE(testsupport::logHas("gameSpeed index set to " + std::to_string(key + 1))) << key;
        } else {
            EXPECT_EQ(speed(), 0) << key;
            // Slot 5 holds an ability: the default tool comes in; slot 6 holds none.
            EXPECT_EQ(toolType(), key == 4 ? 0u : 5u) << key;
        }
    }
    EXPECT_TRUE(testsupport::logHas("ability 4 OK"));
    EXPECT_FALSE(testsupport::logHas("ability 5 OK"));
    EXPECT_EQ(takeCalls(), Calls()); // no citizen: nothing prepared or used

    // Typing in an edit box: key 1 keeps the speed and acts as an ability key.
    CEGUI::Window* edit =
        CEGUI::WindowManager::getSingleton().createWindow("GameSkin1/Editbox", "keysTestEdit");
    GUI::Manager::getInstance()->getLayer("main")->addChild(edit);
    edit->activate();
    ASSERT_TRUE(QNL::isEditboxActive());
    useTool(5);
    QNL::btnAbility1();
    EXPECT_EQ(speed(), 0);
    EXPECT_EQ(toolType(), 0u);
    CEGUI::WindowManager::getSingleton().destroyWindow(edit);
}

// The options window's hot-key list names the speed keys 1-4 set in the city view, in every
// shipped language.
TEST_F(GameInputKeys, TheShippedLabelsOfKeysOneToFourNameTheSpeedTheySet) {
    for (const char* language : {"en", "de"}) {
        QNL::UserSettings::clear();
        QNL::UserSettings::setValue("Lang", language);
        QNL::LanguageManager texts;
        texts.init();
        for (int stage = 1; stage <= 4; ++stage) {
            const std::wstring label = texts.localize(L"@hotkey_ability" + std::to_wstring(stage) + L"@");
            const std::wstring speed = L"x" + std::to_wstring(QNL::GameTime::speedMultiplier(stage)) + L" ";
            EXPECT_NE(label.find(speed), std::wstring::npos) << language << " " << stage;
        }
    }
    QNL::UserSettings::clear();
}

TEST_F(GameInputKeys, InFirstPersonAnAbilityIsPreparedOrUsedAtTheCitizensFeet) {
    QNL::Game& game = QNL::Game::instance();
    game.gameMode = QNL::GAME_MODE_CITIZEN;
    addAbilities(2);
    QNL::GameMap::getInstance()->addAbility(std::make_unique<KeysTestAbility>("preparing", true));

    // No citizen under control: only the tool is reset.
    useTool(17);
    QNL::btnAbility2();
    EXPECT_EQ(takeCalls(), Calls());
    EXPECT_EQ(toolType(), 14u);

    const auto worker = cameratest::makeCameraCitizen(12.0f, 34.0f, 5.0f, D3DXVECTOR2(1.0f, 0.0f));
    worker->name = "Ada";
    game.setControlledCitizen(worker);
    QNL::btnAbility2();
    EXPECT_EQ(takeCalls(), Calls({"ability1 prepare 12,5,34", "ability1 activate 12,5,34"}));
    for (const char* line :
         {"ability 1 OK", "worker Ada OK", "Activate ability 1", "Activate ability 1 done"})
        EXPECT_TRUE(testsupport::logHas(line)) << line;

    // While one ability recharges, none is used.
    QNL::btnAbility1();
    EXPECT_EQ(takeCalls(), Calls({"ability0 prepare 12,5,34"}));
    // A preparing ability takes the press.
    QNL::btnAbility3();
    EXPECT_EQ(takeCalls(), Calls({"preparing prepare 12,5,34"}));
    EXPECT_TRUE(testsupport::logHas("ability prepare 2 OK"));
    EXPECT_EQ(speed(), 1); // not city mode: the speed stays
    game.setControlledCitizen(nullptr);
}

TEST_F(GameInputKeys, HotKeysHonourTheirModifiersAndTheMenu) {
    std::vector<QNL::Hotkey>& keys = QNL::HotkeyTable::getInstance()->current;
    QNL::WindowManager* windows = QNL::WindowManager::getInstance();
    useTool(5);

    // Entry 18 wants shift: without it the key does nothing.
    keys[18].setKey(2, true, false, false);
    QNL::GameTime::getInstance()->speedStage = 0;
    QNL::btnAbility1();
    EXPECT_EQ(speed(), 0);
    cameratest::holdKey(54); // right shift
    QNL::btnAbility1();
    EXPECT_EQ(speed(), 1);

    // Entry 16 wants control.
    keys[16].setKey(87, false, false, true);
    QNL::btnGuiVisibleDown();
    EXPECT_TRUE(windows->guiVisible);
    cameratest::holdKey(157);
    QNL::btnGuiVisibleDown();
    EXPECT_FALSE(windows->guiVisible);
    QNL::btnGuiVisibleDown();
    EXPECT_TRUE(windows->guiVisible);

    // With the menu shown the ability and GUI keys rest; the rotate key still turns the tool.
    QNL::showInGameMenu();
    ASSERT_TRUE(menu()->isVisible());
    QNL::btnAbility3();
    QNL::btnGuiVisibleDown();
    QNL::btnBuildRotate();
    EXPECT_EQ(speed(), 1);
    EXPECT_TRUE(windows->guiVisible);
    EXPECT_EQ(takeCalls(), Calls({"tool rotate"}));

    // The rotate key obeys the tool-ignore flag only.
    manager().setCameraTransformIgnore(QNL::CAMERA_IGNORE_ACTION);
    QNL::btnBuildRotate();
    manager().setCameraTransformIgnore(QNL::CAMERA_IGNORE_ROTATE);
    QNL::btnBuildRotate();
    EXPECT_EQ(takeCalls(), Calls({"tool rotate"}));
    actions().clear();
    QNL::btnBuildRotate();
    EXPECT_EQ(takeCalls(), Calls());
}

// The rotate key typed into an edit box (a save's name) is a letter, not a turn of the tool.
TEST_F(GameInputKeys, TheRotateKeyRestsWhileTextIsTyped) {
    useTool(5);
    CEGUI::Window* edit =
        CEGUI::WindowManager::getSingleton().createWindow("GameSkin1/Editbox", "keysTestRotateEdit");
    GUI::Manager::getInstance()->getLayer("main")->addChild(edit);
    edit->activate();
    ASSERT_TRUE(QNL::isEditboxActive());
    takeCalls();
    QNL::btnBuildRotate();
    EXPECT_EQ(takeCalls(), Calls());
    edit->deactivate();
    QNL::btnBuildRotate();
    EXPECT_EQ(takeCalls(), Calls({"tool rotate"}));
    CEGUI::WindowManager::getSingleton().destroyWindow(edit);
}

TEST_F(GameInputKeys, EscapeStepsBackFromTheQuestionToTheSelectionTheToolAndTheMenu) {
    QNL::Game& game = QNL::Game::instance();
    bool confirmed = false;
    dialog()->show(
        L"@confirm_quit@", [&confirmed] { confirmed = true; }, false);
    game.selectObject(77u);
    useTool(5);

    QNL::btnMenuDown(); // the question goes without its action
    EXPECT_FALSE(dialog()->getRoot()->isVisible());
    QNL::WindowConfirmation::checkResult();
    EXPECT_FALSE(confirmed);
    EXPECT_EQ(game.getSelectedObject(), 77u);

    QNL::btnMenuDown();
    EXPECT_EQ(game.getSelectedObject(), 0u);
    EXPECT_EQ(toolType(), 5u);

    QNL::btnMenuDown();
    EXPECT_EQ(toolType(), 0u); // the tool is cancelled
    EXPECT_FALSE(menu()->isVisible());

    QNL::btnMenuDown();
    EXPECT_TRUE(menu()->isVisible());
    EXPECT_EQ(guitest::context().getModalWindow(), menu());
    QNL::btnMenuDown();
    EXPECT_FALSE(menu()->isVisible());
    EXPECT_EQ(game.gameMode, QNL::GAME_MODE_CITY);
}

TEST_F(GameInputKeys, EscapeKeepsTheMainMenuAndUnderAMaskOnlyTogglesTheMenu) {
    QNL::Game& game = QNL::Game::instance();
    // The main menu (game-flow state 1) stays; the tool below it is still cancelled.
    QNL::setGameState(1);
    QNL::showInGameMenu();
    useTool(5);
    QNL::btnMenuDown();
    EXPECT_TRUE(menu()->isVisible());
    EXPECT_EQ(toolType(), 0u);
    hideModal();

    // A tutorial mask: neither the selection nor the tool is touched, the menu toggles.
    QNL::setGameState(2);
    QNL::WindowManager::getInstance()->maskIgnoreEnabled = true;
    game.selectObject(77u);
    useTool(5);
    QNL::btnMenuDown();
    EXPECT_TRUE(menu()->isVisible());
    EXPECT_EQ(game.getSelectedObject(), 77u);
    EXPECT_EQ(toolType(), 5u);
    QNL::btnMenuDown();
    EXPECT_FALSE(menu()->isVisible());
    game.selectObject(0);
}

TEST_F(GameInputKeys, EscapeInFirstPersonCancelsTheToolThenLeavesForTheCity) {
    const struct {
        uint32_t mode;
        uint32_t tool; // 999: none
        uint32_t modeAfter;
        uint32_t toolAfter;
    } cases[] = {
        {QNL::GAME_MODE_CITIZEN, 17, QNL::GAME_MODE_CITIZEN, 14}, // bow
        {QNL::GAME_MODE_CITIZEN, 16, QNL::GAME_MODE_CITIZEN, 14}, // tree planting
        {QNL::GAME_MODE_CITIZEN, 14, QNL::GAME_MODE_CITY, 0},     // resting: back to the city
        {QNL::GAME_MODE_CITIZEN, 999, QNL::GAME_MODE_CITY, 0},
        {QNL::GAME_MODE_SCRIPT, 14, QNL::GAME_MODE_CITY, 0},
    };
    QNL::Game& game = QNL::Game::instance();
    for (const auto& c : cases) {
        manager().reset();
        game.gameMode = c.mode;
        actions().clear();
        if (c.tool != 999)
            useTool(c.tool, c.tool == 14);
        QNL::btnMenuDown();
        EXPECT_EQ(game.gameMode, c.modeAfter) << c.mode << " " << c.tool;
        EXPECT_EQ(toolType(), c.toolAfter) << c.mode << " " << c.tool;
        EXPECT_FALSE(menu()->isVisible());
    }
}

// A press of Enter as the main loop passes it on: the window message to the GUI, then the
// key poll's handler.
static void pressEnter(unsigned int scanCode = 28) {
    GUI::Manager::getInstance()->injectKey(true, scanCode);
    QNL::btnEnter();
    GUI::Manager::getInstance()->injectKey(false, scanCode);
}

TEST_F(GameInputKeys, EnterAnswersTheQuestionYesAndNothingElse) {
    int confirmed = 0;
    pressEnter();
    QNL::showInGameMenu();
    pressEnter(); // another modal window
    hideModal();
    dialog()->show(
        L"@confirm_quit@", [&confirmed] { ++confirmed; }, false);
    EXPECT_EQ(dialog()->getState(), QNL::WindowConfirmation::Waiting);
    pressEnter();
    EXPECT_EQ(dialog()->getState(), QNL::WindowConfirmation::AnsweredYes);
    QNL::WindowConfirmation::checkResult();
    EXPECT_EQ(confirmed, 1);
    EXPECT_FALSE(dialog()->getRoot()->isVisible());
}

// A question shown by a press of Enter (a window acting on it, at a frame rate low enough for
// the key's release to come before the poll) is not answered by that press's poll; the next
// press, of either Enter, answers it.
TEST_F(GameInputKeys, TheEnterThatAskedAQuestionDoesNotAnswerIt) {
    int confirmed = 0;
    GUI::Manager* gui = GUI::Manager::getInstance();
    for (const unsigned int scanCode : {28u, 156u}) {
        SCOPED_TRACE(scanCode);
        gui->injectKey(true, scanCode);
        gui->injectKey(false, scanCode);
        dialog()->show(
            L"@confirm_quit@", [&confirmed] { ++confirmed; }, false);
        QNL::btnEnter(); // the poll of that press
        EXPECT_EQ(dialog()->getState(), QNL::WindowConfirmation::Waiting);
        pressEnter(scanCode == 28u ? 156u : 28u);
        EXPECT_EQ(dialog()->getState(), QNL::WindowConfirmation::AnsweredYes);
        QNL::WindowConfirmation::checkResult();
    }
    EXPECT_EQ(confirmed, 2);
}

// Escape ends a hot-key capture at its release. Whether the poll of that press comes before
// the release (a fast frame) or after it (a slow one), the options window with its unapplied
// edits stays; the next Escape closes it.
TEST_F(GameInputKeys, TheEscapeThatEndedAHotKeyCaptureDoesNotCloseTheOptionsWindow) {
    QNL::setGameState(1); // the main menu: Escape has nothing else to do
    QNL::WindowManager* windows = QNL::WindowManager::getInstance();
    windows->showOptions();
    QNL::WindowOptions* window = windows->getOptionsWindow();
    CEGUI::Window* options = window->getRoot();
    static_cast<CEGUI::TabControl*>(window->get("TabControl"))->setSelectedTab("Options_hotkeys");
    CEGUI::Window* row = window->get("keys")->getChild("row0")->getChild("__edit__");
    ASSERT_EQ(guitest::context().getModalWindow(), options);
    GUI::Manager* gui = GUI::Manager::getInstance();
    for (const bool slowFrame : {false, true}) {
        SCOPED_TRACE(slowFrame ? "poll after the release" : "poll before the release");
        row->activate();
        ASSERT_TRUE(QNL::isEditboxActive());
        gui->injectKey(true, 1);
        if (!slowFrame)
            QNL::btnMenuDown();
        gui->injectKey(false, 1);
        if (slowFrame)
            QNL::btnMenuDown();
        EXPECT_FALSE(QNL::isEditboxActive());
        EXPECT_TRUE(options->isVisible());
    }
    gui->injectKey(true, 1);
    gui->injectKey(false, 1);
    QNL::btnMenuDown();
    EXPECT_FALSE(options->isVisible());
}

TEST_F(GameInputKeys, TheHotKeyTableInstallsInOrderAndGivesTheFixedKeysBack) {
    QNL::InputManager* input = QNL::InputManager::getInstance();
    QNL::HotkeyTable* table = QNL::HotkeyTable::getInstance();
    input->pressedHandlers[DIK_ESCAPE] = QNL::btnMenuDown;
    table->bindKeyCallbacks();
    const struct {
        int key;
        KeysTestHandler handler;
    } defaults[] = {{19, QNL::btnBuildRotate},     {87, QNL::btnGuiVisibleDown}, {57, QNL::btnPause},
                    {2, QNL::btnAbility1},         {3, QNL::btnAbility2},        {4, QNL::btnAbility3},
                    {5, QNL::btnAbility4},         {6, QNL::btnAbility5},        {7, QNL::btnAbility6},
                    {DIK_ESCAPE, QNL::btnMenuDown}};
    for (const auto& entry : defaults)
        EXPECT_EQ(input->pressedHandlers[entry.key], entry.handler) << entry.key;

    // Rotate on the digit 1 and ability 1 on Escape: the later install wins the shared key.
    table->unbindKeyCallbacks();
    table->current[0].setKey(2, false, false, false);
    table->current[18].setKey(DIK_ESCAPE, false, false, false);
    table->bindKeyCallbacks();
    EXPECT_EQ(input->pressedHandlers[2], QNL::btnBuildRotate);
    EXPECT_EQ(input->pressedHandlers[DIK_ESCAPE], QNL::btnAbility1);
    EXPECT_EQ(input->pressedHandlers[19], nullptr);

    // Moving ability 1 away again gives Escape back its menu key.
    table->unbindKeyCallbacks();
    EXPECT_EQ(input->pressedHandlers[DIK_ESCAPE], QNL::btnMenuDown);
    EXPECT_EQ(input->pressedHandlers[2], nullptr);
    EXPECT_EQ(input->pressedHandlers[87], nullptr);
    table->current = table->defaults;
    table->bindKeyCallbacks();
}

TEST_F(GameInputKeys, AStoredHotKeyThatIsNoKeyCodeIsLoggedAndKeepsTheDefault) {
    QNL::UserSettings::setValue("hotkey18", "F1");
    QNL::UserSettings::setValue("hotkey0", "44");
    QNL::applyHotkeys(false);
    const std::vector<QNL::Hotkey>& keys = QNL::HotkeyTable::getInstance()->current;
    EXPECT_EQ(keys[18].key, 2);
    EXPECT_EQ(keys[0].key, 44);
    EXPECT_TRUE(testsupport::logHas("Unknown key [F1] in setting hotkey18, default key kept"));
    EXPECT_EQ(QNL::InputManager::getInstance()->pressedHandlers[2], QNL::btnAbility1);
    EXPECT_EQ(QNL::InputManager::getInstance()->pressedHandlers[44], QNL::btnBuildRotate);
    QNL::UserSettings::setValue("hotkey18", "");
    QNL::UserSettings::setValue("hotkey0", "");
    QNL::applyHotkeys(true);
}

// A stored key that the editor would refuse (Escape, a reserved or an unknown code) is logged
// and keeps the default: Escape keeps its menu.
TEST_F(GameInputKeys, AStoredHotKeyTheEditorRefusesIsLoggedAndKeepsTheDefault) {
    QNL::InputManager* input = QNL::InputManager::getInstance();
    const struct {
        const char* setting;
        const char* stored;
        size_t entry;
        int kept;
        int key;
    } cases[] = {
        {"hotkey17", "1", 17, 57, DIK_ESCAPE},
        {"hotkey18", "58", 18, 2, 58},
        {"hotkey0", "238", 0, 19, 238},
        {"hotkey16", "255", 16, 87, 255},
        {"hotkey19", "4294967295", 19, 3, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.setting) + " = " + c.stored);
        input->pressedHandlers[DIK_ESCAPE] = QNL::btnMenuDown;
        QNL::UserSettings::setValue(c.setting, c.stored);
        QNL::applyHotkeys(false);
        EXPECT_EQ(QNL::HotkeyTable::getInstance()->current[c.entry].key, c.kept);
        EXPECT_TRUE(testsupport::logHas("Key [" + std::to_string(c.key) + "] in setting " + c.setting +
                                        " cannot be bound, default key kept"));
        EXPECT_EQ(input->pressedHandlers[DIK_ESCAPE], QNL::btnMenuDown);
        QNL::UserSettings::setValue(c.setting, "");
        QNL::applyHotkeys(true);
    }
}

TEST_F(GameInputKeys, ThePauseKeyTogglesTheClockOnlyWhileTheGameIsActive) {
    QNL::Game& game = QNL::Game::instance();
    QNL::btnPause();
    EXPECT_TRUE(QNL::GameTime::getInstance()->isPause());
    game.deactivateMask = 16;
    QNL::btnPause();
    EXPECT_TRUE(QNL::GameTime::getInstance()->isPause());
    game.deactivateMask = 0;
    QNL::btnPause();
    EXPECT_FALSE(QNL::GameTime::getInstance()->isPause());
}
// Without the GUI: the stop is checked in a child process that repeats the set-up.
class GameInputFailure : public cameratest::CameraFixture {
protected:
    void SetUp() override {
        CameraFixture::SetUp();
        QNL::mainWindow = plat::testing::win::createPlainWindow();
        inputtest::InputFixture::placeCursor(100, 100);
    }
    void TearDown() override {
        QNL::Game::instance().getActionManager().clear();
        DestroyWindow(QNL::mainWindow);
        QNL::mainWindow = nullptr;
        CameraFixture::TearDown();
    }
};

TEST_F(GameInputFailure, AFailingHandlerIsReportedUnderItsNameAndStops) {
    class ThrowingTool : public QNL::Action {
    public:
        ThrowingTool() : QNL::Action(5) { controller = std::make_unique<Controller>(); }
        void rotate() override { throw std::runtime_error("rotate broke"); }
        struct Controller : QNL::ActionController {
            void onRawMouseDown(const QNL::Camera*, int, int, int) override {
                throw std::runtime_error("press broke");
            }
        };
    };
    const struct {
        KeysTestHandler handler;
        const char* context;
    } cases[] = {
        {QNL::btnBuildRotate, "Exception at [btnBuildRotate=>"},
        {[] { QNL::funcMouseDown(2); }, "Exception at [funcMouseDown(Action)=>"},
    };
    for (const auto& c : cases) {
        QNL::Game::instance().getActionManager().action = std::make_unique<ThrowingTool>();
        EXPECT_EXIT(
            {
                QNL::openLogFile();
                c.handler();
            },
            testing::KilledBySignal(SIGABRT), "");
        const std::vector<std::string> messages = testsupport::logMessages();
        ASSERT_GE(messages.size(), 2u);
        EXPECT_EQ(messages[messages.size() - 2].rfind(c.context, 0), 0u) << messages[messages.size() - 2];
        EXPECT_EQ(messages.back(), "STOP");
    }
}

namespace {

// A list of the saved-games kind: an item list whose items sit in its content pane.
const char* const keysTestListLook = R"(<?xml version="1.0" ?>
<Falagard version="7">
  <WidgetLook name="KeysTest/ItemListbox">
    <NamedArea name="ItemRenderArea">
      <Area>
        <Dim type="LeftEdge"><AbsoluteDim value="0" /></Dim>
        <Dim type="TopEdge"><AbsoluteDim value="0" /></Dim>
        <Dim type="Width"><UnifiedDim scale="1" type="Width" /></Dim>
        <Dim type="Height"><UnifiedDim scale="1" type="Height" /></Dim>
      </Area>
    </NamedArea>
    <Child type="GameSkin1/VerticalScrollbar" nameSuffix="__auto_vscrollbar__">
      <Area>
        <Dim type="LeftEdge"><UnifiedDim scale="1" offset="-12" type="LeftEdge" /></Dim>
        <Dim type="TopEdge"><AbsoluteDim value="0" /></Dim>
        <Dim type="Width"><AbsoluteDim value="12" /></Dim>
        <Dim type="Height"><UnifiedDim scale="1" type="Height" /></Dim>
      </Area>
    </Child>
    <Child type="GameSkin1/HorizontalScrollbar" nameSuffix="__auto_hscrollbar__">
      <Area>
        <Dim type="LeftEdge"><AbsoluteDim value="0" /></Dim>
        <Dim type="TopEdge"><UnifiedDim scale="1" offset="-12" type="TopEdge" /></Dim>
        <Dim type="Width"><UnifiedDim scale="1" type="Width" /></Dim>
        <Dim type="Height"><AbsoluteDim value="12" /></Dim>
      </Area>
    </Child>
    <StateImagery name="Enabled" />
    <StateImagery name="Disabled" />
  </WidgetLook>
  <WidgetLook name="KeysTest/ItemEntry">
    <Property name="Selectable" value="true" />
    <NamedArea name="ContentSize">
      <Area>
        <Dim type="LeftEdge"><AbsoluteDim value="0" /></Dim>
        <Dim type="TopEdge"><AbsoluteDim value="0" /></Dim>
        <Dim type="Width"><AbsoluteDim value="100" /></Dim>
        <Dim type="Height"><AbsoluteDim value="20" /></Dim>
      </Area>
    </NamedArea>
    <StateImagery name="Enabled" />
    <StateImagery name="Disabled" />
    <StateImagery name="SelectedEnabled" />
    <StateImagery name="SelectedDisabled" />
  </WidgetLook>
</Falagard>
)";

CEGUI::ItemListbox* keysTestList(const std::string& name, int items) {
    static bool registered = false;
    if (!registered) {
        CEGUI::WidgetLookManager::getSingleton().parseLookNFeelSpecificationFromString(keysTestListLook);
        CEGUI::WindowFactoryManager& factories = CEGUI::WindowFactoryManager::getSingleton();
        factories.addFalagardWindowMapping("KeysTest/ItemListbox", "CEGUI/ItemListbox",
                                           "KeysTest/ItemListbox", "Core/ItemListbox");
        factories.addFalagardWindowMapping("KeysTest/ItemEntry", "CEGUI/ItemEntry", "KeysTest/ItemEntry",
                                           "Core/ItemEntry");
        registered = true;
    }
    CEGUI::WindowManager& windows = CEGUI::WindowManager::getSingleton();
    auto* list = static_cast<CEGUI::ItemListbox*>(windows.createWindow("KeysTest/ItemListbox", name));
    // Room for three items.
    list->setArea(
        CEGUI::URect(CEGUI::UDim(0, 10), CEGUI::UDim(0, 10), CEGUI::UDim(0, 210), CEGUI::UDim(0, 70)));
    GUI::Manager::getInstance()->getLayer("main")->addChild(list);
    for (int i = 0; i < items; ++i)
        list->addItem(static_cast<CEGUI::ItemEntry*>(windows.createWindow("KeysTest/ItemEntry")));
    return list;
}

// The position of the selected item, -1 for none.
int keysTestSelected(CEGUI::ItemListbox* list) {
    CEGUI::ItemEntry* item = list->getFirstSelectedItem(0);
    return item ? static_cast<int>(list->getItemIndex(item)) : -1;
}

} // namespace

TEST_F(GameInputKeys, UpAndDownStepThroughTheSavedGamesAtMostOnceIn200Milliseconds) {
    plat::testing::ManualClock clock(50000);
    CEGUI::ItemListbox* list = keysTestList("loads", 6);
    list->getItemFromIndex(1)->setSelected(true);
    list->getItemFromIndex(1)->activate();
    QNL::btnUp(); // released arrows: the next press steps at once

    QNL::btnPressedDown();
    EXPECT_EQ(keysTestSelected(list), 2);
    // Held: the next steps come only after more than 200 ms.
    clock.advance(200);
    QNL::btnPressedDown();
    EXPECT_EQ(keysTestSelected(list), 2);
    clock.advance(1);
    QNL::btnPressedDown();
    EXPECT_EQ(keysTestSelected(list), 3);
    EXPECT_EQ(list->getSelectedCount(), 1u);
    // Releasing the arrow lets the next press step at once.
    QNL::btnUp();
    QNL::btnPressedDown();
    EXPECT_EQ(keysTestSelected(list), 4);
    // The item scrolled into view: the list shows three items.
    EXPECT_GT(list->getVertScrollbar()->getScrollPosition(), 0.0f);

    // Up stops at the first item; Down at the last.
    for (int i = 0; i < 6; ++i) {
        QNL::btnUp();
        QNL::btnPressedUp();
    }
    EXPECT_EQ(keysTestSelected(list), 0);
    for (int i = 0; i < 8; ++i) {
        QNL::btnUp();
        QNL::btnPressedDown();
    }
    EXPECT_EQ(keysTestSelected(list), 5);

    // The keys belong to the list named "loads" only.
    CEGUI::ItemListbox* other = keysTestList("saves", 3);
    other->getItemFromIndex(0)->setSelected(true);
    other->getItemFromIndex(0)->activate();
    QNL::btnUp();
    QNL::btnPressedDown();
    EXPECT_EQ(keysTestSelected(other), 0);
    EXPECT_EQ(keysTestSelected(list), 5);
    CEGUI::WindowManager::getSingleton().destroyWindow(other);
    CEGUI::WindowManager::getSingleton().destroyWindow(list);
}
