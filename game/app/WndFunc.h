// The game's one top-level window: class, creation, procedure, full screen and view size.
#pragma once

#include "game/app/Brackenmoor.h"

#include <plat/win.h>

#include <cstdint>
#include <memory>
#include <string>

namespace QNL {

class RenderView;

// The main window's state, written on the main thread only. The window and the view size
// are the render core's mainWindowHandle, windowClientWidth and windowClientHeight.
extern HWND& mainWindow;
extern HINSTANCE appInstance;
extern int& viewWidth;
extern int& viewHeight;

// Registers the window class of the main window (title, class name and icon from the string
// and icon resources 103, 109 and 107).
ATOM registerWindowClass(HINSTANCE instance);
ATOM registerMainWindowClass(HINSTANCE instance);
// Creates the main window at its saved place and size and shows it; 0 when it cannot be made.
int createMainWindow(HINSTANCE instance, int showCommand);
LRESULT wndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

bool isWindowMaximized();
bool isMouseOverWindow();
bool isFullscreenEnabled();
uint32_t getAppMemUsage();
// The GUI key code of a key message.
unsigned int toGuiScanCode(WPARAM wParam, LPARAM lParam);
// "type: <type>, name: <name>" of the GUI's active window, or empty text.
std::string describeActiveGuiWindow();
// The clipboard's CF_TEXT bytes, or empty text.
std::string getClipboardText();

// Stores the window's place and size (windowed and not minimised only).
void saveWindowSettings();
// Confines the cursor to the client area in full screen, releases it otherwise.
void clipMouse();

// Applies "FullscreenEnabled" to the swap chain and carries the new size everywhere.
void updateFullscreenMode();
// Carries the view size viewWidth by viewHeight through the swap chain, render targets, GUI
// and in-game windows.
void updateGraphicSettings();
// The stored graphics settings, once at start (needs the render view).
void loadGraphicSettings();

} // namespace QNL
