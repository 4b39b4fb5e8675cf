#include "engine/gui/InputManager.h"

#include "engine/core/Guarded.h"
#include "engine/core/Log.h"

#include <cstring>

namespace QNL {

namespace {

bool isDown(uint8_t state) {
    return (state & 0x80) != 0;
}

bool mustReacquire(HRESULT result) {
    return result == DIERR_INPUTLOST || result == DIERR_NOTACQUIRED;
}

} // namespace

InputManager::InputManager() {
    reset();
}

InputManager* InputManager::getInstance() {
    static InputManager* manager = new InputManager();
    return manager;
}

void InputManager::reset() {
    releaseFilter = nullptr;
    pressFilter = nullptr;
    keyboardHook = nullptr;
    mouseWheelHandler = nullptr;
    mouseMoveHandler = nullptr;
    mouseDownHandler = nullptr;
    mouseUpHandler = nullptr;
    for (int key = 0; key < 256; ++key) {
        heldHandlers[key] = nullptr;
        releasedHandlers[key] = nullptr;
        pressedHandlers[key] = nullptr;
    }
    std::memset(mouseButtons, 0, sizeof mouseButtons);
}

HRESULT InputManager::init(HINSTANCE instance, HWND window, int) {
    if (directInput || keyboard || mouse) {
        release();
    }
    HRESULT result = DirectInput8Create(instance, 0x0800, IID_IDirectInput8W,
                                        reinterpret_cast<void**>(&directInput), nullptr);
    if (FAILED(result)) {
        QLOG(2) << "ERROR! Can't create input";
        return result;
    }
    auto failed = [&](const char* text) {
        QLOG(2) << text;
        release();
        return result;
    };

    result = directInput->CreateDevice(GUID_SysKeyboard, &keyboard, nullptr);
    if (FAILED(result)) {
        return failed("ERROR! Can't create keyboard device");
    }
    result = keyboard->SetDataFormat(&c_dfDIKeyboard);
    if (FAILED(result)) {
        return failed("ERROR! Can't set keyboard data format");
    }
    result = keyboard->SetCooperativeLevel(window, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND);
    if (FAILED(result)) {
        return failed("ERROR! Can't set keyboard cooperative level");
    }

    std::memset(keys, 0, sizeof keys);
    std::memset(prevKeys, 0, sizeof prevKeys);
    for (int key = 0; key < 256; ++key) {
        heldHandlers[key] = nullptr;
        releasedHandlers[key] = nullptr;
        pressedHandlers[key] = nullptr;
    }

    result = directInput->CreateDevice(GUID_SysMouse, &mouse, nullptr);
    if (FAILED(result)) {
        return failed("ERROR! Can't create mouse device");
    }
    result = mouse->SetDataFormat(&c_dfDIMouse);
    if (FAILED(result)) {
        return failed("ERROR! Can't set mouse data format");
    }
    result = mouse->SetCooperativeLevel(window, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND);
    if (FAILED(result)) {
        return failed("ERROR! Can't set mouse cooperative level");
    }
    DIPROPDWORD bufferSize{};
    bufferSize.diph.dwSize = sizeof(DIPROPDWORD);
    bufferSize.diph.dwHeaderSize = sizeof(DIPROPHEADER);
    bufferSize.diph.dwObj = 0;
    bufferSize.diph.dwHow = DIPH_DEVICE;
    bufferSize.dwData = 64;
    result = mouse->SetProperty(DIPROP_BUFFERSIZE, &bufferSize.diph);
    if (FAILED(result)) {
        return failed("ERROR! Can't set mouse property");
    }

    if (keyboard) {
        keyboard->Acquire();
    }
    if (mouse) {
        mouse->Acquire();
    }
    std::memset(mouseButtons, 0, sizeof mouseButtons);
    return result;
}

HRESULT InputManager::processInput() {
    if (!keyboard) {
        return E_FAIL;
    }
    HRESULT result = S_OK;
    guardedStep(QNL_HERE, [&] { result = keyboard->GetDeviceState(sizeof keys, keys); });
    if (FAILED(result)) {
        if (mustReacquire(result)) {
            keyboard->Acquire();
        }
        return result;
    }

    bool hooked = false;
    guardedStep(QNL_HERE, [&] { hooked = keyboardHook && keyboardHook(keys, prevKeys); });
    if (!hooked) {
        pollKeys();
    }
    std::memcpy(prevKeys, keys, sizeof keys);

    // A handler may have given the devices back; the mouse is looked at before each read.
    while (true) {
        if (!mouse) {
            return E_FAIL;
        }
        if (!readMouseEvent()) {
            return S_OK;
        }
    }
}

void InputManager::pollKeys() {
    for (int key = 0; key < 256; ++key) {
        guardedStep(QNL_HERE, [&] {
            if (isDown(keys[key]) && heldHandlers[key]) {
                heldHandlers[key]();
            }
            if (isDown(keys[key]) && !isDown(prevKeys[key])) {
                const bool allowed = !(pressFilter && pressFilter(key));
                if (pressedHandlers[key] && allowed) {
                    pressedHandlers[key]();
                }
            }
            if (isDown(keys[key])) {
                return;
            }
            if (isDown(prevKeys[key])) {
                const bool allowed = !(releaseFilter && releaseFilter(key));
                if (releasedHandlers[key] && allowed) {
                    releasedHandlers[key]();
                }
            }
        });
    }
}

// Reads and dispatches one buffered mouse event; false when the reading ends.
bool InputManager::readMouseEvent() {
    DIDEVICEOBJECTDATA event{};
    DWORD count = 1;
    const HRESULT result = mouse->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), &event, &count, 0);
    if (mustReacquire(result)) {
        mouse->Acquire();
        return false;
    }
    if (FAILED(result) || count == 0) {
        return false;
    }
    guardedStep(QNL_HERE, [&] {
        const int value = static_cast<int16_t>(event.dwData & 0xFFFF);
        if (event.dwOfs == DIMOFS_X) {
            if (mouseMoveHandler) {
                mouseMoveHandler(value, 0);
            }
        } else if (event.dwOfs == DIMOFS_Y) {
            if (mouseMoveHandler) {
                mouseMoveHandler(0, value);
            }
        } else if (event.dwOfs == DIMOFS_Z) {
            if (mouseWheelHandler) {
                mouseWheelHandler(value);
            }
        } else if (event.dwOfs >= DIMOFS_BUTTON0 && event.dwOfs <= DIMOFS_BUTTON7) {
            const int button = static_cast<int>(event.dwOfs - DIMOFS_BUTTON0);
            const bool down = (event.dwData & 0x80) != 0;
            mouseButtons[button] = down ? 1 : 0;
            if (down && mouseDownHandler) {
                mouseDownHandler(button);
            } else if (!down && mouseUpHandler) {
                mouseUpHandler(button);
            }
        }
    });
    return true;
}

void InputManager::release() {
    if (keyboard) {
        keyboard->Unacquire();
    }
    if (mouse) {
        mouse->Unacquire();
    }
    if (keyboard) {
        keyboard->Release();
        keyboard = nullptr;
    }
    if (mouse) {
        mouse->Release();
        mouse = nullptr;
    }
    if (directInput) {
        directInput->Release();
        directInput = nullptr;
    }
}

void InputManager::deinit() {
    ++deinitCount;
    release();
}

} // namespace QNL
