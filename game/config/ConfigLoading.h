// The common frame of the script-table loaders: the script state they read, the opening of a
// global table with its warning, and the stream-like cutting of list texts.
#pragma once

#include <engine/lua/LuaTableReader.h>

#include <lua.hpp>

#include <string>
#include <vector>

namespace QNL {

// The main state of the game's script machine (made on first use).
lua_State* configLuaState();

// True when the reader stands on a table; otherwise writes "warning: can't load config" and
// the table's name.
bool openConfigTable(const LuaTableReader& reader);

// A factor read from an entry of a table must be a number of 0 or more: any other value (NaN,
// infinite, negative) writes a line naming the table, the entry and the key, and stops.
void checkFactor(float value, const char* table, const std::string& entry, const char* key);

// The pieces of a text cut at every separator, as a stream's line reading cuts them.
std::vector<std::string> splitTokens(const std::string& text, char separator);

} // namespace QNL
