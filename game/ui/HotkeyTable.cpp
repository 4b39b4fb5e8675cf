#include "game/ui/HotkeyTable.h"

#include "game/input/GameInput.h"
#include "game/world/Game.h"
#include "game/world/GameTime.h"

#include <engine/core/Guarded.h>
#include <engine/gui/InputManager.h>

namespace QNL {

namespace {

const struct {
    int32_t key;
    int category;
} defaultEntries[] = {
    {19, 3}, {42, 1},  {15, 1}, {30, 1}, {203, 1}, {32, 1}, {205, 1}, {17, 1}, {200, 1},
    {31, 1}, {208, 1}, {18, 1}, {16, 1}, {78, 1},  {74, 1}, {42, 1},  {87, 2}, {57, 2},
    {2, 2},  {3, 2},   {4, 2},  {5, 2},  {6, 2},   {7, 2},  {8, 2},   {9, 2},  {10, 2},
};

void setSlot(int32_t key, InputManager::PressCallback callback) {
    if (key >= 0 && key < 256) {
        InputManager::getInstance()->pressCallbacks[key] = callback;
    }
}

} // namespace

HotkeyTable::HotkeyTable() {
    for (const auto& entry : defaultEntries) {
        defaults.emplace_back(entry.key, entry.category);
    }
    current = defaults;
}

HotkeyTable* HotkeyTable::getInstance() {
    static HotkeyTable* table = new HotkeyTable();
    return table;
}

void HotkeyTable::unbindKeyCallbacks() {
    for (const Hotkey& hotkey : current) {
        if (hotkey.category & 2) {
            setSlot(hotkey.key, fixedPressedHandler(hotkey.key));
        }
    }
}

void HotkeyTable::bindKeyCallbacks() {
    setSlot(current[16].key, btnGuiVisibleDown);
    setSlot(current[17].key, btnPause);
    const InputManager::PressCallback abilities[] = {btnAbility1, btnAbility2, btnAbility3,
                                                     btnAbility4, btnAbility5, btnAbility6};
    for (int i = 0; i < 6; ++i) {
        setSlot(current[18 + i].key, abilities[i]);
    }
    setSlot(current[0].key, btnBuildRotate);
}

void btnPause() {
    guardedStep(QNL_HERE, "pause", [] {
        const std::vector<Hotkey>& keys = HotkeyTable::getInstance()->current;
        if (keys.size() <= 17 || !keys[17].areModifiersHeld() || Game::instance().deactivateMask != 0)
            return;
        GameTime* clock = GameTime::getInstance();
        clock->setPause(!clock->isPause());
    });
}

} // namespace QNL
