// The common frame of the script-table loaders: the script state they read, the opening of a
// global table with its warning, and the stream-like cutting of list texts.
#pragma once

#include <engine/lua/LuaTableReader.h>

#include <lua.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace QNL {

// The main state of the game's script machine (made on first use).
lua_State* configLuaState();

// True when the reader stands on a table; otherwise writes "warning: can't load config" and
// the table's name.
bool openConfigTable(const LuaTableReader& reader);

// The reader's next entry, as `nextEntry`. An entry that is no table ends the walk there: that
// writes "warning: ", the table's name, " entry [", its key and "] is no table, it and the
// entries after it are not loaded".
bool nextConfigEntry(LuaTableReader& reader);

// A text or a number field of the reader's current entry, as `toString` and `toNumber` read
// it; a value that is neither nil nor of that kind writes a warning naming the table, the
// entry, the key and the value's type, and the default applies.
std::string configText(LuaTableReader& reader, const std::string& key, const std::string& def);
float configNumber(LuaTableReader& reader, const std::string& key, float def);
// A table of name = count field, as `toIntMap` reads it; a value that is neither nil nor a
// table, and a count that is no number, write the same kind of warning.
std::map<std::string, int32_t> configIntMap(LuaTableReader& reader, const std::string& key);

// A factor read from an entry of a table must be a number of 0 or more: any other value (NaN,
// infinite, negative) writes a line naming the table, the entry and the key, and stops.
void checkFactor(float value, const char* table, const std::string& entry, const char* key);

// An integer field of an entry: a number (or a text Lua reads as one) cut toward zero, the
// default for anything else (a value that is neither nil nor a number writes a warning naming
// the table, the entry, the key and the value's type). A number that is no 32-bit integer (NaN, infinite, beyond the
// range) writes a line naming the table, the entry and the key, and stops.
int32_t configInt(const LuaStackValue& value, int32_t def, const char* table, const std::string& entry,
                  const char* key);
// The same for an unsigned field, which takes -2147483648 to 4294967295: a negative number
// becomes its 32-bit pattern (-1 reads 4294967295).
uint32_t configUint(const LuaStackValue& value, uint32_t def, const char* table, const std::string& entry,
                    const char* key);

// The pieces of a text cut at every separator, as a stream's line reading cuts them.
std::vector<std::string> splitTokens(const std::string& text, char separator);

} // namespace QNL
