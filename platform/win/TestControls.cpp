// Test controls of the window layer: injected input goes the SDL adapter's way.
#include "plat/testing/window.h"

#include "win/WindowModel.h"

#include <SDL.h>

namespace plat::testing::win {

namespace {

using plat::win::InputEvent;
using Kind = InputEvent::Kind;

void deliver(Kind kind, int x = 0, int y = 0) {
    InputEvent event;
    event.kind = kind;
    event.x = x;
    event.y = y;
    plat::win::deliverInput(event);
}

} // namespace

void injectKey(int sdlScancode, bool down, bool repeat) {
    InputEvent event;
    event.kind = Kind::Key;
    event.scancode = sdlScancode;
    event.down = down;
    event.repeat = repeat;
    plat::win::deliverInput(event);
}

void injectKeyPress(int sdlScancode, const std::vector<int>& modifiers) {
    for (int modifier : modifiers)
        injectKey(modifier, true);
    injectKey(sdlScancode, true);
    injectKey(sdlScancode, false);
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it)
        injectKey(*it, false);
}

void injectText(const std::string& utf8) {
    InputEvent event;
    event.kind = Kind::Text;
    event.text = utf8;
    plat::win::deliverInput(event);
}

void injectMouseMove(int x, int y, int xrel, int yrel) {
    InputEvent event;
    event.kind = Kind::MouseMove;
    event.x = x;
    event.y = y;
    event.xrel = xrel;
    event.yrel = yrel;
    plat::win::deliverInput(event);
}

void injectMouseButton(int button, bool down) {
    InputEvent event;
    event.kind = Kind::MouseButton;
    event.button = button;
    event.down = down;
    plat::win::deliverInput(event);
}

void injectWheel(int y) {
    InputEvent event;
    event.kind = Kind::Wheel;
    event.wheel = y;
    plat::win::deliverInput(event);
}

void injectFocus(bool gained) {
    deliver(gained ? Kind::FocusGained : Kind::FocusLost);
}
void injectClose() {
    deliver(Kind::Close);
}
void injectResize(int clientWidth, int clientHeight) {
    deliver(Kind::Resized, clientWidth, clientHeight);
}
void injectMove(int clientX, int clientY) {
    deliver(Kind::Moved, clientX, clientY);
}
void injectMinimise() {
    deliver(Kind::Minimised);
}
void injectMaximise() {
    deliver(Kind::Maximised);
}
void injectRestore() {
    deliver(Kind::Restored);
}
void injectExpose() {
    deliver(Kind::Exposed);
}
void injectPowerResume() {
    deliver(Kind::PowerResume);
}

int keyScancode(const std::string& sdlName) {
    return SDL_GetScancodeFromName(sdlName.c_str());
}

namespace {

LRESULT plainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

HWND createPlainWindow() {
    static const ATOM registered = [] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = plainProc;
        windowClass.lpszClassName = L"PLAINTESTWINDOW";
        return RegisterClassExW(&windowClass);
    }();
    (void)registered;
    HWND window = CreateWindowExW(0, L"PLAINTESTWINDOW", L"Test", WS_OVERLAPPEDWINDOW, 0, 0, 800, 600, nullptr,
                                  nullptr, nullptr, nullptr);
    if (window) {
        ShowWindow(window, SW_SHOWDEFAULT);
        pumpMessages();
    }
    return window;
}

void pumpMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

} // namespace plat::testing::win
