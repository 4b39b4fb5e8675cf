// A cursor over one global script table: walks its entries or jumps to a named one, gives the
// current key and reads fields of the current value. Every step and its destruction leave
// the stack as it was before the reader was made.
#pragma once

#include "engine/lua/LuaStackValue.h"

#include <lua.hpp>

#include <string>

namespace QNL {

class LuaTableReader {
public:
    LuaTableReader(std::string name, lua_State* L);
    ~LuaTableReader();
    LuaTableReader(const LuaTableReader&) = delete;
    LuaTableReader& operator=(const LuaTableReader&) = delete;

    // The next entry in next order; true when there is one and its value is a table. A global
    // that is no table has no entries.
    bool nextEntry();
    // The entry key becomes the current one; true when its value is a table.
    bool findEntry(std::string key);
    // The current key when it is a string (or a number, as its text); else empty.
    std::string getKey() const;
    // The field name of the current value (or of the table before the first entry); nil for a
    // value that is no table.
    LuaStackValue getField(std::string name);

    int depth() const { return depth_; }

    std::string name_;
    int depth_ = 0;
    bool isTable = false;
    lua_State* L_;
};

} // namespace QNL
