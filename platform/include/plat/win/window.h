// The window, its message loop, the cursor, the clipboard, hot keys and display modes.
//
// There is one live top-level window per process. plat::win::Window holds its state
// (rectangles, styles, show state, focus, cursor, clip, full-screen flag); the backend
// chosen by BRK_WINDOW either is that model alone (headless) or mirrors it into an SDL
// window and feeds SDL's events back as messages (sdl; auto picks sdl when SDL video starts
// on a real driver).
//
// Threads: the window and its procedure belong to the thread that created it; every call
// here except PostMessageW and the clipboard is made on that thread. PostMessageW may be
// called from any thread.
//
// Calls that change the window send their messages to the procedure synchronously
// (ShowWindow, SetWindowPos, SetActiveWindow, DestroyWindow, the full-screen switch), so
// the procedure may be re-entered. Input (keys, text, focus, size changes made by the user,
// close requests) is posted and arrives through PeekMessageW, which pumps the backend first.
//
// Keys: WM_KEYDOWN/WM_KEYUP carry the virtual-key code in wParam; lParam holds the repeat
// count 1, bits 16-23 the set-1 scan code, bit 24 the extended flag, bit 29 Alt held, bit 30
// the previous key state and bit 31 the transition (key up). While Alt is held, and for F10,
// the messages are WM_SYSKEYDOWN/WM_SYSKEYUP. Text arrives as one WM_CHAR per UTF-16 code
// unit; TranslateMessage adds WM_CHAR for keys without text: Ctrl+letter 1-26, Enter 13,
// Backspace 8, Tab 9, Escape 27. Mouse buttons, motion and the wheel produce no mouse
// messages: they go to DirectInput; motion over the client area posts WM_SETCURSOR(HTCLIENT).
//
// Deviations: hot keys work only while the window has the keyboard (no system-wide
// capture); WM_EXITSIZEMOVE is posted after 250 ms without a user move or resize (layer
// clock); a resume from sleep is noticed by comparing the boot and monotonic clocks at
// each pump (WM_POWERBROADCAST with PBT_APMRESUMEAUTOMATIC); SetWindowPos never activates
// the window; DestroyWindow sends WM_DESTROY without a deactivation first; WM_PAINT is a
// posted message (from an expose), not generated from an update region.
#pragma once

#include "plat/win/types.h"

#include <cstdint>
#include <string>

namespace plat::win {
struct Icon;
struct Cursor;
struct Brush;
struct Menu;
struct DeviceContext;
} // namespace plat::win

using HICON = plat::win::Icon*;
using HCURSOR = plat::win::Cursor*;
using HBRUSH = plat::win::Brush*;
using HMENU = plat::win::Menu*;
using HDC = plat::win::DeviceContext*;
using HGLOBAL = HANDLE;
using ATOM = WORD;
using LPWSTR = wchar_t*;
using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

struct POINT {
    LONG x;
    LONG y;
};

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

struct WNDCLASSEXW {
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
    HICON hIconSm;
};

struct WINDOWPLACEMENT {
    UINT length;
    UINT flags;
    UINT showCmd;
    POINT ptMinPosition;
    POINT ptMaxPosition;
    RECT rcNormalPosition;
};

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
};

struct DEVMODEW;

inline constexpr WORD LOWORD(uintptr_t value) {
    return static_cast<WORD>(value & 0xFFFF);
}
inline constexpr WORD HIWORD(uintptr_t value) {
    return static_cast<WORD>((value >> 16) & 0xFFFF);
}
inline LPCWSTR MAKEINTRESOURCEW(uintptr_t id) {
    return reinterpret_cast<LPCWSTR>(id);
}

// Messages.
inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_MOVE = 0x0003;
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_ACTIVATE = 0x0006;
inline constexpr UINT WM_SETFOCUS = 0x0007;
inline constexpr UINT WM_KILLFOCUS = 0x0008;
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_ERASEBKGND = 0x0014;
inline constexpr UINT WM_SHOWWINDOW = 0x0018;
inline constexpr UINT WM_ACTIVATEAPP = 0x001C;
inline constexpr UINT WM_SETCURSOR = 0x0020;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_CHAR = 0x0102;
inline constexpr UINT WM_SYSKEYDOWN = 0x0104;
inline constexpr UINT WM_SYSKEYUP = 0x0105;
inline constexpr UINT WM_SYSCOMMAND = 0x0112;
inline constexpr UINT WM_POWERBROADCAST = 0x0218;
inline constexpr UINT WM_EXITSIZEMOVE = 0x0232;
inline constexpr UINT WM_HOTKEY = 0x0312;
inline constexpr UINT WM_USER = 0x0400;

// WM_SIZE kinds, WM_ACTIVATE states, WM_SYSCOMMAND commands, hit-test codes, power events.
inline constexpr WPARAM SIZE_RESTORED = 0;
inline constexpr WPARAM SIZE_MINIMIZED = 1;
inline constexpr WPARAM SIZE_MAXIMIZED = 2;
inline constexpr WPARAM WA_INACTIVE = 0;
inline constexpr WPARAM WA_ACTIVE = 1;
inline constexpr WPARAM SC_CLOSE = 0xF060;
inline constexpr LPARAM HTCLIENT = 1;
inline constexpr LPARAM HTCAPTION = 2;
inline constexpr WPARAM PBT_APMRESUMECRITICAL = 6;
inline constexpr WPARAM PBT_APMRESUMESUSPEND = 7;
inline constexpr WPARAM PBT_APMRESUMEAUTOMATIC = 18;

// Window styles.
inline constexpr DWORD WS_OVERLAPPED = 0x00000000;
inline constexpr DWORD WS_POPUP = 0x80000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_MINIMIZE = 0x20000000;
inline constexpr DWORD WS_MAXIMIZE = 0x01000000;
inline constexpr DWORD WS_CAPTION = 0x00C00000;
inline constexpr DWORD WS_BORDER = 0x00800000;
inline constexpr DWORD WS_SYSMENU = 0x00080000;
inline constexpr DWORD WS_THICKFRAME = 0x00040000;
inline constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
inline constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
inline constexpr DWORD WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
inline constexpr DWORD WS_EX_WINDOWEDGE = 0x00000100;
inline constexpr DWORD WS_EX_APPWINDOW = 0x00040000;
inline constexpr UINT CS_VREDRAW = 0x0001;
inline constexpr UINT CS_HREDRAW = 0x0002;
inline constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000u);

// ShowWindow commands and placement show states.
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_NORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_MAXIMIZE = 3;
inline constexpr int SW_SHOWNOACTIVATE = 4;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_SHOWMINNOACTIVE = 7;
inline constexpr int SW_SHOWNA = 8;
inline constexpr int SW_RESTORE = 9;

// SetWindowLongW indexes, SetWindowPos z-order and flags.
inline constexpr int GWL_STYLE = -16;
inline constexpr int GWL_EXSTYLE = -20;
inline HWND const HWND_TOP = nullptr;
inline HWND const HWND_BOTTOM = reinterpret_cast<HWND>(uintptr_t(1));
inline HWND const HWND_TOPMOST = reinterpret_cast<HWND>(~uintptr_t(0));
inline HWND const HWND_NOTOPMOST = reinterpret_cast<HWND>(~uintptr_t(1));
inline constexpr UINT SWP_NOSIZE = 0x0001;
inline constexpr UINT SWP_NOMOVE = 0x0002;
inline constexpr UINT SWP_NOZORDER = 0x0004;
inline constexpr UINT SWP_NOACTIVATE = 0x0010;
inline constexpr UINT SWP_FRAMECHANGED = 0x0020;
inline constexpr UINT SWP_SHOWWINDOW = 0x0040;
inline constexpr UINT SWP_HIDEWINDOW = 0x0080;

// PeekMessageW.
inline constexpr UINT PM_NOREMOVE = 0x0000;
inline constexpr UINT PM_REMOVE = 0x0001;

// Virtual-key codes (letters and digits are their ASCII capitals, 'A' and '0').
inline constexpr UINT VK_BACK = 0x08;
inline constexpr UINT VK_TAB = 0x09;
inline constexpr UINT VK_RETURN = 0x0D;
inline constexpr UINT VK_SHIFT = 0x10;
inline constexpr UINT VK_CONTROL = 0x11;
inline constexpr UINT VK_MENU = 0x12;
inline constexpr UINT VK_PAUSE = 0x13;
inline constexpr UINT VK_CAPITAL = 0x14;
inline constexpr UINT VK_ESCAPE = 0x1B;
inline constexpr UINT VK_SPACE = 0x20;
inline constexpr UINT VK_PRIOR = 0x21;
inline constexpr UINT VK_NEXT = 0x22;
inline constexpr UINT VK_END = 0x23;
inline constexpr UINT VK_HOME = 0x24;
inline constexpr UINT VK_LEFT = 0x25;
inline constexpr UINT VK_UP = 0x26;
inline constexpr UINT VK_RIGHT = 0x27;
inline constexpr UINT VK_DOWN = 0x28;
inline constexpr UINT VK_SNAPSHOT = 0x2C;
inline constexpr UINT VK_INSERT = 0x2D;
inline constexpr UINT VK_DELETE = 0x2E;
inline constexpr UINT VK_LWIN = 0x5B;
inline constexpr UINT VK_RWIN = 0x5C;
inline constexpr UINT VK_APPS = 0x5D;
inline constexpr UINT VK_NUMPAD0 = 0x60;
inline constexpr UINT VK_MULTIPLY = 0x6A;
inline constexpr UINT VK_ADD = 0x6B;
inline constexpr UINT VK_SUBTRACT = 0x6D;
inline constexpr UINT VK_DECIMAL = 0x6E;
inline constexpr UINT VK_DIVIDE = 0x6F;
inline constexpr UINT VK_F1 = 0x70;
inline constexpr UINT VK_F4 = 0x73;
inline constexpr UINT VK_F10 = 0x79;
inline constexpr UINT VK_F11 = 0x7A;
inline constexpr UINT VK_F12 = 0x7B;
inline constexpr UINT VK_NUMLOCK = 0x90;
inline constexpr UINT VK_SCROLL = 0x91;
inline constexpr UINT VK_LSHIFT = 0xA0;
inline constexpr UINT VK_RSHIFT = 0xA1;
inline constexpr UINT VK_LCONTROL = 0xA2;
inline constexpr UINT VK_RCONTROL = 0xA3;
inline constexpr UINT VK_LMENU = 0xA4;
inline constexpr UINT VK_RMENU = 0xA5;
inline constexpr UINT VK_OEM_1 = 0xBA;
inline constexpr UINT VK_OEM_PLUS = 0xBB;
inline constexpr UINT VK_OEM_COMMA = 0xBC;
inline constexpr UINT VK_OEM_MINUS = 0xBD;
inline constexpr UINT VK_OEM_PERIOD = 0xBE;
inline constexpr UINT VK_OEM_2 = 0xBF;
inline constexpr UINT VK_OEM_3 = 0xC0;
inline constexpr UINT VK_OEM_4 = 0xDB;
inline constexpr UINT VK_OEM_5 = 0xDC;
inline constexpr UINT VK_OEM_6 = 0xDD;
inline constexpr UINT VK_OEM_7 = 0xDE;
inline constexpr UINT VK_OEM_102 = 0xE2;

// MapVirtualKeyW kinds.
inline constexpr UINT MAPVK_VK_TO_VSC = 0;
inline constexpr UINT MAPVK_VSC_TO_VK = 1;

// Hot-key modifiers.
inline constexpr UINT MOD_ALT = 0x0001;
inline constexpr UINT MOD_CONTROL = 0x0002;
inline constexpr UINT MOD_SHIFT = 0x0004;
inline constexpr UINT MOD_WIN = 0x0008;
inline constexpr UINT MOD_NOREPEAT = 0x4000;

// Cursors, clipboard formats, global memory, system parameters, display changes.
inline LPCWSTR const IDC_ARROW = MAKEINTRESOURCEW(32512);
inline constexpr UINT CF_TEXT = 1;
inline constexpr UINT CF_UNICODETEXT = 13;
inline constexpr UINT GMEM_FIXED = 0x0000;
inline constexpr UINT GMEM_MOVEABLE = 0x0002;
inline constexpr UINT GMEM_ZEROINIT = 0x0040;
inline constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
inline constexpr UINT SPI_GETWHEELSCROLLLINES = 0x0068;
inline constexpr LONG DISP_CHANGE_SUCCESSFUL = 0;

// Class and window. CreateWindowExW takes the outer rectangle; a window with a caption or a
// sizing frame has 8 pixels of frame left, right and below and 31 pixels (frame and
// caption) above its client area (headless; SDL reports its own borders when a window
// manager draws them), WS_POPUP none. In full screen the client area is the whole display
// mode. A minimised window has an empty client area. Fault point "CreateWindowExW" (NULL
// with the armed code as last error). A second live window is refused.
ATOM RegisterClassExW(const WNDCLASSEXW* windowClass);
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
BOOL DestroyWindow(HWND window);
// Returns whether the window was visible before.
BOOL ShowWindow(HWND window, int command);
BOOL UpdateWindow(HWND window);
LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
BOOL PeekMessageW(MSG* message, HWND window, UINT filterMin, UINT filterMax, UINT remove);
BOOL TranslateMessage(const MSG* message);
LRESULT DispatchMessageW(const MSG* message);
BOOL IsWindow(HWND window);

// Geometry and state.
BOOL GetWindowRect(HWND window, RECT* rect);
BOOL GetClientRect(HWND window, RECT* rect);
BOOL GetWindowPlacement(HWND window, WINDOWPLACEMENT* placement);
BOOL IsIconic(HWND window);
BOOL IsZoomed(HWND window);
BOOL IsWindowVisible(HWND window);
LONG GetWindowLongW(HWND window, int index);
LONG SetWindowLongW(HWND window, int index, LONG value);
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);
HWND SetActiveWindow(HWND window);
HWND GetActiveWindow();
HWND GetFocus();
HWND GetForegroundWindow();
HWND GetDesktopWindow();
HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);

// Cursor. SetCursor(NULL) hides the cursor, any cursor shows it. ClipCursor confines the
// cursor to a screen rectangle (NULL releases it); positions are clamped to it.
HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name);
HICON LoadIconW(HINSTANCE instance, LPCWSTR name);
HCURSOR SetCursor(HCURSOR cursor);
BOOL GetCursorPos(POINT* point);
BOOL SetCursorPos(int x, int y);
BOOL ClipCursor(const RECT* rect);
BOOL GetClipCursor(RECT* rect);
BOOL ScreenToClient(HWND window, POINT* point);
BOOL ClientToScreen(HWND window, POINT* point);
BOOL PtInRect(const RECT* rect, POINT point);
BOOL SystemParametersInfoW(UINT action, UINT param, LPVOID value, UINT winIni);

// Keys and hot keys. A registered hot key turns its key-down into a posted WM_HOTKEY(id);
// that key-down and its character are not delivered.
UINT MapVirtualKeyW(UINT code, UINT mapType);
BOOL RegisterHotKey(HWND window, int id, UINT modifiers, UINT virtualKey);
BOOL UnregisterHotKey(HWND window, int id);
// The key state as of the last key message taken from the queue: bit 15 set while down.
short GetKeyState(int virtualKey);

// Clipboard: one text slot; CF_TEXT is UTF-8, CF_UNICODETEXT wide text; each is converted
// to the other on request. With the SDL backend the slot follows SDL's (the X selection).
BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
BOOL EmptyClipboard();
HANDLE GetClipboardData(UINT format);
HANDLE SetClipboardData(UINT format, HANDLE memory);
HGLOBAL GlobalAlloc(UINT flags, size_t bytes);
LPVOID GlobalLock(HGLOBAL memory);
BOOL GlobalUnlock(HGLOBAL memory);
size_t GlobalSize(HGLOBAL memory);
HGLOBAL GlobalFree(HGLOBAL memory);

// Returns DISP_CHANGE_SUCCESSFUL; each call is journalled.
LONG ChangeDisplaySettingsW(DEVMODEW* mode, DWORD flags);

namespace plat::win {

// The full-screen flag that the DXGI swap chain drives. Entering full screen gives the
// window the desktop rectangle, leaving it restores the rectangle from before; a changed
// client size sends WM_SIZE before the call returns.
void setFullscreenState(HWND window, bool fullscreen);
bool fullscreenState(HWND window);
// DXGI's ResizeTarget: in full screen the display mode (and so the window) takes the size;
// windowed, the client area does. Sends WM_SIZE when the client size changes.
void resizeTarget(HWND window, int width, int height);

// Counts a present of the window's swap chain. With BRK_AUTOQUIT_FRAMES=N, the Nth present
// since the window was created posts WM_SYSCOMMAND(SC_CLOSE) to it.
void notePresent();

// Whether presented frames of the window are shown on screen (the SDL backend's window).
bool showsFrames(HWND window);
// Shows a frame of 8-bit RGBA pixels (top row first) in the window's client area, scaled to
// it; false when the window shows no frames or the frame cannot be drawn.
bool showFrame(HWND window, const void* rgba, int width, int height, int pitch);
// The X display the window layer's windows are on (as XDisplayString names it); empty when
// headless or on another video driver. GPU devices made after the first window use it.
std::string x11Display();
// The X window of a window that shows frames, so a GPU device can present into it directly;
// 0 when there is none.
unsigned long x11Window(HWND window);

// The backend in use: "headless" or "sdl" (decided at the first window creation).
const char* windowBackend();

} // namespace plat::win
