// The input devices. (The least that the window procedure needs: the button and key state
// that losing the focus clears, and releasing the devices; DirectInput comes with the input
// glue.)
#pragma once

#include <cstdint>

namespace QNL {

class InputManager {
public:
    static InputManager* getInstance();
    // Unacquires and releases the keyboard and mouse devices and the DirectInput object.
    void deinit();

    uint8_t mouseButtons[8] = {};
    uint8_t keyState[256] = {};
    uint8_t prevKeyState[256] = {};
    int deinitCount = 0;
    // Press callbacks: one slot per DirectInput key code, then four mouse slots.
    using PressCallback = void (*)();
    PressCallback pressCallbacks[256 + 4] = {};
};

// Brings the GUI's cursor position and the current tool up to date (and turns the camera by
// the deltas).
void funcMouseMove(int dx, int dy);
int mouseMoveCount();

} // namespace QNL
