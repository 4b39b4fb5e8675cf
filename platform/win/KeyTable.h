// The one key table: SDL scancode -> virtual-key code, set-1 scan code, extended flag and
// DirectInput code (the scan code, plus 0x80 for extended keys). It serves the key
// messages, TranslateMessage, MapVirtualKeyW and DirectInput.
#pragma once

#include "plat/win/types.h"

#include <vector>

namespace plat::win {

struct KeyInfo {
    int sdlScancode;
    UINT vk;   // as key messages carry it: VK_SHIFT, VK_CONTROL, VK_MENU for both sides
    UINT scan; // set-1 scan code without the extended prefix
    bool extended;
    UINT dik() const { return scan | (extended ? 0x80u : 0u); }
};

const std::vector<KeyInfo>& keyTable();
// The key of an SDL scancode, or null for keys without a code.
const KeyInfo* keyBySdlScancode(int sdlScancode);

} // namespace plat::win
