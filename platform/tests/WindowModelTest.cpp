// The window model: injected input -> message sequences, synchronous changes, geometry,
// cursor clip, hot keys, clipboard, the size-move timer and the auto-quit counter.
#include <plat/testing/clock.h>
#include <plat/testing/config.h>
#include <plat/testing/faults.h>
#include <plat/testing/window.h>
#include <plat/win.h>

#include "platform/win/CloseSignals.h"
#include "platform/win/WindowModel.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace tw = plat::testing::win;

namespace {

struct Record {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    int depth = 0; // nesting depth of the procedure when it arrived
    bool operator==(const Record& other) const {
        return message == other.message && wParam == other.wParam && lParam == other.lParam;
    }
};

std::ostream& operator<<(std::ostream& out, const Record& record) {
    return out << "{0x" << std::hex << record.message << ", " << std::dec << record.wParam << ", 0x"
               << std::hex << record.lParam << std::dec << "}";
}

std::vector<Record> records;
std::function<void(UINT, WPARAM, LPARAM)> hook;
int depth = 0;

LRESULT recordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    records.push_back({message, wParam, lParam, depth});
    ++depth;
    if (hook)
        hook(message, wParam, lParam);
    LRESULT result = DefWindowProcW(window, message, wParam, lParam);
    --depth;
    return result;
}

// The messages a game window procedure cares about (no WM_CREATE, WM_SETCURSOR).
bool interesting(UINT message) {
    return message != WM_CREATE && message != WM_SETCURSOR;
}

int scancode(const char* name) {
    int code = tw::keyScancode(name);
    EXPECT_NE(code, 0) << name;
    return code;
}

LPARAM sizeParam(int w, int h) {
    return static_cast<LPARAM>((h << 16) | w);
}

class WindowModel : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.style = CS_HREDRAW | CS_VREDRAW;
        windowClass.lpfnWndProc = recordingProc;
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        windowClass.lpszClassName = L"TESTWINDOW";
        RegisterClassExW(&windowClass); // a second registration in one process fails harmlessly
        records.clear();
        hook = nullptr;
    }
    void TearDown() override {
        hook = nullptr;
        if (window && IsWindow(window))
            DestroyWindow(window);
        pump();
        ClipCursor(nullptr);
        plat::testing::resetConfig();
        plat::testing::clearFaults();
        tw::clearMessageBoxes();
    }

    // A shown, focused window at 0,0 with the outer size 1280 x 720; records cleared.
    void open(DWORD style = WS_OVERLAPPEDWINDOW, bool show = true) {
        window = CreateWindowExW(0, L"TESTWINDOW", L"Test", style, 0, 0, 1280, 720, nullptr, nullptr, nullptr,
                                 nullptr);
        ASSERT_NE(window, nullptr);
        if (show)
            ShowWindow(window, SW_SHOWDEFAULT);
        pump();
        records.clear();
    }

    // Drains the queue as the game's loop does.
    std::vector<Record> pump() {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        std::vector<Record> seen;
        for (const Record& record : records)
            if (interesting(record.message))
                seen.push_back(record);
        records.clear();
        return seen;
    }

    HWND window = nullptr;
};

LPARAM keyParam(UINT scan, bool extended, bool up, bool alt = false) {
    uint32_t flags =
        1u | (scan << 16) | (extended ? 1u << 24 : 0u) | (alt ? 1u << 29 : 0u) | (up ? (3u << 30) : 0u);
    return static_cast<LPARAM>(static_cast<int32_t>(flags));
}

struct SequenceCase {
    const char* name;
    std::function<void(HWND)> act;
    std::vector<Record> expected;
};

TEST_F(WindowModel, InjectedEventsBecomeTheWindowsMessageSequences) {
    const int ctrl = scancode("Left Ctrl"), shift = scancode("Left Shift"), alt = scancode("Left Alt");
    const std::vector<SequenceCase> cases = {
        {"focus lost",
         [](HWND) { tw::injectFocus(false); },
         {{WM_ACTIVATE, WA_INACTIVE, 0}, {WM_ACTIVATEAPP, 0, 0}, {WM_KILLFOCUS, 0, 0}}},
        {"focus gained after a loss",
         [](HWND) {
             tw::injectFocus(false);
             tw::injectFocus(true);
         },
         {{WM_ACTIVATE, WA_INACTIVE, 0},
          {WM_ACTIVATEAPP, 0, 0},
          {WM_KILLFOCUS, 0, 0},
          {WM_ACTIVATEAPP, 1, 0},
          {WM_ACTIVATE, WA_ACTIVE, 0},
          {WM_SETFOCUS, 0, 0}}},
        {"focus gained while focused is dropped", [](HWND) { tw::injectFocus(true); }, {}},
        {"resize", [](HWND) { tw::injectResize(800, 600); }, {{WM_SIZE, SIZE_RESTORED, sizeParam(800, 600)}}},
        {"resize to the reported size is dropped", [](HWND) { tw::injectResize(1264, 681); }, {}},
        {"minimise", [](HWND) { tw::injectMinimise(); }, {{WM_SIZE, SIZE_MINIMIZED, 0}}},
        {"maximise", [](HWND) { tw::injectMaximise(); }, {{WM_SIZE, SIZE_MAXIMIZED, sizeParam(1920, 1057)}}},
        {"restore after minimise",
         [](HWND) {
             tw::injectMinimise();
             tw::injectRestore();
         },
         {{WM_SIZE, SIZE_MINIMIZED, 0}, {WM_SIZE, SIZE_RESTORED, sizeParam(1264, 681)}}},
        {"close request",
         [](HWND) { tw::injectClose(); },
         {{WM_SYSCOMMAND, SC_CLOSE, 0}, {WM_CLOSE, 0, 0}, {WM_DESTROY, 0, 0}}},
        {"Alt+F4",
         [&](HWND) { tw::injectKeyPress(scancode("F4"), {alt}); },
         {{WM_SYSKEYDOWN, VK_MENU, keyParam(56, false, false, true)},
          {WM_SYSKEYDOWN, VK_F4, keyParam(62, false, false, true)},
          {WM_SYSCOMMAND, SC_CLOSE, 0},
          {WM_CLOSE, 0, 0},
          {WM_DESTROY, 0, 0}}},
        {"Ctrl+V gives character 22",
         [&](HWND) { tw::injectKeyPress(scancode("V"), {ctrl}); },
         {{WM_KEYDOWN, VK_CONTROL, keyParam(29, false, false)},
          {WM_KEYDOWN, 'V', keyParam(47, false, false)},
          {WM_CHAR, 22, keyParam(47, false, false)},
          {WM_KEYUP, 'V', keyParam(47, false, true)},
          {WM_KEYUP, VK_CONTROL, keyParam(29, false, true)}}},
        {"Enter gives character 13",
         [&](HWND) { tw::injectKeyPress(scancode("Return")); },
         {{WM_KEYDOWN, VK_RETURN, keyParam(28, false, false)},
          {WM_CHAR, 13, keyParam(28, false, false)},
          {WM_KEYUP, VK_RETURN, keyParam(28, false, true)}}},
        {"an extended key",
         [&](HWND) { tw::injectKeyPress(scancode("Delete")); },
         {{WM_KEYDOWN, VK_DELETE, keyParam(0x53, true, false)},
          {WM_KEYUP, VK_DELETE, keyParam(0x53, true, true)}}},
        {"an auto-repeat carries the previous state",
         [&](HWND) {
             tw::injectKey(scancode("A"), true);
             tw::injectKey(scancode("A"), true, true);
         },
         {{WM_KEYDOWN, 'A', keyParam(30, false, false)},
          {WM_KEYDOWN, 'A', keyParam(30, false, false) | (1 << 30)}}},
        {"F10 is a system key",
         [&](HWND) { tw::injectKeyPress(scancode("F10")); },
         {{WM_SYSKEYDOWN, VK_F10, keyParam(68, false, false)},
          {WM_SYSKEYUP, VK_F10, keyParam(68, false, true)}}},
        {"a hot key hides its own key-down",
         [&](HWND w) {
             ASSERT_TRUE(RegisterHotKey(w, 2, MOD_SHIFT, VK_INSERT));
             tw::injectKeyPress(scancode("Insert"), {shift});
         },
         {{WM_KEYDOWN, VK_SHIFT, keyParam(42, false, false)},
          {WM_HOTKEY, 2, static_cast<LPARAM>(MOD_SHIFT | (VK_INSERT << 16))},
          {WM_KEYUP, VK_INSERT, keyParam(82, true, true)},
          {WM_KEYUP, VK_SHIFT, keyParam(42, false, true)}}},
        {"a hot key needs its exact modifiers",
         [&](HWND w) {
             ASSERT_TRUE(RegisterHotKey(w, 1, MOD_SHIFT, VK_DELETE));
             tw::injectKeyPress(scancode("Delete"));
         },
         {{WM_KEYDOWN, VK_DELETE, keyParam(0x53, true, false)},
          {WM_KEYUP, VK_DELETE, keyParam(0x53, true, true)}}},
        {"the text of a hot key is not delivered",
         [&](HWND w) {
             ASSERT_TRUE(RegisterHotKey(w, 3, 0, 'Q'));
             tw::injectKey(scancode("Q"), true);
             tw::injectText("q");
             tw::injectText("w");
         },
         {{WM_HOTKEY, 3, static_cast<LPARAM>('Q' << 16)}, {WM_CHAR, 'w', 1}}},
        {"a surrogate pair gives two characters",
         [](HWND) { tw::injectText("a\xF0\x9F\x98\x80"); },
         {{WM_CHAR, 'a', 1}, {WM_CHAR, 0xD83D, 1}, {WM_CHAR, 0xDE00, 1}}},
        {"expose", [](HWND) { tw::injectExpose(); }, {{WM_PAINT, 0, 0}}},
        {"resume from sleep",
         [](HWND) { tw::injectPowerResume(); },
         {{WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0}}},
    };
    for (const SequenceCase& test : cases) {
        SCOPED_TRACE(test.name);
        open();
        test.act(window);
        EXPECT_EQ(pump(), test.expected);
        for (const auto& key : {ctrl, shift, alt})
            tw::injectKey(key, false);
        if (IsWindow(window))
            DestroyWindow(window);
        pump();
    }
}

TEST_F(WindowModel, ShowAndCreateSendTheirMessagesBeforeReturning) {
    window = CreateWindowExW(0, L"TESTWINDOW", L"Test", WS_OVERLAPPEDWINDOW, 10, 20, 1280, 720, nullptr,
                             nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(records.back(), (Record{WM_SIZE, SIZE_RESTORED, sizeParam(1264, 681), 0}));
    records.clear();
    EXPECT_FALSE(ShowWindow(window, SW_SHOWDEFAULT));
    std::vector<Record> sent = records;
    EXPECT_EQ(sent, (std::vector<Record>{
                        {WM_ACTIVATEAPP, 1, 0}, {WM_ACTIVATE, WA_ACTIVE, 0}, {WM_SETFOCUS, 0, 0}}));
    EXPECT_EQ(GetFocus(), window);
    EXPECT_EQ(GetForegroundWindow(), window);
    records.clear();
    ShowWindow(window, SW_SHOWMAXIMIZED);
    EXPECT_EQ(records.at(0), (Record{WM_SIZE, SIZE_MAXIMIZED, sizeParam(1920, 1057), 0}));
    records.clear();
    EXPECT_TRUE(pump().empty());
}

TEST_F(WindowModel, MinimiseInsideActivateAppArrivesBeforeItReturns) {
    open();
    hook = [&](UINT message, WPARAM wParam, LPARAM) {
        if (message == WM_ACTIVATEAPP && wParam == 0)
            ShowWindow(window, SW_SHOWMINNOACTIVE);
    };
    tw::injectFocus(false);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&message);
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0].message, UINT(WM_ACTIVATE));
    EXPECT_EQ(records[1].message, UINT(WM_ACTIVATEAPP));
    EXPECT_EQ(records[2], (Record{WM_SIZE, SIZE_MINIMIZED, 0, 0}));
    EXPECT_EQ(records[2].depth, 1); // inside WM_ACTIVATEAPP
    EXPECT_EQ(records[3].message, UINT(WM_KILLFOCUS));
    EXPECT_TRUE(IsIconic(window));
    RECT client;
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 0);
    EXPECT_EQ(client.bottom, 0);
}

TEST_F(WindowModel, ExitSizeMoveComesAfter250msWithoutMoveOrResize) {
    plat::testing::ManualClock clock;
    open();
    auto exits = [&] {
        int count = 0;
        for (const Record& record : pump())
            count += record.message == WM_EXITSIZEMOVE;
        return count;
    };
    tw::injectMove(100, 50);
    EXPECT_EQ(exits(), 0);
    clock.advance(249);
    EXPECT_EQ(exits(), 0);
    tw::injectResize(900, 700); // still dragging: the quiet time starts again
    clock.advance(249);
    EXPECT_EQ(exits(), 0);
    clock.advance(1);
    EXPECT_EQ(exits(), 1);
    clock.advance(1000);
    EXPECT_EQ(exits(), 0);
    // The move landed in the model: the client origin is where the user put it.
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    EXPECT_EQ(origin.x, 100);
    EXPECT_EQ(origin.y, 50);
    RECT outer;
    GetWindowRect(window, &outer);
    EXPECT_EQ(outer.right - outer.left, 916);
    EXPECT_EQ(outer.bottom - outer.top, 739);
    // Changes the program makes itself start no timer.
    SetWindowPos(window, HWND_TOP, 5, 5, 800, 600, SWP_SHOWWINDOW);
    clock.advance(1000);
    EXPECT_EQ(exits(), 0);
}

TEST_F(WindowModel, ClipRectangleClampsTheCursor) {
    open();
    SetCursorPos(500, 400);
    RECT clip{100, 100, 300, 200};
    ClipCursor(&clip);
    POINT at;
    GetCursorPos(&at);
    EXPECT_EQ(at.x, 299);
    EXPECT_EQ(at.y, 199);
    SetCursorPos(50, 150);
    GetCursorPos(&at);
    EXPECT_EQ(at.x, 100);
    EXPECT_EQ(at.y, 150);
    tw::injectMouseMove(1000, 1000); // client coordinates far outside the clip
    GetCursorPos(&at);
    EXPECT_EQ(at.x, 299);
    EXPECT_EQ(at.y, 199);
    ClipCursor(nullptr);
    SetCursorPos(700, 600);
    GetCursorPos(&at);
    EXPECT_EQ(at.x, 700);
    EXPECT_EQ(at.y, 600);
}

TEST_F(WindowModel, CursorOverTheClientAreaExcludesFrameAndFarEdges) {
    open();
    auto overClient = [&](int x, int y) {
        SetCursorPos(x, y);
        POINT point;
        GetCursorPos(&point);
        ScreenToClient(window, &point);
        RECT client;
        GetClientRect(window, &client);
        return PtInRect(&client, point) != 0;
    };
    EXPECT_TRUE(overClient(8, 31));      // the client's first pixel
    EXPECT_FALSE(overClient(100, 10));   // the caption
    EXPECT_FALSE(overClient(1272, 100)); // x equal to the client width
    EXPECT_TRUE(overClient(1271, 711));
    ShowWindow(window, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(window));
}

TEST_F(WindowModel, MotionOverTheClientAreaAsksForTheCursor) {
    open();
    tw::injectMouseMove(10, 10);
    MSG message;
    bool setCursor = false;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        setCursor |= message.message == WM_SETCURSOR && LOWORD(message.lParam) == HTCLIENT;
    EXPECT_TRUE(setCursor);
    HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
    SetCursor(arrow);
    EXPECT_EQ(SetCursor(nullptr), arrow);
    EXPECT_FALSE(plat::win::cursorVisible());
    DefWindowProcW(window, WM_SETCURSOR, 0, HTCAPTION); // over the caption: the arrow
    EXPECT_TRUE(plat::win::cursorVisible());
    EXPECT_EQ(SetCursor(nullptr), arrow);
}

TEST_F(WindowModel, StyleChangeTakesEffectAtSetWindowPosWithItsSize) {
    open();
    SetWindowLongW(window, GWL_STYLE, static_cast<LONG>(WS_POPUP));
    SetWindowLongW(window, GWL_EXSTYLE, static_cast<LONG>(WS_EX_APPWINDOW));
    EXPECT_TRUE(records.empty());
    RECT outer;
    GetWindowRect(window, &outer);
    SetWindowPos(window, HWND_TOP, outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top,
                 SWP_SHOWWINDOW);
    EXPECT_EQ(records, (std::vector<Record>{{WM_SIZE, SIZE_RESTORED, sizeParam(1280, 720)}}));
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)) & WS_POPUP, WS_POPUP);
    RECT client;
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 1280);
    EXPECT_EQ(client.bottom, 720);
}

TEST_F(WindowModel, PlacementReportsMaximisedAndKeepsTheRestoredRectangle) {
    open();
    SetWindowPos(window, HWND_TOP, 100, 50, 1000, 600, SWP_SHOWWINDOW);
    ShowWindow(window, SW_SHOWMAXIMIZED);
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    ASSERT_TRUE(GetWindowPlacement(window, &placement));
    EXPECT_EQ(placement.showCmd, UINT(SW_SHOWMAXIMIZED));
    EXPECT_EQ(placement.rcNormalPosition.left, 100);
    EXPECT_EQ(placement.rcNormalPosition.right, 1100);
    RECT outer, desk;
    GetWindowRect(window, &outer);
    GetWindowRect(GetDesktopWindow(), &desk);
    EXPECT_GT(outer.right - outer.left, desk.right - desk.left); // a maximised frame overhangs
    ShowWindow(window, SW_RESTORE);
    GetWindowRect(window, &outer);
    EXPECT_EQ(outer.left, 100);
    EXPECT_EQ(outer.bottom, 650);
}

TEST_F(WindowModel, DesktopSizeComesFromTheConfiguration) {
    plat::testing::setConfig("BRK_DESKTOP", "1024x768");
    RECT desk;
    ASSERT_TRUE(GetWindowRect(GetDesktopWindow(), &desk));
    EXPECT_EQ(desk.right, 1024);
    EXPECT_EQ(desk.bottom, 768);
}

// A framed window asked larger than the desktop opens as large as the desktop allows, at its
// top left; one that fits keeps its place and size, and so does a popup of any size.
TEST_F(WindowModel, ANewFramedWindowLargerThanTheDesktopOpensFittingItAtItsTopLeft) {
    plat::testing::setConfig("BRK_DESKTOP", "1024x768");
    const struct {
        DWORD style;
        RECT asked;
        RECT opened;
    } cases[] = {
        {WS_OVERLAPPEDWINDOW, {100, 50, 900, 650}, {100, 50, 900, 650}},
        {WS_OVERLAPPEDWINDOW, {0, 0, 1024, 768}, {0, 0, 1024, 768}},
        {WS_OVERLAPPEDWINDOW, {100, 50, 2660, 1490}, {0, 0, 1024, 768}},
        {WS_OVERLAPPEDWINDOW, {-300, 50, 900, 650}, {0, 0, 1024, 600}},
        {WS_OVERLAPPEDWINDOW, {10, 20, 810, 1020}, {0, 0, 800, 768}},
        {WS_POPUP, {0, 0, 2048, 1024}, {0, 0, 2048, 1024}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.asked.left << "," << c.asked.top << " " << c.asked.right << "," << c.asked.bottom);
        window = CreateWindowExW(0, L"TESTWINDOW", L"Test", c.style, c.asked.left, c.asked.top,
                                 c.asked.right - c.asked.left, c.asked.bottom - c.asked.top, nullptr, nullptr,
                                 nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        RECT outer{};
        GetWindowRect(window, &outer);
        EXPECT_EQ(outer.left, c.opened.left);
        EXPECT_EQ(outer.top, c.opened.top);
        EXPECT_EQ(outer.right, c.opened.right);
        EXPECT_EQ(outer.bottom, c.opened.bottom);
        const int frameW = c.style == WS_POPUP ? 0 : 16, frameH = c.style == WS_POPUP ? 0 : 39;
        ASSERT_FALSE(records.empty());
        EXPECT_EQ(records.back(), (Record{WM_SIZE, SIZE_RESTORED,
                                          sizeParam(c.opened.right - c.opened.left - frameW,
                                                    c.opened.bottom - c.opened.top - frameH)}));
        DestroyWindow(window);
        pump();
        records.clear();
    }
}

TEST_F(WindowModel, FullScreenSwitchSendsSizeAndRestoresTheWindow) {
    open();
    plat::win::setFullscreenState(window, true);
    EXPECT_EQ(records, (std::vector<Record>{{WM_SIZE, SIZE_RESTORED, sizeParam(1920, 1080)}}));
    EXPECT_TRUE(plat::win::fullscreenState(window));
    records.clear();
    plat::win::resizeTarget(window, 1280, 1024);
    EXPECT_EQ(records, (std::vector<Record>{{WM_SIZE, SIZE_RESTORED, sizeParam(1280, 1024)}}));
    records.clear();
    plat::win::setFullscreenState(window, false);
    EXPECT_EQ(records, (std::vector<Record>{{WM_SIZE, SIZE_RESTORED, sizeParam(1264, 681)}}));
    RECT outer;
    GetWindowRect(window, &outer);
    EXPECT_EQ(outer.right, 1280);
    EXPECT_EQ(outer.bottom, 720);
}

TEST_F(WindowModel, MinimisingAFullScreenWindowKeepsTheFlagUntilTheSwapChainDrops) {
    open();
    plat::win::setFullscreenState(window, true);
    records.clear();
    ShowWindow(window, SW_SHOWMINNOACTIVE);
    EXPECT_EQ(records, (std::vector<Record>{{WM_SIZE, SIZE_MINIMIZED, 0}}));
    EXPECT_TRUE(IsIconic(window));
    EXPECT_TRUE(plat::win::fullscreenState(window));
    records.clear();
    plat::win::setFullscreenState(window, false); // leaving while minimised changes no size
    EXPECT_TRUE(records.empty());
    tw::injectRestore();
    EXPECT_EQ(pump(), (std::vector<Record>{{WM_SIZE, SIZE_RESTORED, sizeParam(1264, 681)}}));
}

TEST_F(WindowModel, AutoQuitPostsCloseAfterTheNthPresentAndTheLoopEnds) {
    plat::testing::setConfig("BRK_AUTOQUIT_FRAMES", "3");
    open();
    hook = [](UINT message, WPARAM, LPARAM) {
        if (message == WM_DESTROY)
            PostQuitMessage(0);
    };
    // The game's loop: drain messages, then "present" a frame, until the quit message.
    MSG message{};
    int frames = 0;
    while (message.message != WM_QUIT && frames < 10) {
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) && message.message != WM_QUIT) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        if (message.message != WM_QUIT && IsWindow(window)) {
            ++frames;
            plat::win::notePresent();
        }
    }
    EXPECT_EQ(frames, 3);
    EXPECT_EQ(message.message, UINT(WM_QUIT));
    EXPECT_EQ(message.wParam, 0u);
    std::vector<UINT> closing;
    for (const Record& record : records)
        closing.push_back(record.message);
    EXPECT_EQ(closing, (std::vector<UINT>{WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY}));
    EXPECT_FALSE(IsWindow(window));
    plat::win::notePresent(); // no window: nothing
    EXPECT_FALSE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
}

// SIGINT, SIGTERM and SIGHUP: the pump posts one WM_CLOSE, which takes the close path to
// WM_DESTROY (the game's quit); every later signal of them is ignored.
TEST_F(WindowModel, TerminationSignalsCloseTheWindowOnceAndLaterOnesAreIgnored) {
    struct Restore {
        ~Restore() { plat::win::restoreTerminationSignals(); }
    } restore;
    for (int signo : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signo);
        plat::win::closeOnTerminationSignals();
        open();
        hook = [](UINT message, WPARAM, LPARAM) {
            if (message == WM_DESTROY)
                PostQuitMessage(0);
        };
        ASSERT_EQ(raise(signo), 0);
        // The other one right after (a second Ctrl+C, or the session's SIGTERM) adds nothing.
        ASSERT_EQ(raise(signo == SIGINT ? SIGTERM : SIGINT), 0);
        MSG message{};
        for (int passes = 0; message.message != WM_QUIT && passes < 10; ++passes) {
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) && message.message != WM_QUIT) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        }
        EXPECT_EQ(message.message, UINT(WM_QUIT));
        std::vector<UINT> closing;
        for (const Record& record : records)
            if (interesting(record.message))
                closing.push_back(record.message);
        EXPECT_EQ(closing, (std::vector<UINT>{WM_CLOSE, WM_DESTROY}));
        EXPECT_FALSE(IsWindow(window));

        // While the game shuts down (and after), signals change nothing.
        ASSERT_EQ(raise(signo), 0);
        hook = nullptr;
        open();
        ASSERT_EQ(raise(signo), 0);
        EXPECT_EQ(pump(), std::vector<Record>{});
        EXPECT_TRUE(IsWindow(window));
        DestroyWindow(window);
        pump();
        plat::win::restoreTerminationSignals();
    }
}

TEST_F(WindowModel, ATerminationSignalBeforeTheWindowExistsClosesItAtItsFirstPump) {
    struct Restore {
        ~Restore() { plat::win::restoreTerminationSignals(); }
    } restore;
    plat::win::closeOnTerminationSignals();
    ASSERT_EQ(raise(SIGTERM), 0);
    EXPECT_EQ(pump(), std::vector<Record>{});
    window = CreateWindowExW(0, L"TESTWINDOW", L"Test", WS_OVERLAPPEDWINDOW, 0, 0, 1280, 720, nullptr, nullptr,
                             nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    records.clear();
    std::vector<UINT> closing;
    for (const Record& record : pump())
        closing.push_back(record.message);
    EXPECT_EQ(closing, (std::vector<UINT>{WM_CLOSE, WM_DESTROY}));
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(WindowModel, ATerminationSignalIgnoredFromTheStartStaysIgnored) {
    struct Restore {
        ~Restore() {
            plat::win::restoreTerminationSignals();
            signal(SIGINT, SIG_DFL);
        }
    } restore;
    signal(SIGINT, SIG_IGN); // a program started in the background of a shell without job control
    plat::win::closeOnTerminationSignals();
    struct sigaction current{};
    sigaction(SIGINT, nullptr, &current);
    EXPECT_EQ(current.sa_handler, SIG_IGN);
    sigaction(SIGTERM, nullptr, &current);
    EXPECT_NE(current.sa_handler, SIG_DFL);
    open();
    ASSERT_EQ(raise(SIGINT), 0);
    EXPECT_EQ(pump(), std::vector<Record>{});
    EXPECT_EQ(plat::win::takeCloseSignal(), 0);
    ASSERT_EQ(raise(SIGTERM), 0);
    std::vector<UINT> closing;
    for (const Record& record : pump())
        closing.push_back(record.message);
    EXPECT_EQ(closing, (std::vector<UINT>{WM_CLOSE, WM_DESTROY}));
    // Restored: SIGTERM has its default action again.
    plat::win::restoreTerminationSignals();
    sigaction(SIGTERM, nullptr, &current);
    EXPECT_EQ(current.sa_handler, SIG_DFL);
}

TEST_F(WindowModel, QuitMessageKeepsTheMessagesBehindItQueued) {
    open();
    PostMessageW(window, WM_USER, 1, 0);
    PostQuitMessage(7);
    PostMessageW(window, WM_USER, 2, 0);
    MSG message;
    ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, UINT(WM_USER));
    ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, UINT(WM_QUIT));
    EXPECT_EQ(message.wParam, 7u);
    EXPECT_EQ(message.hwnd, nullptr);
    ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(message.wParam, 2u);
}

TEST_F(WindowModel, PostMessageFromAnotherThreadReachesTheWindowThread) {
    open();
    std::thread poster([&] { EXPECT_TRUE(PostMessageW(window, WM_USER + 5, 42, 0)); });
    poster.join();
    EXPECT_EQ(pump(), (std::vector<Record>{{WM_USER + 5, 42, 0}}));
}

TEST_F(WindowModel, CreationFailsAtItsFaultPointAndForAnUnknownClass) {
    plat::testing::failNext("CreateWindowExW", ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(CreateWindowExW(0, L"TESTWINDOW", L"T", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, nullptr, nullptr,
                              nullptr, nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(CreateWindowExW(0, L"NOSUCHCLASS", L"T", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, nullptr, nullptr,
                              nullptr, nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
    open(); // class names ignore case, and the fault was used up
    EXPECT_NE(window, nullptr);
}

TEST_F(WindowModel, ClipboardConvertsBetweenNarrowAndWideText) {
    auto put = [](UINT format, const void* data, size_t bytes) {
        HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
        std::memcpy(GlobalLock(memory), data, bytes);
        GlobalUnlock(memory);
        ASSERT_TRUE(OpenClipboard(nullptr));
        EmptyClipboard();
        EXPECT_EQ(SetClipboardData(format, memory), memory);
        CloseClipboard();
    };
    const std::wstring wide = L"h\u00e9llo \U0001F600";
    put(CF_UNICODETEXT, wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE narrow = GetClipboardData(CF_TEXT);
    ASSERT_NE(narrow, nullptr);
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(narrow)), "h\xC3\xA9llo \xF0\x9F\x98\x80");
    GlobalUnlock(narrow);
    CloseClipboard();

    const char utf8[] = "caf\xC3\xA9";
    put(CF_TEXT, utf8, sizeof utf8);
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE text = GetClipboardData(CF_UNICODETEXT);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(GlobalLock(text))), L"caf\u00e9");
    GlobalUnlock(text);
    EmptyClipboard();
    EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
    CloseClipboard();
    EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr); // closed
    EXPECT_EQ(GetLastError(), ERROR_CLIPBOARD_NOT_OPEN);
}

TEST_F(WindowModel, SmallFacts) {
    UINT lines = 0;
    EXPECT_TRUE(SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0));
    EXPECT_EQ(lines, 3u);
    EXPECT_EQ(ChangeDisplaySettingsW(nullptr, 0), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(tw::displayChanges(), std::vector<DWORD>{0});
    RECT r{0, 0, 10, 10};
    EXPECT_TRUE(PtInRect(&r, POINT{0, 0}));
    EXPECT_FALSE(PtInRect(&r, POINT{10, 5}));
}

} // namespace
