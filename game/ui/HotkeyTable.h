// The hot-key table: the current entries that the game consults and the default entries.
// (The least that the settings need: the entries and the press-callback binding.)
#pragma once

#include "game/ui/Hotkey.h"

#include <vector>

namespace QNL {

class HotkeyTable {
public:
    static HotkeyTable* getInstance();

    // Empties the input manager's press slot of every current key that owns a callback.
    void unbindKeyCallbacks();
    // Sets the press slots of entries 16, 17, 18 to 23 and 0, in this order.
    void bindKeyCallbacks();

    std::vector<Hotkey> current;
    std::vector<Hotkey> defaults;

private:
    HotkeyTable();
};

// Press callbacks of the hot keys that own one.
void btnBuildRotate();
void btnGuiVisibleDown();
void btnPause();
void btnAbility1();
void btnAbility2();
void btnAbility3();
void btnAbility4();
void btnAbility5();
void btnAbility6();

} // namespace QNL
