#include "game/ui/Hotkey.h"

#include <engine/gui/InputManager.h>

namespace QNL {

namespace {

// Bit 7 of the key's state byte.
bool held(int32_t key) {
    return key >= 0 && key < 256 && (InputManager::getInstance()->keys[key] & 0x80) != 0;
}

} // namespace

Hotkey::Hotkey(int32_t key, int category) : category(category) {
    setKey(key, false, false, false);
}

void Hotkey::setKey(int32_t newKey, bool newShift, bool newAlt, bool newControl) {
    key = newKey;
    shift = (newKey == 42 || newKey == 54) ? false : newShift;
    alt = (newKey == 56 || newKey == 184) ? false : newAlt;
    control = (newKey == 29 || newKey == 157) ? false : newControl;
    text.clear();
    if (control) {
        text += "ctrl+";
    }
    if (shift) {
        text += "shift+";
    }
    if (alt) {
        text += "alt+";
    }
    text += keyName(key);
}

bool Hotkey::areModifiersHeld() const {
    return (!control || held(29) || held(157)) && (!alt || held(56) || held(184)) &&
           (!shift || held(42) || held(54));
}

bool Hotkey::isPressed() const {
    return areModifiersHeld() && held(key);
}

std::string keyName(int32_t key) {
    static const struct {
        int32_t key;
        const char* name;
    } names[] = {
        {2, "1"},       {3, "2"},      {4, "3"},       {5, "4"},      {6, "5"},      {7, "6"},
        {8, "7"},       {9, "8"},      {10, "9"},      {15, "tab"},   {16, "Q"},     {17, "W"},
        {18, "E"},      {19, "R"},     {29, "lctrl"},  {30, "A"},     {31, "S"},     {32, "D"},
        {42, "lshift"}, {44, "Z"},     {54, "rshift"}, {56, "lalt"},  {57, "space"}, {74, "num-"},
        {78, "num+"},   {87, "F11"},   {157, "rctrl"}, {184, "ralt"}, {200, "up"},   {203, "left"},
        {205, "right"}, {208, "down"},
    };
    for (const auto& entry : names) {
        if (entry.key == key) {
            return entry.name;
        }
    }
    return "key" + std::to_string(key);
}

} // namespace QNL
