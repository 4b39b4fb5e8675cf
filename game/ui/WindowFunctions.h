// The game's handlers of GUI events that reach the root window, and the menu toggle.
#pragma once

#include <plat/d3dx.h>

#include <cstdint>
#include <string>

namespace CEGUI {
class EventArgs;
class Window;
} // namespace CEGUI

namespace QNL {

// Hides the menu when it is visible; otherwise, unless a save is being written, opens it
// modal with "Resume" and "Save" enabled only in game (game-flow state 2).
void showInGameMenu();

// A GUI edit box has the input focus (text is being typed).
bool isEditboxActive();

// Mouse input that no window took; each reports the event as handled. A press or release
// reaches the current tool's controller where the click mask allows it.
bool onNonGuiMouseDown(const CEGUI::EventArgs& args);
bool onNonGuiMouseUp(const CEGUI::EventArgs& args);
// Takes the keyboard focus from an edit box that has it.
bool onNonGuiClick(const CEGUI::EventArgs& args);
// The wheel over no window zooms the city camera: in for a change of 0 or more.
bool onNonGuiMouseWheel(const CEGUI::EventArgs& args);

// Gives the root window the handlers above. The root takes every press as a press: a quick
// second press at one place is no double click, which would never reach the tool.
void subscribeRootWindowEvents(CEGUI::Window& root);

// A line of the game log from native code, from any thread: dropped for the debug kind or
// without a log window.
void addUILog(const std::wstring& text, unsigned kind, unsigned colour, const D3DXVECTOR2* position = nullptr,
              uint32_t uid = 0);

} // namespace QNL
