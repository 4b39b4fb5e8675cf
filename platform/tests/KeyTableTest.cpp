// The key table: every key the hot-key table names reaches its DirectInput code from its SDL
// key, and virtual keys map to set-1 scan codes.
#include <plat/testing/window.h>
#include <plat/win.h>

#include "platform/win/KeyTable.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

TEST(KeyTable, EveryNamedHotKeyHasItsDirectInputCode) {
    const std::vector<std::pair<const char*, UINT>> keys = {
        {"Escape", 1},
        {"1", 2},
        {"2", 3},
        {"3", 4},
        {"4", 5},
        {"5", 6},
        {"6", 7},
        {"7", 8},
        {"8", 9},
        {"9", 10},
        {"0", 11},
        {"-", 12},
        {"=", 13},
        {"Backspace", 14},
        {"Tab", 15},
        {"Q", 16},
        {"W", 17},
        {"E", 18},
        {"R", 19},
        {"T", 20},
        {"Y", 21},
        {"U", 22},
        {"I", 23},
        {"O", 24},
        {"P", 25},
        {"[", 26},
        {"]", 27},
        {"Return", 28},
        {"Left Ctrl", 29},
        {"A", 30},
        {"S", 31},
        {"D", 32},
        {"F", 33},
        {"G", 34},
        {"H", 35},
        {"J", 36},
        {"K", 37},
        {"L", 38},
        {";", 39},
        {"'", 40},
        {"`", 41},
        {"Left Shift", 42},
        {"\\", 43},
        {"Z", 44},
        {"X", 45},
        {"C", 46},
        {"V", 47},
        {"B", 48},
        {"N", 49},
        {"M", 50},
        {",", 51},
        {".", 52},
        {"/", 53},
        {"Right Shift", 54},
        {"Keypad *", 55},
        {"Left Alt", 56},
        {"Space", 57},
        {"CapsLock", 58},
        {"F1", 59},
        {"F2", 60},
        {"F3", 61},
        {"F4", 62},
        {"F5", 63},
        {"F6", 64},
        {"F7", 65},
        {"F8", 66},
        {"F9", 67},
        {"F10", 68},
        {"Keypad 7", 71},
        {"Keypad 8", 72},
        {"Keypad 9", 73},
        {"Keypad -", 74},
        {"Keypad 4", 75},
        {"Keypad 5", 76},
        {"Keypad 6", 77},
        {"Keypad +", 78},
        {"Keypad 1", 79},
        {"Keypad 2", 80},
        {"Keypad 3", 81},
        {"Keypad 0", 82},
        {"Keypad .", 83},
        {"F11", 87},
        {"F12", 88},
        {"F13", 100},
        {"F14", 101},
        {"F15", 102},
        {"Keypad Enter", 156},
        {"Right Ctrl", 157},
        {"Keypad /", 181},
        {"Right Alt", 184},
        {"Home", 199},
        {"Up", 200},
        {"PageUp", 201},
        {"Left", 203},
        {"Right", 205},
        {"End", 207},
        {"Down", 208},
        {"PageDown", 209},
        {"Insert", 210},
        {"Delete", 211},
    };
    for (const auto& [name, dik] : keys) {
        int scancode = plat::testing::win::keyScancode(name);
        ASSERT_NE(scancode, 0) << name;
        const plat::win::KeyInfo* key = plat::win::keyBySdlScancode(scancode);
        ASSERT_NE(key, nullptr) << name;
        EXPECT_EQ(key->dik(), dik) << name;
    }
}

TEST(KeyTable, VirtualKeysMapToScanCodes) {
    EXPECT_EQ(MapVirtualKeyW(VK_DELETE, MAPVK_VK_TO_VSC), 0x53u);
    EXPECT_EQ(MapVirtualKeyW(VK_RIGHT, MAPVK_VK_TO_VSC), 0x4Du);
    EXPECT_EQ(MapVirtualKeyW('A', MAPVK_VK_TO_VSC), 0x1Eu);
    EXPECT_EQ(MapVirtualKeyW(VK_SHIFT, MAPVK_VK_TO_VSC), 0x2Au);
    EXPECT_EQ(MapVirtualKeyW(VK_RETURN, MAPVK_VK_TO_VSC), 0x1Cu);
    EXPECT_EQ(MapVirtualKeyW(0x1E, MAPVK_VSC_TO_VK), UINT('A'));
    EXPECT_EQ(MapVirtualKeyW(0xFF, MAPVK_VK_TO_VSC), 0u);
}

} // namespace
