// Neutral input events -> model changes and window messages; hot keys.
#include "win/KeyTable.h"
#include "win/WindowModel.h"

#include "base/Clock.h"

#include "plat/text.h"

namespace plat::win {

namespace {

std::mutex observersLock;
std::map<int, std::function<void(const InputEvent&)>>& observers() {
    static auto* table = new std::map<int, std::function<void(const InputEvent&)>>;
    return *table;
}
int nextObserver = 1;

bool held[512];
bool dropNextText = false; // the text of a key that became a hot key

bool eitherHeld(int left, int right) {
    return held[left] || held[right];
}
// SDL scancodes of the modifier keys.
bool altHeld() {
    return eitherHeld(226, 230);
}
bool ctrlHeld() {
    return eitherHeld(224, 228);
}
bool shiftHeld() {
    return eitherHeld(225, 229);
}
bool winHeld() {
    return eitherHeld(227, 231);
}

UINT heldModifiers() {
    return (altHeld() ? MOD_ALT : 0) | (ctrlHeld() ? MOD_CONTROL : 0) | (shiftHeld() ? MOD_SHIFT : 0) |
           (winHeld() ? MOD_WIN : 0);
}

bool takeHotKey(Window& window, const KeyInfo& key, bool repeat) {
    const UINT modifiers = heldModifiers();
    for (const auto& [id, hotKey] : window.hotKeys) {
        if (hotKey.vk != key.vk || (hotKey.modifiers & ~MOD_NOREPEAT) != modifiers)
            continue;
        if (!(repeat && (hotKey.modifiers & MOD_NOREPEAT)))
            postTo(window, WM_HOTKEY, static_cast<WPARAM>(id),
                   static_cast<LPARAM>(modifiers | (key.vk << 16)));
        return true;
    }
    return false;
}

void keyEvent(const InputEvent& event) {
    const bool wasDown = held[event.scancode & 511];
    held[event.scancode & 511] = event.down;
    dropNextText = false;
    const KeyInfo* key = keyBySdlScancode(event.scancode);
    Window* window = liveWindow();
    if (!key || !window)
        return;
    if (event.down && takeHotKey(*window, *key, event.repeat)) {
        dropNextText = true;
        return;
    }
    // Alt as it was for a key-up (so that releasing Alt is still a system key), as it is now
    // for a key-down; Ctrl with Alt makes an ordinary key.
    const bool alt = event.down ? altHeld() : (altHeld() || (key->vk == VK_MENU && wasDown));
    const bool system = key->vk == VK_F10 || (alt && !ctrlHeld());
    UINT message = event.down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    uint32_t flags = 1u | (key->scan << 16);
    if (key->extended)
        flags |= 1u << 24;
    if (alt)
        flags |= 1u << 29;
    if (!event.down || event.repeat)
        flags |= 1u << 30;
    if (!event.down)
        flags |= 1u << 31;
    postTo(*window, message, key->vk, static_cast<LPARAM>(static_cast<int32_t>(flags)));
}

void textEvent(const InputEvent& event) {
    if (dropNextText) {
        dropNextText = false;
        return;
    }
    Window* window = liveWindow();
    if (!window)
        return;
    for (wchar_t c : plat::base::utf8ToWide(event.text)) {
        uint32_t code = static_cast<uint32_t>(c);
        if (code >= 0x10000) {
            code -= 0x10000;
            postTo(*window, WM_CHAR, 0xD800 + (code >> 10), 1);
            postTo(*window, WM_CHAR, 0xDC00 + (code & 0x3FF), 1);
        } else {
            postTo(*window, WM_CHAR, code, 1);
        }
    }
}

void mouseMoveEvent(const InputEvent& event) {
    Window* window = liveWindow();
    if (!window)
        return;
    setCursorFromClient(*window, event.x, event.y);
    RECT client{};
    GetClientRect(window, &client);
    if (event.x >= 0 && event.y >= 0 && event.x < client.right && event.y < client.bottom)
        postTo(*window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window),
               static_cast<LPARAM>(HTCLIENT | (0x0200 << 16))); // WM_MOUSEMOVE in the high word
}

} // namespace

int addInputObserver(std::function<void(const InputEvent&)> observer) {
    std::lock_guard<std::mutex> lock(observersLock);
    observers()[nextObserver] = std::move(observer);
    return nextObserver++;
}

void removeInputObserver(int id) {
    std::lock_guard<std::mutex> lock(observersLock);
    observers().erase(id);
}

bool sdlKeyHeld(int sdlScancode) {
    return held[sdlScancode & 511];
}

void clearHeldKeys() {
    for (bool& key : held)
        key = false;
}

void deliverInput(InputEvent event) {
    if (!event.timeNs)
        event.timeNs = plat::base::clock::nowNanoseconds();
    std::map<int, std::function<void(const InputEvent&)>> current;
    {
        std::lock_guard<std::mutex> lock(observersLock);
        current = observers();
    }
    for (auto& [id, observer] : current)
        observer(event);

    using Kind = InputEvent::Kind;
    if (event.kind == Kind::Key)
        return keyEvent(event);
    if (event.kind == Kind::Text)
        return textEvent(event);
    if (event.kind == Kind::MouseMove)
        return mouseMoveEvent(event);
    Window* window = liveWindow();
    if (!window)
        return;
    switch (event.kind) {
    case Kind::FocusGained:
        changeFocus(*window, true, false);
        break;
    case Kind::FocusLost:
        changeFocus(*window, false, false);
        break;
    case Kind::Close:
        postTo(*window, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    case Kind::Resized:
        userResize(*window, event.x, event.y);
        break;
    case Kind::Moved:
        userMove(*window, event.x, event.y);
        break;
    case Kind::Minimised:
        userShowState(*window, ShowState::Minimised);
        break;
    case Kind::Maximised:
        userShowState(*window, ShowState::Maximised);
        break;
    case Kind::Restored:
        userShowState(*window, ShowState::Normal);
        break;
    case Kind::Exposed:
        postTo(*window, WM_PAINT, 0, 0);
        break;
    case Kind::PowerResume:
        postTo(*window, WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0);
        break;
    default:
        break; // buttons and the wheel go to the observers only
    }
}

} // namespace plat::win

using namespace plat::win;

BOOL RegisterHotKey(HWND handle, int id, UINT modifiers, UINT virtualKey) {
    Window* window = windowFromHandle(handle);
    if (!window || window->desktop)
        return FALSE;
    for (const auto& [otherId, hotKey] : window->hotKeys) {
        if (otherId != id && hotKey.vk == virtualKey &&
            (hotKey.modifiers & ~MOD_NOREPEAT) == (modifiers & ~MOD_NOREPEAT)) {
            SetLastError(ERROR_HOTKEY_ALREADY_REGISTERED);
            return FALSE;
        }
    }
    window->hotKeys[id] = HotKey{modifiers, virtualKey};
    return TRUE;
}

BOOL UnregisterHotKey(HWND handle, int id) {
    Window* window = windowFromHandle(handle);
    if (!window || !window->hotKeys.erase(id))
        return FALSE;
    return TRUE;
}
