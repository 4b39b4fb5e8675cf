#include "win/KeyTable.h"

#include "plat/win/window.h"

namespace plat::win {

namespace {

// SDL scancodes are USB usage ids; they are spelled as numbers here so that the table
// needs no SDL header.
std::vector<KeyInfo> makeTable() {
    std::vector<KeyInfo> keys;
    auto add = [&](int sdl, UINT vk, UINT scan, bool extended = false) {
        keys.push_back({sdl, vk, scan, extended});
    };
    // Letters A-Z (SDL 4-29).
    static const UINT letterScans[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                         49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
    for (int i = 0; i < 26; ++i)
        add(4 + i, 'A' + i, letterScans[i]);
    // Digits 1-9, 0 (SDL 30-39): scan codes 2-11.
    for (int i = 0; i < 10; ++i)
        add(30 + i, i == 9 ? '0' : '1' + i, 2 + i);
    add(40, VK_RETURN, 28);
    add(41, VK_ESCAPE, 1);
    add(42, VK_BACK, 14);
    add(43, VK_TAB, 15);
    add(44, VK_SPACE, 57);
    add(45, VK_OEM_MINUS, 12);
    add(46, VK_OEM_PLUS, 13);
    add(47, VK_OEM_4, 26);
    add(48, VK_OEM_6, 27);
    add(49, VK_OEM_5, 43);
    add(50, VK_OEM_5, 43); // non-US hash sits where the backslash is
    add(51, VK_OEM_1, 39);
    add(52, VK_OEM_7, 40);
    add(53, VK_OEM_3, 41);
    add(54, VK_OEM_COMMA, 51);
    add(55, VK_OEM_PERIOD, 52);
    add(56, VK_OEM_2, 53);
    add(57, VK_CAPITAL, 58);
    for (int i = 0; i < 10; ++i) // F1-F10
        add(58 + i, VK_F1 + i, 59 + i);
    add(68, VK_F11, 87);
    add(69, VK_F12, 88);
    add(70, VK_SNAPSHOT, 55, true);
    add(71, VK_SCROLL, 70);
    add(72, VK_PAUSE, 69, true);
    add(73, VK_INSERT, 82, true);
    add(74, VK_HOME, 71, true);
    add(75, VK_PRIOR, 73, true);
    add(76, VK_DELETE, 83, true);
    add(77, VK_END, 79, true);
    add(78, VK_NEXT, 81, true);
    add(79, VK_RIGHT, 77, true);
    add(80, VK_LEFT, 75, true);
    add(81, VK_DOWN, 80, true);
    add(82, VK_UP, 72, true);
    add(83, VK_NUMLOCK, 69);
    add(84, VK_DIVIDE, 53, true);
    add(85, VK_MULTIPLY, 55);
    add(86, VK_SUBTRACT, 74);
    add(87, VK_ADD, 78);
    add(88, VK_RETURN, 28, true);
    static const UINT keypadScans[10] = {79, 80, 81, 75, 76, 77, 71, 72, 73, 82}; // 1-9, 0
    for (int i = 0; i < 10; ++i)
        add(89 + i, i == 9 ? VK_NUMPAD0 : VK_NUMPAD0 + 1 + i, keypadScans[i]);
    add(99, VK_DECIMAL, 83);
    add(100, VK_OEM_102, 86);
    add(101, VK_APPS, 93, true);
    add(104, VK_F12 + 1, 100); // F13-F15
    add(105, VK_F12 + 2, 101);
    add(106, VK_F12 + 3, 102);
    add(224, VK_CONTROL, 29);
    add(225, VK_SHIFT, 42);
    add(226, VK_MENU, 56);
    add(227, VK_LWIN, 91, true);
    add(228, VK_CONTROL, 29, true);
    add(229, VK_SHIFT, 54);
    add(230, VK_MENU, 56, true);
    add(231, VK_RWIN, 92, true);
    return keys;
}

} // namespace

const std::vector<KeyInfo>& keyTable() {
    static const std::vector<KeyInfo> table = makeTable();
    return table;
}

const KeyInfo* keyBySdlScancode(int sdlScancode) {
    for (const KeyInfo& key : keyTable())
        if (key.sdlScancode == sdlScancode)
            return &key;
    return nullptr;
}

} // namespace plat::win

UINT MapVirtualKeyW(UINT code, UINT mapType) {
    using namespace plat::win;
    // The first entry wins: the main Enter before keypad Enter, left modifiers before right.
    for (const KeyInfo& key : keyTable()) {
        if (mapType == MAPVK_VK_TO_VSC && key.vk == code)
            return key.scan;
        if (mapType == MAPVK_VSC_TO_VK && key.scan == code && !key.extended)
            return key.vk;
    }
    return 0;
}
