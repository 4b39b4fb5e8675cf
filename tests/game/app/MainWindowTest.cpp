// The main window over the window model: its saved place and size, the stored placement, the
// window procedure's answers, the full-screen switch and the propagation of the view size.
#include "WindowTestSupport.h"

#include <game/frame/GameFlow.h>
#include <game/world/GameTime.h>
#include <engine/gui/InputManager.h>
#include <game/render/RenderTargets.h>
#include <game/ui/WindowManager.h>

#include <plat/testing/clock.h>
#include <plat/testing/faults.h>
#include <plat/testing/gfx.h>

using namespace QNL;
using namespace windowtest;
namespace pw = plat::testing::win;

namespace {

int scancode(const char* name) {
    return pw::keyScancode(name);
}

} // namespace

TEST_F(MainWindowTest, OpensAtDefaultPlaceWithoutStoredPlacement) {
    openWindow();
    const RECT rect = windowRect();
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.right - rect.left, 1280);
    EXPECT_EQ(rect.bottom - rect.top, 720);
    EXPECT_EQ(GetWindowLongW(mainWindow, GWL_STYLE) & WS_OVERLAPPEDWINDOW, LONG(WS_OVERLAPPEDWINDOW));
    EXPECT_TRUE(IsWindowVisible(mainWindow));
}

TEST_F(MainWindowTest, OpensAtStoredPlacementAndDropsItForAnEmptySize) {
    const struct {
        int left, top, width, height;
        RECT expected;
    } cases[] = {
        {100, 50, 800, 600, {100, 50, 900, 650}},
        {-1500, 20, 1024, 700, {-1500, 20, -476, 720}},
        {300, 40, 0, 600, {0, 0, 1280, 720}},
        {300, 40, 800, -5, {0, 0, 1280, 720}},
        // Stored on a larger screen: the window fits the desktop (1920 x 1080), at its top left.
        {100, 50, 2560, 1440, {0, 0, 1920, 1080}},
        // Far edges past the largest coordinate: no window can have them.
        {2000000000, 40, 2000000000, 600, {0, 0, 1280, 720}},
        {300, 2147483000, 800, 1000, {0, 0, 1280, 720}},
        {2147482647, -2147483647, 1000, 700, {2147482647, -2147483647, 2147483647, -2147482947}},
    };
    for (const auto& c : cases) {
        UserSettings::setValue("WinLeft", c.left);
        UserSettings::setValue("WinTop", c.top);
        UserSettings::setValue("WinWidth", c.width);
        UserSettings::setValue("WinHeight", c.height);
        openWindow();
        const RECT rect = windowRect();
        EXPECT_EQ(rect.left, c.expected.left) << c.left << "," << c.width;
        EXPECT_EQ(rect.top, c.expected.top);
        EXPECT_EQ(rect.right, c.expected.right);
        EXPECT_EQ(rect.bottom, c.expected.bottom);
        DestroyWindow(mainWindow);
        pump();
    }
}

// A stored placement that the system refuses (a size larger than any window it makes) opens
// the window at the default place; a refusal at the default place ends the start-up.
TEST_F(MainWindowTest, StoredPlacementTheSystemRefusesFallsBackToTheDefaultPlace) {
    const struct {
        bool stored;
        int refusals;
        int created;
        bool retried;
    } cases[] = {
        // First: the log line of the later cases stays in the log.
        {false, 1, 0, false},
        {true, 1, 1, true},
        {true, 2, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "stored " << c.stored << ", refusals " << c.refusals);
        UserSettings::setValue("WinLeft", c.stored ? 300 : 0);
        UserSettings::setValue("WinTop", c.stored ? 40 : 0);
        UserSettings::setValue("WinWidth", c.stored ? 800 : 1280);
        UserSettings::setValue("WinHeight", c.stored ? 600 : 720);
        plat::testing::failNext("CreateWindowExW", ERROR_NOT_ENOUGH_MEMORY, c.refusals);
        registerMainWindowClass(nullptr);
        ASSERT_EQ(createMainWindow(nullptr, SW_SHOWNORMAL), c.created);
        plat::testing::clearFaults();
        EXPECT_EQ(testsupport::logHas("main window cannot open at [300, 40] with [800x600], trying the default place"),
                  c.retried);
        if (!c.created) {
            EXPECT_EQ(mainWindow, nullptr);
            continue;
        }
        pump();
        const RECT rect = windowRect();
        EXPECT_EQ(rect.left, 0);
        EXPECT_EQ(rect.top, 0);
        EXPECT_EQ(rect.right, 1280);
        EXPECT_EQ(rect.bottom, 720);
        EXPECT_TRUE(IsWindowVisible(mainWindow));
        DestroyWindow(mainWindow);
        pump();
    }
}

TEST_F(MainWindowTest, EndOfAUserMoveStoresThePlacementForTheNextRun) {
    plat::testing::ManualClock clock;
    openWindow();
    pw::injectMove(108, 81);
    pump();
    clock.advance(300);
    pump(); // WM_EXITSIZEMOVE
    const RECT rect = windowRect();
    EXPECT_EQ(UserSettings::getValue("WinLeft", 0), rect.left);
    EXPECT_EQ(UserSettings::getValue("WinTop", 0), rect.top);
    EXPECT_EQ(UserSettings::getValue("WinWidth", 0), 1280);
    EXPECT_EQ(UserSettings::getValue("WinHeight", 0), 720);
    EXPECT_EQ(rect.left, 100);

    // The next run opens there.
    DestroyWindow(mainWindow);
    pump();
    openWindow();
    EXPECT_EQ(windowRect().left, 100);
    EXPECT_EQ(windowRect().top, rect.top);
}

TEST_F(MainWindowTest, MinimisedOrMaximisedWindowStoresNothing) {
    UserSettings::setValue("WinLeft", 40);
    openWindow();
    ShowWindow(mainWindow, SW_MINIMIZE);
    pump();
    SetWindowPos(mainWindow, HWND_TOP, 200, 200, 900, 600, SWP_NOZORDER);
    saveWindowSettings();
    EXPECT_EQ(UserSettings::getValue("WinLeft", 0), 40);
    ShowWindow(mainWindow, SW_MAXIMIZE);
    pump();
    EXPECT_TRUE(isWindowMaximized());
    saveWindowSettings();
    EXPECT_EQ(UserSettings::getValue("WinLeft", 0), 40);
    ShowWindow(mainWindow, SW_RESTORE);
    pump();
    EXPECT_FALSE(isWindowMaximized());
}

TEST_F(MainWindowTest, DestroyReleasesInputSetsTheExitFlagAndPostsQuitZero) {
    openWindow();
    setGameState(1);
    const int deinits = InputManager::getInstance()->deinitCount;
    pw::injectClose();
    EXPECT_EQ(pump(), 0);
    EXPECT_FALSE(IsWindow(mainWindow));
    EXPECT_TRUE(exitRequested);
    EXPECT_EQ(InputManager::getInstance()->deinitCount, deinits + 1);
    const int close = logIndex("EXIT >> WM_SYSCOMMAND");
    const int deinit = logIndex("Deinit input");
    const int quit = logIndex("EXIT >> WM_DESTROY[PostQuitMessage]");
    ASSERT_GE(close, 0);
    EXPECT_LT(close, deinit);
    EXPECT_LT(deinit, quit);
}

TEST_F(MainWindowTest, CloseDuringPlayAsksFirstAndClosesOnTheSecondRequest) {
    openWindow();
    setGameState(2);
    WindowManager::getInstance()->confirmationOpen = false;
    pw::injectClose();
    EXPECT_EQ(pump(), -1);
    EXPECT_TRUE(IsWindow(mainWindow));
    EXPECT_TRUE(WindowManager::getInstance()->confirmationOpen);
    EXPECT_FALSE(windowtest::logHas("EXIT >> WM_SYSCOMMAND"));

    pw::injectClose();
    EXPECT_EQ(pump(), 0);
    EXPECT_FALSE(IsWindow(mainWindow));
    EXPECT_TRUE(windowtest::logHas("EXIT >> WM_SYSCOMMAND"));
    // Back in the menu with no question open: the next test's frames are the menu's.
    WindowManager::getInstance()->confirmationOpen = false;
    setGameState(1);
}

TEST_F(MainWindowTest, LosingTheFocusClearsKeysAndButtons) {
    openWindow();
    InputManager* input = InputManager::getInstance();
    input->mouseButtons[0] = 1;
    input->keyState[30] = 0x80;
    input->prevKeyState[200] = 0x80;
    pw::injectFocus(false);
    pump();
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(input->keyState[i], 0) << i;
        ASSERT_EQ(input->prevKeyState[i], 0) << i;
    }
    for (int i = 0; i < 8; ++i) {
        ASSERT_EQ(input->mouseButtons[i], 0) << i;
    }
}

TEST_F(MainWindowTest, SizeMessagesAreLoggedWithTheClientSize) {
    openWindow();
    pw::injectResize(1000, 500);
    pump();
    EXPECT_TRUE(windowtest::logHas("window resized to [1000x500]"));
    const RECT client = clientRect();
    EXPECT_EQ(client.right, 1000);
    EXPECT_EQ(client.bottom, 500);
}

TEST_F(MainWindowTest, ResumeFromSleepRestartsTheFrameClock) {
    openWindow();
    GameTime::getInstance()->realStamp = 0;
    pw::injectPowerResume();
    pump();
    EXPECT_NE(GameTime::getInstance()->realStamp, 0u);
}

TEST_F(MainWindowTest, KeysBeforeTheGuiReachNoGuiCode) {
    openWindow();
    pw::injectKeyPress(scancode("A"));
    pw::injectText("a");
    EXPECT_EQ(pump(), -1);
    EXPECT_TRUE(IsWindow(mainWindow));
}

TEST_F(MainWindowTest, KeysCharactersAndClipboardKeysReachTheGui) {
    openWindow();
    startGui();
    pw::injectKeyPress(scancode("A"));
    pw::injectText("a");
    pw::injectKeyPress(scancode("Delete"));
    pump();
    const std::vector<std::string> keys = {"down 30", "up 30", "char 97", "down 211", "up 211"};
    EXPECT_EQ(gui->seen, keys);

    const struct {
        const char* key;
        std::vector<std::string> seen;
    } clipboardKeys[] = {
        {"C", {"copy", "char 3"}},
        {"V", {"paste", "char 22"}},
        {"X", {"cut", "char 24"}},
    };
    const int control = scancode("Left Ctrl");
    for (const auto& c : clipboardKeys) {
        gui->seen.clear();
        pw::injectKeyPress(scancode(c.key), {control});
        pump();
        std::vector<std::string> requests;
        for (const std::string& s : gui->seen) {
            if (s.rfind("down", 0) != 0 && s.rfind("up", 0) != 0) {
                requests.push_back(s);
            }
        }
        EXPECT_EQ(requests, c.seen) << c.key;
    }
}

TEST_F(MainWindowTest, ShiftDeleteAndShiftInsertAreCutAndPaste) {
    openWindow();
    startGui();
    const int shift = scancode("Left Shift");
    pw::injectKeyPress(scancode("Delete"), {shift});
    pump();
    pw::injectKeyPress(scancode("Insert"), {shift});
    pump();
    std::vector<std::string> requests;
    for (const std::string& s : gui->seen) {
        if (s == "cut" || s == "paste") {
            requests.push_back(s);
        }
    }
    EXPECT_EQ(requests, (std::vector<std::string>{"cut", "paste"}));
}

TEST_F(MainWindowTest, GuiScanCodesOfKeyMessages) {
    // Extended keys map through the virtual key with 0x80; others use the hardware code.
    EXPECT_EQ(toGuiScanCode(VK_DELETE, LPARAM(0x01530001)), 0xD3u);
    EXPECT_EQ(toGuiScanCode(VK_RIGHT, LPARAM(0x014D0001)), 0xCDu);
    EXPECT_EQ(toGuiScanCode('A', LPARAM(0x001E0001)), 0x1Eu);
}

TEST_F(MainWindowTest, FullScreenFollowsTheSettingAndTheViewSizeFollows) {
    openWindow();
    createView();
    const RECT windowed = windowRect();

    UserSettings::setValue("FullscreenEnabled", true);
    updateFullscreenMode();
    pump();
    EXPECT_TRUE(renderView->isFullscreen());
    EXPECT_TRUE(windowtest::logHas("[GRAPHIC CHANGE] fullscreen mode change: enabled"));
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(mainWindow, GWL_STYLE)) & ~WS_VISIBLE & ~WS_MINIMIZE &
                  ~WS_MAXIMIZE,
              WS_POPUP);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(mainWindow, GWL_EXSTYLE)), WS_EX_APPWINDOW);

    // The frame-time step carries the new client size through.
    RECT client = clientRect();
    viewWidth = client.right;
    viewHeight = client.bottom;
    updateGraphicSettings();
    EXPECT_EQ(renderView->bufferWidth(), client.right);
    EXPECT_EQ(renderView->bufferHeight(), client.bottom);
    EXPECT_TRUE(windowtest::logHas("[GRAPHIC CHANGE] view resize to " + std::to_string(client.right) + "x" +
                       std::to_string(client.bottom)));
    RECT clip{};
    GetClipCursor(&clip);
    const RECT full = windowRect();
    EXPECT_EQ(clip.right, full.right);
    EXPECT_EQ(clip.bottom, full.bottom);

    UserSettings::setValue("FullscreenEnabled", false);
    updateFullscreenMode();
    pump();
    EXPECT_FALSE(renderView->isFullscreen());
    EXPECT_TRUE(windowtest::logHas("[GRAPHIC CHANGE] fullscreen mode change: disabled"));
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(mainWindow, GWL_STYLE)) & WS_OVERLAPPEDWINDOW,
              WS_OVERLAPPEDWINDOW);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(mainWindow, GWL_EXSTYLE)),
              WS_EX_APPWINDOW | WS_EX_WINDOWEDGE);
    const RECT back = windowRect();
    EXPECT_EQ(back.left, windowed.left);
    EXPECT_EQ(back.right, windowed.right);
    client = clientRect();
    viewWidth = client.right;
    viewHeight = client.bottom;
    updateGraphicSettings();
    EXPECT_EQ(renderView->bufferWidth(), client.right);
}

TEST_F(MainWindowTest, UnchangedSettingSwitchesNothingButReassertsTheStyle) {
    openWindow();
    createView();
    SetWindowLongW(mainWindow, GWL_EXSTYLE, 0);
    updateFullscreenMode();
    EXPECT_FALSE(windowtest::logHas("fullscreen mode change"));
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(mainWindow, GWL_EXSTYLE)),
              WS_EX_APPWINDOW | WS_EX_WINDOWEDGE);
}

TEST_F(MainWindowTest, DisplayChangesDoNothingBeforeTheView) {
    openWindow();
    SetWindowLongW(mainWindow, GWL_EXSTYLE, 0);
    UserSettings::setValue("FullscreenEnabled", true);
    updateFullscreenMode();
    updateGraphicSettings();
    EXPECT_FALSE(windowtest::logHas("[GRAPHIC CHANGE]"));
    EXPECT_EQ(GetWindowLongW(mainWindow, GWL_EXSTYLE), 0);
    EXPECT_FALSE(plat::win::fullscreenState(mainWindow));
}

TEST_F(MainWindowTest, UnchangedViewSizeStillRunsEveryStep) {
    UserSettings::setValue("WinLeft", 10);
    openWindow();
    createView();
    startGui();
    const int targets = renderTargetsCreated();
    const int resizes = WindowManager::getInstance()->resizeCount;
    UserSettings::setValue("WinLeft", 999);
    updateGraphicSettings();
    EXPECT_TRUE(windowtest::logHas("Same size, resize not needed"));
    EXPECT_EQ(renderView->resizeCount(), 0);
    EXPECT_EQ(renderTargetsCreated(), targets + 1);
    EXPECT_EQ(WindowManager::getInstance()->resizeCount, resizes + 1);
    EXPECT_EQ(GUI::Manager::getInstance()->getWidth(), viewWidth);
    EXPECT_EQ(UserSettings::getValue("WinLeft", 0), 10);
}

TEST_F(MainWindowTest, DeactivationInFullScreenMinimisesAndRestoresTheDisplay) {
    openWindow();
    createView();
    UserSettings::setValue("FullscreenEnabled", true);
    updateFullscreenMode();
    pump();
    const size_t changes = pw::displayChanges().size();
    pw::injectFocus(false);
    pump();
    EXPECT_TRUE(windowtest::logHas("Window minimized"));
    EXPECT_TRUE(IsIconic(mainWindow));
    EXPECT_EQ(pw::displayChanges().size(), changes + 1);

    // Restoring goes back to full screen.
    pw::injectRestore();
    pump();
    EXPECT_FALSE(IsIconic(mainWindow));
    EXPECT_TRUE(renderView->isFullscreen());
}

TEST_F(MainWindowTest, DeactivationWhenWindowedOnlyReleasesTheClip) {
    openWindow();
    createView();
    RECT small{10, 10, 20, 20};
    ClipCursor(&small);
    pw::injectFocus(false);
    pump();
    EXPECT_FALSE(windowtest::logHas("Window minimized"));
    EXPECT_FALSE(IsIconic(mainWindow));
    RECT clip{};
    GetClipCursor(&clip);
    EXPECT_NE(clip.right, 20);
}

TEST_F(MainWindowTest, StoredDisplayModeIsAppliedInFullScreenOnlyWhenWideEnough) {
    // The output's own modes, as Graphics::enumDisplayModes reads them.
    auto mode = [](UINT width, UINT height, UINT numerator, UINT denominator) {
        DXGI_MODE_DESC desc{};
        desc.Width = width;
        desc.Height = height;
        desc.RefreshRate = {numerator, denominator};
        return desc;
    };
    plat::testing::gfx::setModes(
        {mode(1024, 768, 60, 1), mode(1600, 900, 59940, 1000), mode(1600, 900, 60, 1), mode(1920, 1080, 60, 1)});
    const struct {
        const char* width;
        const char* height;
        const char* rate;
        bool fullscreen;
        int expectedWidth; // 0: no mode change
    } cases[] = {
        {"1600", "900", "59", true, 1600},
        {"1024", "768", "60", true, 0},
        {"1920", "1080", "60", false, 0},
        {"", "", "", true, 0},
    };
    for (const auto& c : cases) {
        UserSettings::setValue("ResolutionWidth", std::string(c.width));
        UserSettings::setValue("ResolutionHeight", std::string(c.height));
        UserSettings::setValue("ResolutionDenominator", std::string(c.rate));
        UserSettings::setValue("FullscreenEnabled", c.fullscreen);
        openWindow();
        createView();
        const RECT before = clientRect();
        loadGraphicSettings();
        pump();
        EXPECT_EQ(renderView->isFullscreen(), c.fullscreen) << c.width;
        const RECT after = clientRect();
        if (c.expectedWidth) {
            EXPECT_EQ(after.right, c.expectedWidth) << c.width;
        } else if (c.fullscreen) {
            EXPECT_NE(after.right, 1024) << c.width;
        } else {
            EXPECT_EQ(after.right, before.right) << c.width;
        }
        renderView.reset();
        DestroyWindow(mainWindow);
        pump();
    }
    plat::testing::gfx::setModes({});
}

TEST_F(MainWindowTest, CursorCountsOverTheClientAreaOnly) {
    openWindow();
    const RECT client = clientRect();
    const struct {
        int x, y;
        bool over;
    } cases[] = {
        {0, 0, true},
        {client.right - 1, client.bottom - 1, true},
        {client.right, 10, false},
        {10, -5, false},
    };
    for (const auto& c : cases) {
        POINT point{c.x, c.y};
        ClientToScreen(mainWindow, &point);
        SetCursorPos(point.x, point.y);
        EXPECT_EQ(isMouseOverWindow(), c.over) << c.x << "," << c.y;
    }
    POINT inside{5, 5};
    ClientToScreen(mainWindow, &inside);
    SetCursorPos(inside.x, inside.y);
    ShowWindow(mainWindow, SW_MINIMIZE);
    pump();
    EXPECT_FALSE(isMouseOverWindow());
}

TEST_F(MainWindowTest, ClipMouseConfinesOnlyInFullScreen) {
    openWindow();
    RECT earlier{10, 10, 50, 50};
    ClipCursor(&earlier);
    clipMouse(); // no view yet: the clip stays
    RECT clip{};
    GetClipCursor(&clip);
    EXPECT_EQ(clip.right, 50);
    createView();
    clipMouse(); // windowed: the clip stays
    GetClipCursor(&clip);
    EXPECT_EQ(clip.right, 50);
}

TEST_F(MainWindowTest, MemoryUseIsTheWorkingSetInWholeMegabytes) {
    const uint32_t before = getAppMemUsage();
    EXPECT_GT(before, 0u);
    std::vector<char> block(64u << 20, 1);
    for (size_t i = 0; i < block.size(); i += 4096) {
        block[i] = static_cast<char>(i);
    }
    EXPECT_GE(getAppMemUsage(), before + 48);
    EXPECT_EQ(block[4096], 0);
}
