// The keyboard and the mouse through DirectInput 8, read once per pass of the main loop and
// handed to plain handler functions stored in the tables below.
#pragma once

#include <plat/dinput.h>
#include <plat/win.h>

#include <cstdint>

namespace QNL {

class InputManager {
public:
    using KeyHandler = void (*)();
    using PressCallback = KeyHandler;
    using KeyFilter = bool (*)(int key);
    using WheelHandler = void (*)(int delta);
    using MoveHandler = void (*)(int dx, int dy);
    using ButtonHandler = void (*)(int button);
    using KeyboardHook = bool (*)(const unsigned char* keys, const unsigned char* prevKeys);

    // The one instance, made on first use and never deleted. Main thread only.
    static InputManager* getInstance();

    // Clears the filters, the hook, the mouse handlers, every key handler and the buttons.
    void reset();
    // Creates the DirectInput object, the keyboard and the mouse for the window and acquires
    // them; the third value is not used. Negative on failure (logged, devices given back).
    HRESULT init(HINSTANCE instance, HWND window, int unused = 0);
    // One poll: key handlers from the keyboard state, then every buffered mouse event.
    // E_FAIL without a device, the keyboard's code when it cannot be read, else 0.
    HRESULT processInput();
    // Unacquires and gives back the devices and the DirectInput object.
    void release();
    // The same for the window procedure; counts its calls.
    void deinit();

    uint8_t mouseButtons[8] = {};
    uint8_t keys[256] = {};
    uint8_t prevKeys[256] = {};
    KeyFilter releaseFilter = nullptr;
    KeyFilter pressFilter = nullptr;
    KeyHandler heldHandlers[256] = {};
    KeyHandler releasedHandlers[256] = {};
    KeyHandler pressedHandlers[256] = {};
    WheelHandler mouseWheelHandler = nullptr;
    MoveHandler mouseMoveHandler = nullptr;
    ButtonHandler mouseDownHandler = nullptr;
    ButtonHandler mouseUpHandler = nullptr;
    KeyboardHook keyboardHook = nullptr;
    IDirectInput8W* directInput = nullptr;
    IDirectInputDevice8W* keyboard = nullptr;
    IDirectInputDevice8W* mouse = nullptr;

    // The names the window procedure and the hot-key table use.
    uint8_t (&keyState)[256] = keys;
    uint8_t (&prevKeyState)[256] = prevKeys;
    PressCallback (&pressCallbacks)[256] = pressedHandlers;
    int deinitCount = 0;

private:
    InputManager();
    InputManager(const InputManager&) = delete;
    InputManager& operator=(const InputManager&) = delete;

    void pollKeys();
    bool readMouseEvent();
};

} // namespace QNL
