// The game's input registration: the input devices for the main window and the game's
// handlers in the input manager's tables.
#pragma once

namespace QNL {

// Creates the keyboard and mouse devices for appInstance and mainWindow and stores the
// game's handlers; false (nothing stored) when the devices cannot be created.
bool initInput();

// Mouse-move handler: brings the GUI's cursor position and the current tool up to date (and
// turns the camera by the deltas). Also called with (0, 0) when the window is activated.
void funcMouseMove(int dx, int dy);
// Calls of funcMouseMove so far.
int mouseMoveCount();

} // namespace QNL
