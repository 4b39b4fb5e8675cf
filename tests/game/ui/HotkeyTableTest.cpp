// The key bindings: display texts, the keys that can never be bound, the modifier rules of a
// binding and the default table.
#include <engine/gui/InputManager.h>
#include <game/ui/HotkeyTable.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

using namespace QNL;

TEST(HotkeyTable, settingAKeyDropsTheModifierItNamesAndWritesItsText) {
    const struct {
        int32_t key;
        bool shift, alt, control;
        const char* text;
        bool keptShift, keptAlt, keptControl;
    } cases[] = {
        {42, true, false, false, "lshift", false, false, false},
        {54, true, true, false, "alt+rshift", false, true, false},
        {29, false, false, true, "lctrl", false, false, false},
        {157, true, false, true, "shift+rctrl", true, false, false},
        {184, false, true, false, "ralt", false, false, false},
        {19, true, true, true, "ctrl+shift+alt+R", true, true, true},
        {58, false, false, true, "ctrl+", false, false, true},
        {84, false, false, false, "", false, false, false},
        {240, false, true, false, "alt+", false, true, false},
        {40, false, false, false, "\"", false, false, false},
        {156, false, false, false, "numenter", false, false, false},
    };
    for (const auto& c : cases) {
        Hotkey hotkey;
        hotkey.setKey(c.key, c.shift, c.alt, c.control);
        EXPECT_EQ(hotkey.text, c.text) << c.key;
        EXPECT_EQ(hotkey.key, c.key);
        EXPECT_EQ(hotkey.shift, c.keptShift) << c.key;
        EXPECT_EQ(hotkey.alt, c.keptAlt) << c.key;
        EXPECT_EQ(hotkey.control, c.keptControl) << c.key;
    }
}

TEST(HotkeyTable, reservedKeysHaveNoName) {
    for (int32_t key : {1, 58, 69, 86, 153, 197, 219, 237, 238, 255})
        EXPECT_TRUE(isReservedKey(key)) << key;
    for (int32_t key : {2, 19, 57, 84, 156, 211, 236 - 100})
        EXPECT_FALSE(isReservedKey(key)) << key;
    EXPECT_EQ(keyName(1), "");
    EXPECT_EQ(keyName(211), "del");
}

TEST(HotkeyTable, theDefaultsAreTheGamesBindingsWithoutModifiers) {
    const int32_t keys[] = {19, 42, 15, 30, 203, 32, 205, 17, 200, 31, 208, 18, 16, 78,
                            74, 42, 87, 57, 2,   3,  4,   5,  6,   7,  8,   9,  10};
    const HotkeyTable* table = HotkeyTable::getInstance();
    ASSERT_EQ(table->defaults.size(), std::size(keys) + HotkeyTable::toolEntryCount);
    ASSERT_EQ(HotkeyTable::firstToolEntry, std::size(keys));
    for (size_t i = 0; i < std::size(keys); ++i) {
        const Hotkey& hotkey = table->defaults[i];
        EXPECT_EQ(hotkey.key, keys[i]) << i;
        EXPECT_FALSE(hotkey.shift || hotkey.alt || hotkey.control) << i;
        EXPECT_EQ((hotkey.category & 2) != 0, i >= 16 || i == 0) << i;
    }
    EXPECT_EQ(table->defaults[0].text, "R");
    EXPECT_EQ(table->defaults[17].text, "space");
    EXPECT_EQ(table->defaults[13].text, "num+");
}

// Every tool has a key of its own that no other entry uses, with its own press callback.
TEST(HotkeyTable, eachToolKeyIsUniqueNamedAndBoundToItsOwnCallback) {
    HotkeyTable* table = HotkeyTable::getInstance();
    InputManager* input = InputManager::getInstance();
    table->bindKeyCallbacks();
    std::vector<InputManager::PressCallback> seen;
    for (size_t i = HotkeyTable::firstToolEntry; i < table->defaults.size(); ++i) {
        const Hotkey& tool = table->defaults[i];
        EXPECT_EQ(tool.category, 2) << i;
        EXPECT_FALSE(tool.text.empty()) << i;
        for (size_t j = 0; j < table->defaults.size(); ++j)
            EXPECT_TRUE(j == i || table->defaults[j].key != tool.key) << i << " shares its key with " << j;
        const InputManager::PressCallback callback = input->pressCallbacks[tool.key];
        ASSERT_NE(callback, nullptr) << i;
        EXPECT_EQ(std::count(seen.begin(), seen.end(), callback), 0) << i;
        seen.push_back(callback);
    }
    EXPECT_EQ(table->defaults[HotkeyTable::firstToolEntry].text, "B");
    // Outside a level a tool key does nothing.
    input->pressCallbacks[table->defaults[HotkeyTable::firstToolEntry].key]();
    table->unbindKeyCallbacks();
}

TEST(HotkeyTable, aBindingIsPressedWithEitherModifierKeyAndExtraModifiersDoNotBlockIt) {
    InputManager* input = InputManager::getInstance();
    uint8_t saved[256];
    std::copy(std::begin(input->keys), std::end(input->keys), saved);
    Hotkey hotkey;
    hotkey.setKey(25, false, false, true);
    const struct {
        std::initializer_list<int> down;
        bool pressed;
    } cases[] = {
        {{25}, false}, {{29, 25}, true}, {{157, 25}, true}, {{157, 42, 56, 25}, true}, {{29}, false},
    };
    for (const auto& c : cases) {
        std::fill(std::begin(input->keys), std::end(input->keys), uint8_t{0});
        for (int key : c.down)
            input->keys[key] = 0x80;
        EXPECT_EQ(hotkey.isPressed(), c.pressed) << c.down.size();
    }
    std::copy(std::begin(saved), std::end(saved), input->keys);
}
