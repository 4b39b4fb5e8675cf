// Mod identifiers: the folder names of mods, which also go into script text.
#pragma once

#include <string>

namespace QNL {

// True for a plain folder name: not empty, not ".", and no "..", "/", "\\", quote or control
// character. Only such an identifier may name a folder under "mods" or go into script text.
bool isPlainModId(const std::string& id);

} // namespace QNL
