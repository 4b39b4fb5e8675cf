// Mod identifiers: the folder names of mods, which also go into script text.
#pragma once

#include <string>

namespace QNL {

// True for a plain folder name: not empty, not ".", and no "..", "/", "\\", quote, "|" (the
// enabled list's separator) or control character. Only such an identifier may name a folder
// under "mods", go into script text or into the enabled list.
bool isPlainModId(const std::string& id);

} // namespace QNL
