// The window model: class, creation, show state, geometry, full screen, default handling.
#include "win/WindowModel.h"

#include "base/Clock.h"
#include "base/Config.h"
#include "base/Faults.h"

#include "plat/text.h"

#include <algorithm>
#include <cstdio>
#include <cwctype>
#include <vector>

namespace plat::win {

namespace {

struct WindowClass {
    WNDCLASSEXW description;
    std::wstring name;
    ATOM atom;
};

std::mutex windowsLock; // guards the live window pointer and the class table
Window* live = nullptr;
std::vector<std::unique_ptr<Window>>& graveyard() {
    // Destroyed windows stay allocated so that stale handles compare and fail safely.
    static auto* windows = new std::vector<std::unique_ptr<Window>>;
    return *windows;
}
std::vector<WindowClass>& classes() {
    static auto* table = new std::vector<WindowClass>;
    return *table;
}
ATOM nextAtom = 0xC000;

Window& desktopWindow() {
    static Window* desktop = [] {
        auto* window = new Window;
        window->desktop = true;
        window->visible = true;
        return window;
    }();
    return *desktop;
}

std::wstring lowerName(const std::wstring& name) {
    std::wstring lowered = name;
    for (wchar_t& c : lowered)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return lowered;
}

const WindowClass* findClass(LPCWSTR name) {
    if (!name)
        return nullptr;
    uintptr_t asAtom = reinterpret_cast<uintptr_t>(name);
    for (const WindowClass& found : classes()) {
        if (asAtom < 0x10000 ? found.atom == asAtom : lowerName(found.name) == lowerName(name))
            return &found;
    }
    return nullptr;
}

bool framed(const Window& window) {
    return (window.style & (WS_CAPTION | WS_THICKFRAME)) != 0;
}

RECT fullscreenRect; // the display mode while in full screen

LRESULT callProc(Window& window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!window.proc)
        return DefWindowProcW(&window, message, wParam, lParam);
    return window.proc(&window, message, wParam, lParam);
}

void deliver(Window& window, UINT message, WPARAM wParam, LPARAM lParam, bool send) {
    if (send)
        callProc(window, message, wParam, lParam);
    else
        postTo(window, message, wParam, lParam);
}

void armSizeMove(Window& window) {
    window.sizeMovePending = true;
    window.sizeMoveDueNs = plat::base::clock::nowNanoseconds() + 250u * 1000000u;
}

LONG width(const RECT& r) {
    return r.right - r.left;
}
LONG height(const RECT& r) {
    return r.bottom - r.top;
}

} // namespace

Window* liveWindow() {
    std::lock_guard<std::mutex> lock(windowsLock);
    return live;
}

Window* windowFromHandle(HWND handle) {
    if (handle == &desktopWindow())
        return handle;
    std::lock_guard<std::mutex> lock(windowsLock);
    if (handle && handle == live)
        return live;
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
}

RECT desktopRect() {
    RECT rect{};
    if (sdl::active() && sdl::desktopRect(rect))
        return rect;
    int w = 1920, h = 1080;
    std::string size = plat::base::config::get("BRK_DESKTOP");
    if (std::sscanf(size.c_str(), "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0) {
        w = 1920;
        h = 1080;
    }
    return {0, 0, w, h};
}

// Without a window system of the display (headless) the model is the system: as it does, a
// new framed window is no larger than the desktop, and one that was larger opens at its top
// left. A stored size from a larger screen then fits this one.
void fitNewWindow(Window& window) {
    if (sdl::active() || !framed(window))
        return;
    const RECT desk = desktopRect();
    const RECT asked = window.normalRect;
    if (width(asked) <= width(desk) && height(asked) <= height(desk))
        return;
    window.normalRect = {desk.left, desk.top, desk.left + std::min(width(asked), width(desk)),
                         desk.top + std::min(height(asked), height(desk))};
}

RECT outerRect(const Window& window) {
    if (window.desktop)
        return desktopRect();
    if (window.show == ShowState::Minimised)
        return {-32000, -32000, -32000 + 160, -32000 + 28};
    if (window.fullscreen)
        return fullscreenRect;
    if (window.show == ShowState::Maximised) {
        RECT desk = desktopRect();
        if (!framed(window))
            return desk;
        // A maximised frame lies outside the desktop; the caption stays on it.
        LONG edge = window.frame.left;
        return {desk.left - edge, desk.top - edge, desk.right + edge, desk.bottom + edge};
    }
    return window.normalRect;
}

RECT clientRectOnScreen(const Window& window) {
    RECT outer = outerRect(window);
    if (window.show == ShowState::Minimised && !window.desktop)
        return {outer.left, outer.top, outer.left, outer.top};
    if (window.desktop || window.fullscreen || !framed(window))
        return outer;
    RECT client{outer.left + window.frame.left, outer.top + window.frame.top,
                outer.right - window.frame.right, outer.bottom - window.frame.bottom};
    client.right = std::max(client.right, client.left);
    client.bottom = std::max(client.bottom, client.top);
    return client;
}

void reportSize(Window& window, bool send) {
    WPARAM kind = SIZE_RESTORED;
    if (window.show == ShowState::Minimised)
        kind = SIZE_MINIMIZED;
    else if (!window.fullscreen && window.show == ShowState::Maximised)
        kind = SIZE_MAXIMIZED;
    RECT client = clientRectOnScreen(window);
    LONG w = width(client), h = height(client);
    if (kind == window.reportedKind && w == window.reportedWidth && h == window.reportedHeight)
        return;
    window.reportedKind = kind;
    window.reportedWidth = w;
    window.reportedHeight = h;
    LPARAM size =
        static_cast<LPARAM>((static_cast<uint32_t>(h & 0xFFFF) << 16) | static_cast<uint32_t>(w & 0xFFFF));
    deliver(window, WM_SIZE, kind, size, send);
}

void changeFocus(Window& window, bool focused, bool send) {
    if (window.focused == focused)
        return;
    window.focused = focused;
    if (focused) {
        deliver(window, WM_ACTIVATEAPP, 1, 0, send);
        deliver(window, WM_ACTIVATE, WA_ACTIVE, 0, send);
        deliver(window, WM_SETFOCUS, 0, 0, send);
    } else {
        deliver(window, WM_ACTIVATE, WA_INACTIVE, 0, send);
        deliver(window, WM_ACTIVATEAPP, 0, 0, send);
        deliver(window, WM_KILLFOCUS, 0, 0, send);
    }
}

void userShowState(Window& window, ShowState show) {
    if (window.show == show)
        return;
    window.show = show;
    reportSize(window, false);
}

void userResize(Window& window, LONG clientWidth, LONG clientHeight) {
    RECT client = clientRectOnScreen(window);
    if (width(client) == clientWidth && height(client) == clientHeight)
        return; // already reported (our own change coming back)
    if (window.fullscreen) {
        fullscreenRect.right = fullscreenRect.left + clientWidth;
        fullscreenRect.bottom = fullscreenRect.top + clientHeight;
    } else if (window.show == ShowState::Normal) {
        window.normalRect.right += clientWidth - width(client);
        window.normalRect.bottom += clientHeight - height(client);
        armSizeMove(window);
    }
    reportSize(window, false);
}

void userMove(Window& window, LONG clientX, LONG clientY) {
    if (window.fullscreen || window.show != ShowState::Normal)
        return;
    RECT client = clientRectOnScreen(window);
    LONG dx = clientX - client.left, dy = clientY - client.top;
    if (dx == 0 && dy == 0)
        return;
    window.normalRect.left += dx;
    window.normalRect.right += dx;
    window.normalRect.top += dy;
    window.normalRect.bottom += dy;
    armSizeMove(window);
}

// Sent to the window at the given time when its sizemove timer ran out; called by the pump.
bool sizeMoveDue(Window& window, uint64_t nowNs) {
    if (!window.sizeMovePending || nowNs < window.sizeMoveDueNs)
        return false;
    window.sizeMovePending = false;
    return true;
}

void setFullscreenState(HWND handle, bool fullscreen) {
    Window* window = windowFromHandle(handle);
    if (!window || window->desktop || window->fullscreen == fullscreen)
        return;
    if (fullscreen) {
        fullscreenRect = desktopRect();
        window->show = ShowState::Normal;
    }
    window->fullscreen = fullscreen;
    sdl::applyFullscreen(*window);
    reportSize(*window, true);
}

bool fullscreenState(HWND handle) {
    Window* window = windowFromHandle(handle);
    return window && window->fullscreen;
}

void resizeTarget(HWND handle, int w, int h) {
    Window* window = windowFromHandle(handle);
    if (!window || window->desktop || w <= 0 || h <= 0)
        return;
    if (window->fullscreen) {
        fullscreenRect = {0, 0, w, h};
    } else {
        window->show = ShowState::Normal;
        RECT client = clientRectOnScreen(*window);
        window->normalRect.right += w - width(client);
        window->normalRect.bottom += h - height(client);
    }
    sdl::applyFullscreen(*window);
    reportSize(*window, true);
}

void notePresent() {
    Window* window = liveWindow();
    if (!window)
        return;
    long long frames = plat::base::config::getNumber("BRK_AUTOQUIT_FRAMES", 0);
    if (++window->presents == frames && frames > 0)
        postTo(*window, WM_SYSCOMMAND, SC_CLOSE, 0);
}

bool showsFrames(HWND handle) {
    Window* window = windowFromHandle(handle);
    return window && window == liveWindow() && sdl::active();
}

bool showFrame(HWND handle, const void* rgba, int width, int height, int pitch) {
    return showsFrames(handle) && sdl::showFrame(rgba, width, height, pitch, false);
}

std::string x11Display() {
    return sdl::active() ? sdl::x11Display() : std::string();
}

unsigned long x11Window(HWND handle) {
    return showsFrames(handle) ? sdl::x11Window() : 0;
}

const char* windowBackend() {
    return sdl::active() ? "sdl" : "headless";
}

} // namespace plat::win

using namespace plat::win;

ATOM RegisterClassExW(const WNDCLASSEXW* windowClass) {
    if (!windowClass || windowClass->cbSize != sizeof(WNDCLASSEXW) || !windowClass->lpszClassName ||
        !windowClass->lpfnWndProc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard<std::mutex> lock(windowsLock);
    if (findClass(windowClass->lpszClassName)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    WindowClass added{*windowClass, windowClass->lpszClassName, nextAtom++};
    added.description.lpszClassName = nullptr;
    classes().push_back(added);
    return added.atom;
}

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int w,
                     int h, HWND, HMENU, HINSTANCE, LPVOID) {
    int64_t code;
    if (plat::base::takeFault("CreateWindowExW", code)) {
        SetLastError(static_cast<DWORD>(code));
        return nullptr;
    }
    auto window = std::make_unique<Window>();
    {
        std::lock_guard<std::mutex> lock(windowsLock);
        const WindowClass* found = findClass(className);
        if (!found) {
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return nullptr;
        }
        if (live) { // one top-level window per process
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        window->proc = found->description.lpfnWndProc;
        window->className = found->name;
    }
    if (x == CW_USEDEFAULT)
        x = y = 0;
    if (w == CW_USEDEFAULT) {
        w = 1280;
        h = 720;
    }
    window->title = windowName ? windowName : L"";
    window->style = style & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
    window->exStyle = exStyle;
    window->normalRect = {x, y, x + w, y + h};
    window->thread = std::this_thread::get_id();
    window->queue = threadQueue();
    if (sdl::start()) {
        if (!sdl::createWindow(*window)) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        sdl::queryBorders(window->frame);
    }
    fitNewWindow(*window);
    Window* raw = window.get();
    {
        std::lock_guard<std::mutex> lock(windowsLock);
        live = raw;
        graveyard().push_back(std::move(window));
    }
    if (callProc(*raw, WM_CREATE, 0, 0) == -1) {
        DestroyWindow(raw);
        return nullptr;
    }
    reportSize(*raw, true);
    if (style & WS_VISIBLE)
        ShowWindow(raw, SW_SHOW);
    return raw;
}

BOOL DestroyWindow(HWND handle) {
    Window* window = windowFromHandle(handle);
    if (!window || window->desktop || window->destroyed)
        return FALSE;
    window->destroyed = true;
    callProc(*window, WM_DESTROY, 0, 0);
    window->focused = false;
    window->visible = false;
    {
        std::lock_guard<std::mutex> lock(windowsLock);
        if (live == window)
            live = nullptr;
    }
    sdl::destroyWindow();
    return TRUE;
}

BOOL IsWindow(HWND handle) {
    std::lock_guard<std::mutex> lock(windowsLock);
    return handle && (handle == live || handle == &desktopWindow());
}

BOOL ShowWindow(HWND handle, int command) {
    Window* window = windowFromHandle(handle);
    if (!window || window->desktop)
        return FALSE;
    const BOOL wasVisible = window->visible;
    bool activate = false, deactivate = false;
    switch (command) {
    case SW_HIDE:
        window->visible = false;
        deactivate = true;
        break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
    case SW_SHOWDEFAULT:
        window->visible = true;
        window->show = ShowState::Normal;
        activate = true;
        break;
    case SW_SHOWNOACTIVATE:
        window->visible = true;
        window->show = ShowState::Normal;
        break;
    case SW_SHOW:
        window->visible = true;
        activate = true;
        break;
    case SW_SHOWNA:
        window->visible = true;
        break;
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
        window->visible = true;
        window->show = ShowState::Minimised;
        break;
    case SW_MINIMIZE:
        window->visible = true;
        window->show = ShowState::Minimised;
        deactivate = true;
        break;
    case SW_SHOWMAXIMIZED:
        window->visible = true;
        window->show = ShowState::Maximised;
        activate = true;
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    sdl::applyShow(*window);
    reportSize(*window, true);
    if (deactivate)
        changeFocus(*window, false, true);
    else if (activate)
        changeFocus(*window, true, true);
    return wasVisible;
}

BOOL UpdateWindow(HWND handle) {
    return windowFromHandle(handle) ? TRUE : FALSE;
}

LRESULT SendMessageW(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* window = windowFromHandle(handle);
    if (!window || window->desktop)
        return 0;
    return callProc(*window, message, wParam, lParam);
}

LRESULT DefWindowProcW(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_CLOSE)
            SendMessageW(handle, WM_CLOSE, 0, 0);
        return 0;
    case WM_CLOSE:
        DestroyWindow(handle);
        return 0;
    case WM_SYSKEYDOWN:
        if (wParam == VK_F4 && (lParam & (LPARAM(1) << 29)))
            SendMessageW(handle, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_SETCURSOR:
        if (LOWORD(static_cast<uintptr_t>(lParam)) != HTCLIENT)
            SetCursor(LoadCursorW(nullptr, IDC_ARROW));
        return 0;
    default:
        return 0;
    }
}

BOOL GetWindowRect(HWND handle, RECT* rect) {
    Window* window = windowFromHandle(handle);
    if (!window || !rect)
        return FALSE;
    *rect = outerRect(*window);
    return TRUE;
}

BOOL GetClientRect(HWND handle, RECT* rect) {
    Window* window = windowFromHandle(handle);
    if (!window || !rect)
        return FALSE;
    RECT client = clientRectOnScreen(*window);
    *rect = {0, 0, client.right - client.left, client.bottom - client.top};
    return TRUE;
}

BOOL GetWindowPlacement(HWND handle, WINDOWPLACEMENT* placement) {
    Window* window = windowFromHandle(handle);
    if (!window || !placement)
        return FALSE;
    placement->flags = 0;
    placement->showCmd = window->show == ShowState::Minimised   ? SW_SHOWMINIMIZED
                         : window->show == ShowState::Maximised ? SW_SHOWMAXIMIZED
                                                                : SW_SHOWNORMAL;
    placement->ptMinPosition = {-1, -1};
    placement->ptMaxPosition = {-1, -1};
    placement->rcNormalPosition = window->normalRect;
    return TRUE;
}

BOOL IsIconic(HWND handle) {
    Window* window = windowFromHandle(handle);
    return window && window->show == ShowState::Minimised;
}

BOOL IsZoomed(HWND handle) {
    Window* window = windowFromHandle(handle);
    return window && !window->fullscreen && window->show == ShowState::Maximised;
}

BOOL IsWindowVisible(HWND handle) {
    Window* window = windowFromHandle(handle);
    return window && window->visible;
}

LONG GetWindowLongW(HWND handle, int index) {
    Window* window = windowFromHandle(handle);
    if (!window)
        return 0;
    if (index == GWL_STYLE) {
        DWORD style = window->style;
        if (window->visible)
            style |= WS_VISIBLE;
        if (window->show == ShowState::Minimised)
            style |= WS_MINIMIZE;
        if (window->show == ShowState::Maximised)
            style |= WS_MAXIMIZE;
        return static_cast<LONG>(style);
    }
    if (index == GWL_EXSTYLE)
        return static_cast<LONG>(window->exStyle);
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
}

// The new styles take effect (frame and client area) at the next SetWindowPos.
LONG SetWindowLongW(HWND handle, int index, LONG value) {
    Window* window = windowFromHandle(handle);
    if (!window || window->desktop)
        return 0;
    LONG previous = GetWindowLongW(handle, index);
    if (index == GWL_STYLE)
        window->style = static_cast<DWORD>(value) & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
    else if (index == GWL_EXSTYLE)
        window->exStyle = static_cast<DWORD>(value);
    else
        SetLastError(ERROR_INVALID_PARAMETER);
    return previous;
}

// In full screen the geometry belongs to the swap chain and is left alone; on a minimised
// window it changes the restored placement. The window is not activated.
BOOL SetWindowPos(HWND handle, HWND, int x, int y, int w, int h, UINT flags) {
    Window* window = windowFromHandle(handle);
    if (!window || window->desktop)
        return FALSE;
    if (!window->fullscreen) {
        RECT rect = window->normalRect;
        if (window->show == ShowState::Maximised && !(flags & (SWP_NOMOVE | SWP_NOSIZE)))
            window->show = ShowState::Normal;
        if (!(flags & SWP_NOMOVE)) {
            rect.right += x - rect.left;
            rect.bottom += y - rect.top;
            rect.left = x;
            rect.top = y;
        }
        if (!(flags & SWP_NOSIZE)) {
            rect.right = rect.left + std::max(w, 0);
            rect.bottom = rect.top + std::max(h, 0);
        }
        window->normalRect = rect;
    }
    if (flags & SWP_SHOWWINDOW)
        window->visible = true;
    if (flags & SWP_HIDEWINDOW)
        window->visible = false;
    sdl::applyGeometry(*window);
    reportSize(*window, true);
    return TRUE;
}

HWND SetActiveWindow(HWND handle) {
    Window* window = windowFromHandle(handle);
    if (!window || window->desktop)
        return nullptr;
    HWND previous = window->focused ? window : nullptr;
    changeFocus(*window, true, true);
    return previous;
}

HWND GetActiveWindow() {
    Window* window = liveWindow();
    return window && window->focused ? window : nullptr;
}

HWND GetFocus() {
    return GetActiveWindow();
}
HWND GetForegroundWindow() {
    return GetActiveWindow();
}
HWND GetDesktopWindow() {
    return &desktopWindow();
}

HDC BeginPaint(HWND handle, PAINTSTRUCT* paint) {
    static DeviceContext* const context = reinterpret_cast<DeviceContext*>(uintptr_t(0x1DC));
    if (!windowFromHandle(handle) || !paint)
        return nullptr;
    *paint = PAINTSTRUCT{};
    paint->hdc = context;
    GetClientRect(handle, &paint->rcPaint);
    return context;
}

BOOL EndPaint(HWND, const PAINTSTRUCT*) {
    return TRUE;
}
