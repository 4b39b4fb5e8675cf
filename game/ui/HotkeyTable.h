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
    // Sets the press slots of entries 16, 17, 18 to 23 and 0, in this order.
    void bindKeyCallbacks();

    std::vector<Hotkey> current;
    std::vector<Hotkey> defaults;

private:
    HotkeyTable();
};

// The press callback of the pause key (entry 17): toggles the game clock's pause while the
// entry's modifiers are held and the game is active. The other hot keys' callbacks are the
// game's input handlers (game/input/GameInput.h).
void btnPause();

} // namespace QNL
