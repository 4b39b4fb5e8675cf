// The window model shared by the window, message, input and SDL sources of the win area.
#pragma once

#include "plat/win/window.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace plat::win {

struct Icon {
    std::string imageFile;
};

struct Cursor {
    int id = 0;
};

// One FIFO of messages per window thread.
struct MessageQueue {
    std::mutex lock;
    std::deque<MSG> messages;
};

enum class ShowState { Normal, Minimised, Maximised };

struct HotKey {
    UINT modifiers;
    UINT vk;
};

struct FrameMetrics {
    LONG left = 8, top = 31, right = 8, bottom = 8;
};

struct Window {
    bool desktop = false;
    WNDPROC proc = nullptr;
    std::wstring className;
    std::wstring title;
    DWORD style = 0;
    DWORD exStyle = 0;
    RECT normalRect{}; // outer rectangle while shown normally (the restored placement)
    ShowState show = ShowState::Normal;
    bool visible = false;
    bool focused = false;
    bool fullscreen = false;
    RECT beforeFullscreen{};
    FrameMetrics frame;
    bool destroyed = false;
    std::thread::id thread;
    std::shared_ptr<MessageQueue> queue;
    // The last WM_SIZE reported, so that an event for a size already reported is dropped.
    WPARAM reportedKind = ~WPARAM(0);
    LONG reportedWidth = -1;
    LONG reportedHeight = -1;
    // Interactive move or resize in progress: WM_EXITSIZEMOVE is due at this layer time.
    bool sizeMovePending = false;
    uint64_t sizeMoveDueNs = 0;
    long long presents = 0;
    std::map<int, HotKey> hotKeys;
};

// The live top-level window, or null. Window-thread only.
Window* liveWindow();
// The window behind a handle (the desktop included), or null with ERROR_INVALID_WINDOW_HANDLE.
Window* windowFromHandle(HWND handle);

// Geometry of the model.
RECT outerRect(const Window& window);
RECT clientRectOnScreen(const Window& window);
RECT desktopRect();

// WM_SIZE for the current state when it differs from the last one reported: sent to the
// procedure now (send) or posted.
void reportSize(Window& window, bool send);
// Focus change with its message sequence, sent or posted; nothing when already so.
void changeFocus(Window& window, bool focused, bool send);
// Show-state change by the user (SDL or injected): posts WM_SIZE.
void userShowState(Window& window, ShowState show);
// Size or move made by the user: the model follows, WM_SIZE is posted, WM_EXITSIZEMOVE is armed.
void userResize(Window& window, LONG clientWidth, LONG clientHeight);
void userMove(Window& window, LONG clientX, LONG clientY);
// True once when the window's WM_EXITSIZEMOVE is due at nowNs.
bool sizeMoveDue(Window& window, uint64_t nowNs);

// Queue access.
void postTo(Window& window, UINT message, WPARAM wParam, LPARAM lParam, bool front = false);
std::shared_ptr<MessageQueue> threadQueue();

// Cursor state (screen coordinates).
void setCursorFromClient(Window& window, int clientX, int clientY);
bool cursorVisible();

// The neutral input events that both the SDL adapter and the test controls produce.
struct InputEvent {
    enum class Kind {
        Key,
        Text,
        MouseMove,
        MouseButton,
        Wheel,
        FocusGained,
        FocusLost,
        Close,
        Resized,
        Moved,
        Minimised,
        Maximised,
        Restored,
        Exposed,
        PowerResume,
    };
    Kind kind = Kind::Close;
    int scancode = 0; // SDL scancode
    bool down = false;
    bool repeat = false;
    std::string text;                     // UTF-8
    int x = 0, y = 0, xrel = 0, yrel = 0; // client coordinates; size for Resized, origin for Moved
    int button = 0;                       // 1 left, 2 middle, 3 right, 4 X1, 5 X2
    int wheel = 0;                        // wheel steps, positive away from the user
    uint64_t timeNs = 0;                  // layer clock when it was made
};

// Turns the event into model changes and messages, after telling the observers.
void deliverInput(InputEvent event);
// Observers see every input event first (DirectInput reads keys and the mouse this way).
int addInputObserver(std::function<void(const InputEvent&)> observer);
void removeInputObserver(int id);
// Key state of the model (as the events arrived), indexed by SDL scancode.
bool sdlKeyHeld(int sdlScancode);
void clearHeldKeys();

// The SDL backend; every call does nothing while the backend is headless.
namespace sdl {
// Starts SDL video for BRK_WINDOW=sdl/auto; false means headless.
bool start();
bool active();
bool createWindow(Window& window);
void destroyWindow();
void applyGeometry(const Window& window);
void applyShow(const Window& window);
void applyFullscreen(const Window& window);
void applyCursorVisible(bool visible);
void applyClip(const Window& window, const RECT* clip);
void warpCursor(int x, int y);
bool desktopRect(RECT& rect);
bool queryBorders(FrameMetrics& frame);
void setClipboardText(const std::string& utf8);
bool clipboardText(std::string& utf8);
// Polls SDL's queue and delivers each event.
void pump();
uint32_t windowId();
// Shows a frame of 8-bit RGBA (or BGRA) pixels, top row first, scaled to the window's client
// area; false without an SDL window or when SDL cannot draw into it.
bool showFrame(const void* pixels, int width, int height, int pitch, bool bgra);
// The client area's pixels as RGBA, top row first, as the X server has them (for tests);
// false without a window on X11.
bool readFrame(std::vector<uint8_t>& rgba, int& width, int& height);
// The X display's name and the window's X id; empty and 0 when not on X11.
std::string x11Display();
unsigned long x11Window();
} // namespace sdl

} // namespace plat::win
