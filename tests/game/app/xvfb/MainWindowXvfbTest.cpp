// The main window as a real SDL window on an X server (Xvfb in CI), with input pushed through
// SDL's event queue. Skipped without a display.
#include "tests/game/app/WindowTestSupport.h"

#include <engine/gui/InputManager.h>

#include "platform/win/WindowModel.h"

#include <SDL.h>

#include <cstdlib>

// SDL's X11 video keeps a D-Bus connection whose buffer LeakSanitizer reports at exit.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}

using namespace QNL;
using namespace windowtest;

namespace {

class MainWindowXvfb : public MainWindowTest {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) {
            GTEST_SKIP() << "no DISPLAY: run under xvfb-run";
        }
        MainWindowTest::SetUp();
        plat::testing::setConfig("BRK_WINDOW", "sdl");
    }

    void open() {
        openWindow();
        ASSERT_STREQ(plat::win::windowBackend(), "sdl");
        settle();
    }

    // Lets the X server answer: a few bounded rounds.
    int settle() {
        int quit = -1;
        for (int round = 0; round < 20; ++round) {
            SDL_PumpEvents();
            const int code = pump();
            if (code >= 0) {
                quit = code;
            }
            SDL_Delay(5);
        }
        return quit;
    }

    Uint32 id() const { return plat::win::sdl::windowId(); }

    void pushWindowEvent(Uint8 kind, int a = 0, int b = 0) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = id();
        event.window.event = kind;
        event.window.data1 = a;
        event.window.data2 = b;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }

    void pushKey(SDL_Scancode code, bool down, Uint16 modifiers = KMOD_NONE) {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.windowID = id();
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = code;
        event.key.keysym.sym = SDL_GetKeyFromScancode(code);
        event.key.keysym.mod = modifiers;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }

    void pushText(const char* text) {
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        event.text.windowID = id();
        SDL_strlcpy(event.text.text, text, sizeof event.text.text);
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }

    std::vector<std::string> requests() const {
        std::vector<std::string> found;
        for (const std::string& s : gui->seen) {
            if (s == "copy" || s == "cut" || s == "paste" || s.rfind("char", 0) == 0) {
                found.push_back(s);
            }
        }
        return found;
    }
};

} // namespace

TEST_F(MainWindowXvfb, OpensAtTheSavedPlaceAndSize) {
    UserSettings::setValue("WinLeft", 60);
    UserSettings::setValue("WinTop", 40);
    UserSettings::setValue("WinWidth", 700);
    UserSettings::setValue("WinHeight", 500);
    open();
    const RECT outer = windowRect();
    EXPECT_EQ(outer.right - outer.left, 700);
    EXPECT_EQ(outer.bottom - outer.top, 500);
    int w = 0, h = 0;
    SDL_GetWindowSize(SDL_GetWindowFromID(id()), &w, &h);
    EXPECT_EQ(clientRect().right, w);
    EXPECT_EQ(clientRect().bottom, h);
}

// A stored size larger than any window the system makes: the window opens at the default
// place instead of ending the start-up.
TEST_F(MainWindowXvfb, StoredSizeTooLargeForAnyWindowOpensAtTheDefaultPlace) {
    UserSettings::setValue("WinLeft", 10);
    UserSettings::setValue("WinTop", 10);
    UserSettings::setValue("WinWidth", 2000000000);
    UserSettings::setValue("WinHeight", 1000000);
    open();
    const RECT outer = windowRect();
    EXPECT_EQ(outer.left, 0);
    EXPECT_EQ(outer.top, 0);
    EXPECT_EQ(outer.right - outer.left, 1280);
    EXPECT_EQ(outer.bottom - outer.top, 720);
    int w = 0, h = 0;
    SDL_GetWindowSize(SDL_GetWindowFromID(id()), &w, &h);
    EXPECT_EQ(clientRect().right, w);
    EXPECT_EQ(clientRect().bottom, h);
}

TEST_F(MainWindowXvfb, KeysCharactersAndClipboardKeysReachTheGui) {
    open();
    startGui();
    pushKey(SDL_SCANCODE_A, true);
    pushText("a");
    pushKey(SDL_SCANCODE_A, false);
    settle();
    EXPECT_EQ(gui->seen, (std::vector<std::string>{"down 30", "char 97", "up 30"}));

    gui->seen.clear();
    pushKey(SDL_SCANCODE_LCTRL, true, KMOD_LCTRL);
    pushKey(SDL_SCANCODE_V, true, KMOD_LCTRL);
    pushKey(SDL_SCANCODE_V, false, KMOD_LCTRL);
    pushKey(SDL_SCANCODE_LCTRL, false);
    settle();
    EXPECT_EQ(requests(), (std::vector<std::string>{"paste", "char 22"}));

    gui->seen.clear();
    pushKey(SDL_SCANCODE_LSHIFT, true, KMOD_LSHIFT);
    pushKey(SDL_SCANCODE_INSERT, true, KMOD_LSHIFT);
    pushKey(SDL_SCANCODE_INSERT, false, KMOD_LSHIFT);
    pushKey(SDL_SCANCODE_LSHIFT, false);
    settle();
    EXPECT_EQ(requests(), (std::vector<std::string>{"paste"}));
}

TEST_F(MainWindowXvfb, ResizeReachesTheViewAndFocusLossClearsInput) {
    open();
    createView();
    pushWindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 900, 560);
    settle();
    EXPECT_TRUE(logHas("window resized to ["));
    // The frame-time step's comparison, then the propagation.
    const RECT client = clientRect();
    viewWidth = client.right;
    viewHeight = client.bottom;
    updateGraphicSettings();
    EXPECT_EQ(renderView->bufferWidth(), client.right);
    EXPECT_EQ(renderView->bufferHeight(), client.bottom);

    InputManager::getInstance()->keyState[30] = 0x80;
    pushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    settle();
    EXPECT_EQ(InputManager::getInstance()->keyState[30], 0);
}

TEST_F(MainWindowXvfb, FullScreenAndBackFollowTheSetting) {
    open();
    createView();
    const RECT windowed = clientRect();
    UserSettings::setValue("FullscreenEnabled", true);
    updateFullscreenMode();
    settle();
    EXPECT_TRUE(renderView->isFullscreen());
    SDL_Rect display;
    ASSERT_EQ(SDL_GetDisplayBounds(0, &display), 0);
    EXPECT_EQ(clientRect().right, display.w);
    EXPECT_EQ(clientRect().bottom, display.h);

    UserSettings::setValue("FullscreenEnabled", false);
    updateFullscreenMode();
    settle();
    EXPECT_FALSE(renderView->isFullscreen());
    EXPECT_EQ(clientRect().right, windowed.right);
    EXPECT_EQ(clientRect().bottom, windowed.bottom);
}

TEST_F(MainWindowXvfb, CloseOutsidePlayQuitsWithZeroAndKeepsThePlacement) {
    UserSettings::setValue("WinLeft", 30);
    UserSettings::setValue("WinWidth", 640);
    open();
    pushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    EXPECT_EQ(settle(), 0);
    EXPECT_TRUE(exitRequested);
    EXPECT_FALSE(IsWindow(mainWindow));
    EXPECT_EQ(UserSettings::getValue("WinLeft", 0), 30);
    EXPECT_EQ(UserSettings::getValue("WinWidth", 0), 640);
}
