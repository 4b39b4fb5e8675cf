// Test controls of the window layer: input injected as the same neutral events that the
// SDL adapter produces, and the message-box journal.
#pragma once

#include <plat/win.h>

#include <cstdint>
#include <string>
#include <vector>

namespace plat::testing::win {

// Keys are given as SDL scancodes (SDL_SCANCODE_A = 4, ...; see keyScancode).
void injectKey(int sdlScancode, bool down, bool repeat = false);
// Presses and releases a key with modifiers held around it (by their scancodes).
void injectKeyPress(int sdlScancode, const std::vector<int>& modifiers = {});
void injectText(const std::string& utf8);
// Cursor position in client coordinates; xrel/yrel are the relative motion.
void injectMouseMove(int x, int y, int xrel = 0, int yrel = 0);
// button: 1 left, 2 middle, 3 right, 4 X1, 5 X2.
void injectMouseButton(int button, bool down);
void injectWheel(int y);
void injectFocus(bool gained);
void injectClose();
// An interactive resize to the client size, a move of the client origin.
void injectResize(int clientWidth, int clientHeight);
void injectMove(int clientX, int clientY);
void injectMinimise();
void injectMaximise();
void injectRestore();
void injectExpose();
void injectPowerResume();

// A shown top-level window of a plain class (default procedure), 800 x 600 at 0, 0.
HWND createPlainWindow();
// Takes, translates and dispatches every waiting message (WM_QUIT included).
void pumpMessages();

// The SDL scancode of a key by its SDL name ("A", "Left Shift", "Delete", "F4", ...); 0 if unknown.
int keyScancode(const std::string& sdlName);

struct MessageBoxRecord {
    std::string caption; // UTF-8
    std::string text;    // UTF-8
    UINT type = 0;
};
std::vector<MessageBoxRecord> messageBoxes();
void clearMessageBoxes();

// Display-mode changes made with ChangeDisplaySettingsW, in order (flags of each call).
std::vector<DWORD> displayChanges();

} // namespace plat::testing::win
