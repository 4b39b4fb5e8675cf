#include "game/ui/HotkeyTable.h"

#include "game/input/CameraManager.h"
#include "game/input/GameInput.h"
#include "game/frame/GameFlow.h"
#include "game/map/GameMap.h"
#include "game/ui/WindowFunctions.h"
#include "game/world/Game.h"
#include "game/world/GameTime.h"

#include <engine/core/Guarded.h>
#include <engine/gui/InputManager.h>

#include <array>
#include <utility>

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

// The tools' keys, in the build menu script's tool order: the menu (B), road (F), road removal
// (G), pavement (H), pavement removal (J), level ground (K), terrain brush (L), collection (C),
// collection cancel (V), priority (P), building removal (del), field (N), animal move (M),
// slope (Z), ramp (X), hill (U), raise (I).
const int32_t toolKeys[] = {48, 33, 34, 35, 36, 37, 38, 46, 47, 25, 211, 49, 50, 44, 45, 22, 23};
static_assert(sizeof(toolKeys) / sizeof(toolKeys[0]) == HotkeyTable::toolEntryCount, "one key per tool");

template <unsigned Index>
void btnTool() {
    toolHotkey(Index);
}

template <unsigned... Index>
constexpr std::array<InputManager::PressCallback, sizeof...(Index)> toolCallbacks(std::integer_sequence<unsigned, Index...>) {
    return {btnTool<Index>...};
}

const auto toolPress = toolCallbacks(std::make_integer_sequence<unsigned, HotkeyTable::toolEntryCount>());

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
    for (const int32_t key : toolKeys) {
        defaults.emplace_back();
        defaults.back().category = 2;
        defaults.back().setKey(key, false, false, false);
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
    // The tools' keys first: a game binding moved onto a tool's key wins it.
    for (size_t i = 0; i < toolEntryCount && firstToolEntry + i < current.size(); ++i)
        setSlot(current[firstToolEntry + i].key, toolPress[i]);
    setSlot(current[16].key, btnGuiVisibleDown);
    setSlot(current[17].key, btnPause);
    const InputManager::PressCallback abilities[] = {btnAbility1, btnAbility2, btnAbility3,
                                                     btnAbility4, btnAbility5, btnAbility6};
    for (int i = 0; i < 6; ++i) {
        setSlot(current[18 + i].key, abilities[i]);
    }
    setSlot(current[0].key, btnBuildRotate);
}

void toolHotkey(unsigned index) {
    guardedStep(QNL_HERE, "toolHotkey", [index] {
        const std::vector<Hotkey>& keys = HotkeyTable::getInstance()->current;
        const size_t entry = HotkeyTable::firstToolEntry + index;
        if (entry >= keys.size() || !keys[entry].areModifiersHeld())
            return;
        Game& game = Game::instance();
        if (getGameState() != GAME_STATE_GAME || game.deactivateMask != 0 || static_cast<uint32_t>(game.gameMode) != GAME_MODE_CITY ||
            isEditboxActive() || !GameMap::hasInstance())
            return;
        GameMap* map = GameMap::getInstance();
        if (map->hasLuaMethod("onToolHotkey"))
            map->luaCall("onToolHotkey", index);
    });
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
