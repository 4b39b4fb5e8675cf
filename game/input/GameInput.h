// The game's input handlers: plain functions stored in the input manager's tables and called
// during its poll on the main thread. Each runs as one guarded step named after it.
//
// Mouse events go, in this order and under their own conditions, to the GUI, the current
// camera, the current tool and the tool's input controller. Device buttons 0 and 1 are the
// primary and the secondary button while mouseRightHanded is set, swapped otherwise.
#pragma once

namespace QNL {

// Sets up the input devices for appInstance and mainWindow, then stores the mouse handlers
// and the fixed key handlers (Escape, Enter, keypad Enter, Up, Down). False, with nothing
// stored, when the devices cannot be made.
bool initInput();
// The handler that initInput stores in the pressed table at a key (Escape, Enter, keypad
// Enter); null for the other keys. A hot key taken off one of these keys gives it back.
using KeyHandlerFunction = void (*)();
KeyHandlerFunction fixedPressedHandler(int key);

// Mouse handlers.
void funcMouseScroll(int delta);
void funcMouseMove(int dx, int dy);
void funcMouseDown(int button);
void funcMouseUp(int button);

// Fixed keys: Escape, Enter (and keypad Enter), Up and Down held, Up or Down released.
void btnMenuDown();
void btnEnter();
void btnPressedUp();
void btnPressedDown();
void btnUp();
// One step of the selection through the saved-games list "loads" that holds the focused
// item, at most one every 200 ms.
void guiListBoardControl(bool up);

// Hot keys, stored by the hot-key table at the keys the player bound.
void btnBuildRotate();
void btnGuiVisibleDown();
void btnAbility1();
void btnAbility2();
void btnAbility3();
void btnAbility4();
void btnAbility5();
void btnAbility6();

} // namespace QNL
