// The hot-key table: the current entries that the game consults and the default entries.
// (The least that the settings need: the entries and the press-callback binding.)
#pragma once

#include "game/ui/Hotkey.h"

#include <vector>

namespace QNL {

class HotkeyTable {
public:
    static HotkeyTable* getInstance();

    // Empties the input manager's press slot of every current key that owns a callback; the
    // fixed keys (Escape, Enter) get their own handler back.
    void unbindKeyCallbacks();
    // Sets the press slots of the tools' entries, then of entries 16, 17, 18 to 23 and 0, in
    // this order (a later one wins a shared key).
    void bindKeyCallbacks();

    // The player tools' keys follow the 27 fixed entries: entry firstToolEntry + i starts tool
    // i of the build menu's script (the map script's "onToolHotkey" with i).
    static constexpr size_t firstToolEntry = 27;
    static constexpr size_t toolEntryCount = 17;

    std::vector<Hotkey> current;
    std::vector<Hotkey> defaults;

private:
    HotkeyTable();
};

// The press callback of the pause key (entry 17): toggles the game clock's pause while the
// entry's modifiers are held and the game is active. The other hot keys' callbacks are the
// game's input handlers (game/input/GameInput.h).
void btnPause();
// A tool key: asks the map script for tool index while a level runs in city mode, the game is
// active and no edit box has the keyboard.
void toolHotkey(unsigned index);

} // namespace QNL
