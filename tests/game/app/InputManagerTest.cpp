// The game's input registration and the input manager's poll over the DirectInput devices,
// fed with injected window-layer input.
#include <game/input/GameInput.h>
#include <game/app/WndFunc.h>
#include <game/world/Game.h>

#include <engine/gui/InputManager.h>
#include <engine/core/Log.h>
#include <plat/dinput.h>
#include <plat/testing/dinput.h>
#include <plat/testing/faults.h>
#include <plat/testing/window.h>
#include <plat/win.h>

#include "tests/support/LogMessages.h"

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace tw = plat::testing::win;
using QNL::InputManager;

namespace inputmanagertest {

std::vector<std::string> calls;

void record(const std::string& call) {
    calls.push_back(call);
}

std::vector<std::string> takeCalls() {
    std::vector<std::string> taken;
    taken.swap(calls);
    return taken;
}

void pump() {
    tw::pumpMessages();
}

bool logHas(const std::string& text) {
    for (const std::string& message : testsupport::logMessages())
        if (message == text)
            return true;
    return false;
}

int scancode(const char* name) {
    const int code = tw::keyScancode(name);
    EXPECT_NE(code, 0) << name;
    return code;
}

class InputManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        QNL::openLogFile();
        QNL::mainWindow = tw::createPlainWindow();
        ASSERT_NE(QNL::mainWindow, nullptr);
        input = InputManager::getInstance();
        input->reset();
        calls.clear();
    }
    void TearDown() override {
        input->release();
        input->reset();
        if (IsWindow(QNL::mainWindow))
            DestroyWindow(QNL::mainWindow);
        QNL::mainWindow = nullptr;
        pump();
        plat::testing::clearFaults();
        EXPECT_EQ(plat::testing::input::liveObjects(), 0);
    }

    // initInput, then recording handlers for the mouse and for the keys Up (200) and A (30).
    void startRecording() {
        ASSERT_TRUE(QNL::initInput());
        input->mouseMoveHandler = [](int dx, int dy) {
            record("move " + std::to_string(dx) + " " + std::to_string(dy));
        };
        input->mouseWheelHandler = [](int delta) { record("wheel " + std::to_string(delta)); };
        input->mouseDownHandler = [](int button) { record("down " + std::to_string(button)); };
        input->mouseUpHandler = [](int button) { record("up " + std::to_string(button)); };
        input->heldHandlers[DIK_UP] = [] { record("held Up"); };
        input->pressedHandlers[DIK_UP] = [] { record("pressed Up"); };
        input->releasedHandlers[DIK_UP] = [] { record("released Up"); };
        input->heldHandlers[30] = [] { record("held A"); };
        input->pressedHandlers[30] = [] { record("pressed A"); };
        input->releasedHandlers[30] = [] { record("released A"); };
    }

    std::vector<std::string> poll(HRESULT expected = S_OK) {
        EXPECT_EQ(input->processInput(), expected);
        return takeCalls();
    }

    InputManager* input = nullptr;
};

using Calls = std::vector<std::string>;

TEST_F(InputManagerTest, InitInputBindsTheMoveHandlerAndThePollDeliversKeysAndMotion) {
    input->pressedHandlers[5] = [] { record("stale"); };
    ASSERT_TRUE(QNL::initInput());
    EXPECT_EQ(input->mouseMoveHandler, &QNL::funcMouseMove);
    EXPECT_EQ(input->pressedHandlers[5], nullptr); // init cleared the key tables
    EXPECT_EQ(plat::testing::input::liveObjects(), 3);

    // The motion reaches the current tool's controller with the cursor in client pixels.
    QNL::ActionManager& actions = QNL::Game::instance().getActionManager();
    actions.action = std::make_unique<QNL::Action>(1);
    actions.action->controller = std::make_unique<QNL::ActionController>();
    QNL::ActionController* controller = actions.action->controller.get();

    input->pressCallbacks[30] = [] { record("pressed A"); };
    tw::injectKey(scancode("A"), true);
    tw::injectMouseMove(40, 30, 3, -2);
    EXPECT_EQ(poll(), Calls({"pressed A"}));
    EXPECT_EQ(input->keyState[30], 0x80);
    EXPECT_EQ(input->prevKeyState[30], 0x80);
    EXPECT_TRUE(controller->changed);
    EXPECT_EQ(controller->cursorX, 40);
    EXPECT_EQ(controller->cursorY, 30);
    actions.clear();
    tw::injectKey(scancode("A"), false);
    pump();
}

TEST_F(InputManagerTest, InitInputFailsAndStoresNothingWhenTheDevicesCannotBeMade) {
    const HRESULT failure = static_cast<HRESULT>(0x80040001u);
    const struct {
        const char* faultPoint;
        int skip;
        const char* text;
        bool keyTablesCleared;
    } cases[] = {
        {"DirectInput8Create", 0, "ERROR! Can't create input", false},
        {"IDirectInput8::CreateDevice", 0, "ERROR! Can't create keyboard device", false},
        {"IDirectInputDevice8::SetDataFormat", 0, "ERROR! Can't set keyboard data format", false},
        {"IDirectInputDevice8::SetCooperativeLevel", 0, "ERROR! Can't set keyboard cooperative level", false},
        {"IDirectInput8::CreateDevice", 1, "ERROR! Can't create mouse device", true},
        {"IDirectInputDevice8::SetDataFormat", 1, "ERROR! Can't set mouse data format", true},
        {"IDirectInputDevice8::SetCooperativeLevel", 1, "ERROR! Can't set mouse cooperative level", true},
        {"IDirectInputDevice8::SetProperty", 0, "ERROR! Can't set mouse property", true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.text);
        input->reset();
        input->pressedHandlers[5] = [] {};
        plat::testing::failNext(test.faultPoint, failure, 1, test.skip);
        EXPECT_EQ(input->init(QNL::appInstance, QNL::mainWindow, 0), failure);
        EXPECT_TRUE(logHas(test.text));
        EXPECT_EQ(input->pressedHandlers[5] == nullptr, test.keyTablesCleared);
        EXPECT_EQ(input->directInput, nullptr);
        EXPECT_EQ(input->keyboard, nullptr);
        EXPECT_EQ(input->mouse, nullptr);
        EXPECT_EQ(plat::testing::input::liveObjects(), 0);

        plat::testing::failNext(test.faultPoint, failure, 1, test.skip);
        EXPECT_FALSE(QNL::initInput());
        EXPECT_EQ(input->mouseMoveHandler, nullptr);
        EXPECT_EQ(plat::testing::input::liveObjects(), 0);
    }
}

TEST_F(InputManagerTest, KeysAreHeldPressedAndReleasedFromTheSampledState) {
    startRecording();
    const int up = scancode("Up"), a = scancode("A");
    tw::injectKey(up, true);
    EXPECT_EQ(poll(), Calls({"held Up", "pressed Up"}));
    EXPECT_EQ(poll(), Calls({"held Up"}));
    tw::injectKey(a, true);
    EXPECT_EQ(poll(), Calls({"held A", "pressed A", "held Up"})); // ascending key codes
    tw::injectKey(up, false);
    tw::injectKey(a, false);
    EXPECT_EQ(poll(), Calls({"released A", "released Up"}));
    EXPECT_EQ(poll(), Calls());

    // Down and up between two polls: pressed at the first, released at the next.
    tw::injectKey(up, true);
    tw::injectKey(up, false);
    EXPECT_EQ(poll(), Calls({"held Up", "pressed Up"}));
    EXPECT_EQ(poll(), Calls({"released Up"}));

    // The filters are asked even for keys without a handler, and can hold a call back.
    input->pressFilter = [](int key) {
        record("press filter " + std::to_string(key));
        return key == DIK_UP;
    };
    input->releaseFilter = [](int key) {
        record("release filter " + std::to_string(key));
        return false;
    };
    tw::injectKey(up, true);
    tw::injectKey(scancode("B"), true);
    EXPECT_EQ(poll(), Calls({"press filter 48", "held Up", "press filter 200"}));
    tw::injectKey(up, false);
    tw::injectKey(scancode("B"), false);
    EXPECT_EQ(poll(), Calls({"release filter 48", "release filter 200", "released Up"}));
    pump();
}

TEST_F(InputManagerTest, EveryBufferedMouseEventIsDeliveredInOrder) {
    startRecording();
    tw::injectMouseMove(10, 10, 3, -4); // diagonal: two calls
    tw::injectWheel(-1);
    tw::injectMouseButton(1, true);
    tw::injectMouseButton(1, false);
    tw::injectMouseButton(3, true);
    tw::injectMouseButton(2, true);
    EXPECT_EQ(poll(), Calls({"move 3 0", "move 0 -4", "wheel -120", "down 0", "up 0", "down 1", "down 2"}));
    EXPECT_EQ(input->mouseButtons[0], 0);
    EXPECT_EQ(input->mouseButtons[1], 1);
    EXPECT_EQ(input->mouseButtons[2], 1);
    EXPECT_EQ(poll(), Calls());
}

TEST_F(InputManagerTest, AFailedKeyboardReadEndsThePollAndTheHookStillAdvancesThePreviousState) {
    startRecording();
    const HRESULT failure = static_cast<HRESULT>(0x80040001u);
    tw::injectKey(scancode("A"), true);
    tw::injectMouseMove(0, 0, 7, 0);
    plat::testing::failNext("IDirectInputDevice8::GetDeviceState", failure);
    EXPECT_EQ(poll(failure), Calls());
    EXPECT_EQ(input->prevKeys[30], 0);
    EXPECT_EQ(poll(), Calls({"held A", "pressed A", "move 7 0"})); // the mouse waited

    // A hook that takes the poll: no key handler, but the previous state moves on.
    input->keyboardHook = [](const unsigned char* keys, const unsigned char*) { return keys[DIK_UP] != 0; };
    tw::injectKey(scancode("Up"), true);
    tw::injectMouseMove(0, 0, 0, 1);
    EXPECT_EQ(poll(), Calls({"move 0 1"}));
    EXPECT_EQ(input->prevKeys[DIK_UP], 0x80);
    input->keyboardHook = nullptr;
    EXPECT_EQ(poll(), Calls({"held A", "held Up"})); // no pressed call for Up any more

    // Missing devices: E_FAIL; without the mouse the key handlers still run first.
    IDirectInputDevice8W* mouse = input->mouse;
    input->mouse = nullptr;
    EXPECT_EQ(poll(E_FAIL), Calls({"held A", "held Up"}));
    input->mouse = mouse;
    tw::injectKey(scancode("A"), false);
    tw::injectKey(scancode("Up"), false);
    pump();
}

TEST_F(InputManagerTest, FocusLossStopsReadingUntilTheWindowIsInFrontAgain) {
    startRecording();
    tw::injectKey(scancode("A"), true);
    EXPECT_EQ(poll(), Calls({"held A", "pressed A"}));

    tw::injectFocus(false);
    pump();
    EXPECT_EQ(poll(DIERR_INPUTLOST), Calls());
    EXPECT_EQ(poll(DIERR_NOTACQUIRED), Calls()); // re-acquiring fails while in the back
    tw::injectMouseMove(0, 0, 5, 0);             // dropped

    tw::injectFocus(true);
    pump();
    EXPECT_EQ(poll(DIERR_NOTACQUIRED), Calls()); // this poll acquires the keyboard again
    EXPECT_EQ(poll(), Calls({"held A"}));        // the mouse reports its loss and is acquired
    tw::injectMouseMove(0, 0, 6, 0);
    EXPECT_EQ(poll(), Calls({"held A", "move 6 0"}));

    input->deinit();
    EXPECT_EQ(input->keyboard, nullptr);
    EXPECT_EQ(poll(E_FAIL), Calls());
    tw::injectKey(scancode("A"), false);
    pump();
}

TEST_F(InputManagerTest, AFailingHandlerIsReportedWithoutContextAndStops) {
    startRecording();
    input->pressedHandlers[30] = [] { throw std::runtime_error("handler broke"); };
    tw::injectKey(scancode("A"), true);
    EXPECT_EXIT(
        {
            QNL::openLogFile();
            input->processInput();
        },
        testing::KilledBySignal(SIGABRT), "");
    const std::vector<std::string> messages = testsupport::logMessages();
    ASSERT_GE(messages.size(), 2u);
    const std::string& failure = messages[messages.size() - 2];
    EXPECT_EQ(failure.rfind("Exception at [", 0), 0u) << failure;
    EXPECT_EQ(failure.find("=>"), std::string::npos) << failure;
    EXPECT_NE(failure.find("reason:[handler broke]"), std::string::npos) << failure;
    EXPECT_EQ(messages.back(), "STOP");
    tw::injectKey(scancode("A"), false);
    pump();
}

} // namespace inputmanagertest
