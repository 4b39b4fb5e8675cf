// The SDL adapter with SDL's dummy video driver: each SDL event kind gives its neutral event
// and, through the window model, its message. No display is needed.
#include <plat/testing/config.h>
#include <plat/win.h>

#include "platform/win/SdlAdapter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

using plat::win::InputEvent;
using Kind = InputEvent::Kind;

namespace {

std::vector<UINT> messages;
LRESULT proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    messages.push_back(message);
    return DefWindowProcW(window, message, wParam, lParam);
}

class SdlAdapter : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        plat::testing::setConfig("BRK_WINDOW", "sdl");
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = proc;
        windowClass.lpszClassName = L"SDLTEST";
        RegisterClassExW(&windowClass);
        window = CreateWindowExW(0, L"SDLTEST", L"Test", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, nullptr,
                                 nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        ShowWindow(window, SW_SHOWDEFAULT);
        observer = plat::win::addInputObserver([this](const InputEvent& event) { seen.push_back(event); });
        drain();
    }
    void TearDown() override {
        plat::win::removeInputObserver(observer);
        if (IsWindow(window))
            DestroyWindow(window);
        drain();
        plat::testing::resetConfig();
    }
    void drain() {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        seen.clear();
        messages.clear();
    }
    void pump() {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }

    HWND window = nullptr;
    int observer = 0;
    std::vector<InputEvent> seen;
};

SDL_Event windowEvent(Uint8 kind, int data1 = 0, int data2 = 0) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = plat::win::sdl::windowId();
    event.window.event = kind;
    event.window.data1 = data1;
    event.window.data2 = data2;
    return event;
}

SDL_Event keyEvent(bool down, SDL_Scancode code, bool repeat = false) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = plat::win::sdl::windowId();
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat;
    event.key.keysym.scancode = code;
    return event;
}

TEST_F(SdlAdapter, EachSdlEventKindGivesItsNeutralEventAndMessages) {
    ASSERT_STREQ(plat::win::windowBackend(), "sdl");
    struct Case {
        const char* name;
        SDL_Event event;
        Kind kind;
        std::vector<UINT> expectedMessages;
        std::function<void(const InputEvent&)> check;
    };
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::strcpy(text.text.text, "\xC3\xA9");
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 20;
    motion.motion.y = 30;
    motion.motion.xrel = -3;
    motion.motion.yrel = 4;
    SDL_Event button{};
    button.type = SDL_MOUSEBUTTONDOWN;
    button.button.button = SDL_BUTTON_RIGHT;
    button.button.state = SDL_PRESSED;
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = -2;
    SDL_Event quit{};
    quit.type = SDL_QUIT;

    const std::vector<Case> cases = {
        {"key down",
         keyEvent(true, SDL_SCANCODE_A),
         Kind::Key,
         {WM_KEYDOWN},
         [](const InputEvent& e) {
             EXPECT_EQ(e.scancode, SDL_SCANCODE_A);
             EXPECT_TRUE(e.down);
             EXPECT_FALSE(e.repeat);
         }},
        {"key repeat",
         keyEvent(true, SDL_SCANCODE_A, true),
         Kind::Key,
         {WM_KEYDOWN},
         [](const InputEvent& e) { EXPECT_TRUE(e.repeat); }},
        {"key up",
         keyEvent(false, SDL_SCANCODE_A),
         Kind::Key,
         {WM_KEYUP},
         [](const InputEvent& e) { EXPECT_FALSE(e.down); }},
        {"text", text, Kind::Text, {WM_CHAR}, [](const InputEvent& e) { EXPECT_EQ(e.text, "\xC3\xA9"); }},
        {"motion",
         motion,
         Kind::MouseMove,
         {WM_SETCURSOR},
         [](const InputEvent& e) {
             EXPECT_EQ(e.x, 20);
             EXPECT_EQ(e.y, 30);
             EXPECT_EQ(e.xrel, -3);
             EXPECT_EQ(e.yrel, 4);
         }},
        {"button",
         button,
         Kind::MouseButton,
         {},
         [](const InputEvent& e) {
             EXPECT_EQ(e.button, 3);
             EXPECT_TRUE(e.down);
         }},
        {"wheel", wheel, Kind::Wheel, {}, [](const InputEvent& e) { EXPECT_EQ(e.wheel, -2); }},
        {"focus lost",
         windowEvent(SDL_WINDOWEVENT_FOCUS_LOST),
         Kind::FocusLost,
         {WM_ACTIVATE, WM_ACTIVATEAPP, WM_KILLFOCUS},
         nullptr},
        {"focus gained",
         windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED),
         Kind::FocusGained,
         {WM_ACTIVATEAPP, WM_ACTIVATE, WM_SETFOCUS},
         nullptr},
        {"size changed",
         windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 500, 400),
         Kind::Resized,
         {WM_SIZE},
         [](const InputEvent& e) {
             EXPECT_EQ(e.x, 500);
             EXPECT_EQ(e.y, 400);
         }},
        {"moved",
         windowEvent(SDL_WINDOWEVENT_MOVED, 70, 80),
         Kind::Moved,
         {},
         [](const InputEvent& e) {
             EXPECT_EQ(e.x, 70);
             EXPECT_EQ(e.y, 80);
         }},
        {"minimised", windowEvent(SDL_WINDOWEVENT_MINIMIZED), Kind::Minimised, {WM_SIZE}, nullptr},
        {"maximised", windowEvent(SDL_WINDOWEVENT_MAXIMIZED), Kind::Maximised, {WM_SIZE}, nullptr},
        {"restored", windowEvent(SDL_WINDOWEVENT_RESTORED), Kind::Restored, {WM_SIZE}, nullptr},
        {"exposed", windowEvent(SDL_WINDOWEVENT_EXPOSED), Kind::Exposed, {WM_PAINT}, nullptr},
        {"window close",
         windowEvent(SDL_WINDOWEVENT_CLOSE),
         Kind::Close,
         {WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY},
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seen.clear();
        messages.clear();
        SDL_Event event = c.event;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
        pump();
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.back().kind, c.kind);
        if (c.check)
            c.check(seen.back());
        EXPECT_EQ(messages, c.expectedMessages);
    }
    EXPECT_FALSE(IsWindow(window));

    // SDL_QUIT is a close request too, and events of other windows are ignored.
    InputEvent neutral;
    EXPECT_TRUE(plat::win::sdl::translateEvent(quit, neutral));
    EXPECT_EQ(neutral.kind, Kind::Close);
    SDL_Event foreign = windowEvent(SDL_WINDOWEVENT_CLOSE);
    foreign.window.windowID = 9999;
    EXPECT_FALSE(plat::win::sdl::translateEvent(foreign, neutral));
}

} // namespace
