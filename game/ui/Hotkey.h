// One hot-key entry: its key (a DirectInput scan code), the modifiers it needs and its text.
#pragma once

#include <cstdint>
#include <string>

namespace QNL {

class Hotkey {
public:
    Hotkey() = default;
    Hotkey(int32_t key, int category);

    // Stores the key and the flags, dropping a flag that names the key itself.
    void setKey(int32_t key, bool shift, bool alt, bool control);

    // Every modifier the entry needs is held in the input manager's key state (others may be
    // held as well).
    bool areModifiersHeld() const;
    // The modifiers are held and the key is down.
    bool isPressed() const;
    // The binding as the player reads it: "ctrl+", "shift+", "alt+" in this order, then the
    // key's name (none for a reserved or unnamed key).
    static std::string getDisplayText(int32_t key, bool shift, bool alt, bool control);

    std::string text;
    int32_t key = 0;
    bool shift = false;
    bool alt = false;
    bool control = false;
    // Bit of value 2: the key owns a press callback.
    int category = 0;
};

// The display name of a key code ("R", "lshift", "F11"...); empty for a reserved key or one
// without a name.
std::string keyName(int32_t key);
// Keys that can never be bound: Escape, the lock keys, system and media keys, and every code
// above 237.
bool isReservedKey(int32_t key);

} // namespace QNL
