#include "game/ui/Hotkey.h"

#include <engine/gui/InputManager.h>

#include <bitset>

namespace QNL {

namespace hotkey {

// Bit 7 of the key's state byte.
bool held(int32_t key) {
    return key >= 0 && key < 256 && (InputManager::getInstance()->keys[key] & 0x80) != 0;
}

} // namespace hotkey

Hotkey::Hotkey(int32_t key, int category) : category(category) {
    setKey(key, false, false, false);
}

void Hotkey::setKey(int32_t newKey, bool newShift, bool newAlt, bool newControl) {
    key = newKey;
    shift = (newKey == 42 || newKey == 54) ? false : newShift;
    alt = (newKey == 56 || newKey == 184) ? false : newAlt;
    control = (newKey == 29 || newKey == 157) ? false : newControl;
    text = getDisplayText(key, shift, alt, control);
}

bool Hotkey::areModifiersHeld() const {
    return (!control || hotkey::held(29) || hotkey::held(157)) && (!alt || hotkey::held(56) || hotkey::held(184)) &&
           (!shift || hotkey::held(42) || hotkey::held(54));
}

bool Hotkey::isPressed() const {
    return areModifiersHeld() && hotkey::held(key);
}

bool isReservedKey(int32_t key) {
    static const std::bitset<256> reserved = [] {
        std::bitset<256> set;
        for (int code : {1,   58,  69,  70,  86,  112, 115, 121, 123, 125, 126, 141, 144, 145, 146, 147,
                         148, 149, 150, 151, 153, 160, 161, 162, 164, 174, 176, 178, 179, 183, 197, 219,
                         220, 221, 222, 223, 227, 229, 230, 231, 232, 233, 234, 235, 236, 237})
            set.set(static_cast<size_t>(code));
        return set;
    }();
    return key > 237 || (key >= 0 && reserved.test(static_cast<size_t>(key)));
}

std::string keyName(int32_t key) {
    static const struct {
        int32_t key;
        const char* name;
    } names[] = {
        {2, "1"},        {3, "2"},       {4, "3"},         {5, "4"},        {6, "5"},       {7, "6"},
        {8, "7"},        {9, "8"},       {10, "9"},        {11, "0"},       {12, "-"},      {13, "="},
        {14, "back"},    {15, "tab"},    {16, "Q"},        {17, "W"},       {18, "E"},      {19, "R"},
        {20, "T"},       {21, "Y"},      {22, "U"},        {23, "I"},       {24, "O"},      {25, "P"},
        {26, "{"},       {27, "}"},      {28, "return"},   {29, "lctrl"},   {30, "A"},      {31, "S"},
        {32, "D"},       {33, "F"},      {34, "G"},        {35, "H"},       {36, "J"},      {37, "K"},
        {38, "L"},       {39, ":"},      {40, "\""},       {41, "`"},       {42, "lshift"}, {43, "\\"},
        {44, "Z"},       {45, "X"},      {46, "C"},        {47, "V"},       {48, "B"},      {49, "N"},
        {50, "M"},       {51, "<"},      {52, ">"},        {53, "/"},       {54, "rshift"}, {55, "num*"},
        {56, "lalt"},    {57, "space"},  {59, "F1"},       {60, "F2"},      {61, "F3"},     {62, "F4"},
        {63, "F5"},      {64, "F6"},     {65, "F7"},       {66, "F8"},      {67, "F9"},     {68, "F10"},
        {71, "num7"},    {72, "num8"},   {73, "num9"},     {74, "num-"},    {75, "num4"},   {76, "num5"},
        {77, "num6"},    {78, "num+"},   {79, "num1"},     {80, "num2"},    {81, "num3"},   {82, "num0"},
        {83, "numdel"},  {87, "F11"},    {88, "F12"},      {100, "F13"},    {101, "F14"},   {102, "F15"},
        {156, "numenter"}, {157, "rctrl"}, {181, "num/"},  {184, "ralt"},   {199, "home"},  {200, "up"},
        {201, "pageup"}, {203, "left"},  {205, "right"},   {207, "end"},    {208, "down"},  {209, "pagedown"},
        {210, "insert"}, {211, "del"},
    };
    if (isReservedKey(key))
        return std::string();
    for (const auto& entry : names)
        if (entry.key == key)
            return entry.name;
    return std::string();
}

std::string Hotkey::getDisplayText(int32_t key, bool shift, bool alt, bool control) {
    std::string text;
    if (control)
        text += "ctrl+";
    if (shift)
        text += "shift+";
    if (alt)
        text += "alt+";
    return text + keyName(key);
}

} // namespace QNL
