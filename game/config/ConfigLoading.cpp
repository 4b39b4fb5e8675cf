#include "game/config/ConfigLoading.h"

#include "game/script/GameLuaMachine.h"

#include <engine/core/Log.h>
#include <engine/core/StringUtils.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <sstream>
#include <string>

namespace QNL {

lua_State* configLuaState() {
    return GameLuaMachine::getInstance()->getMainState();
}

bool openConfigTable(const LuaTableReader& reader) {
    if (reader.isTable)
        return true;
    QLOG(0) << "warning: can't load config" << reader.name_;
    return false;
}

bool nextConfigEntry(LuaTableReader& reader) {
    if (reader.nextEntry())
        return true;
    // A walk at its end stands before the first entry again.
    if (reader.depth() == 3) {
        QLOG(0) << "warning: " << reader.name_ << " entry [" << reader.getKey()
                << "] is no table, it and the entries after it are not loaded";
    }
    return false;
}

namespace {

// Writes the warning when the field holds a value that is neither nil nor accepted; the
// entry's key was read before the field's value went on the stack.
template <class Accept>
void checkFieldType(const LuaTableReader& reader, const std::string& entry, const LuaStackValue& value,
                    const std::string& key, Accept accept, const char* needed, const std::string& def) {
    if (value.empty() || lua_gettop(value.state()) == 0)
        return;
    lua_State* L = value.state();
    if (lua_isnil(L, -1) || accept(L))
        return;
    QLOG(0) << "warning: " << reader.name_ << " entry [" << entry << "] has " << key << " of type "
            << lua_typename(L, lua_type(L, -1)) << ", " << needed << " is needed; " << def << " is used";
}

} // namespace

std::string configText(LuaTableReader& reader, const std::string& key, const std::string& def) {
    const std::string entry = reader.getKey();
    const LuaStackValue value = reader.getField(key);
    checkFieldType(
        reader, entry, value, key, [](lua_State* L) { return lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER; },
        "a text", "\"" + def + "\"");
    return value.toString(def);
}

float configNumber(LuaTableReader& reader, const std::string& key, float def) {
    const std::string entry = reader.getKey();
    const LuaStackValue value = reader.getField(key);
    std::ostringstream text;
    text << def;
    checkFieldType(reader, entry, value, key, [](lua_State* L) { return lua_isnumber(L, -1) != 0; }, "a number", text.str());
    return value.toNumber(def);
}

std::map<std::string, int32_t> configIntMap(LuaTableReader& reader, const std::string& key) {
    const std::string entry = reader.getKey();
    const LuaStackValue value = reader.getField(key);
    checkFieldType(reader, entry, value, key, [](lua_State* L) { return lua_istable(L, -1); }, "a table", "{}");
    if (value.empty() || lua_gettop(value.state()) == 0 || !lua_istable(value.state(), -1))
        return value.toIntMap();
    lua_State* L = value.state();
    lua_pushnil(L);
    while (lua_next(L, -2)) {
        if (lua_type(L, -1) != LUA_TNUMBER) {
            // A copy of the key: converting the traversal key in place would break the walk.
            lua_pushvalue(L, -2);
            const char* name = lua_tostring(L, -1);
            QLOG(0) << "warning: " << reader.name_ << " entry [" << entry << "] has " << key << " ["
                    << (name ? name : "") << "] of type " << lua_typename(L, lua_type(L, -2))
                    << ", a number is needed; 0 is used";
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
    }
    return value.toIntMap();
}

void checkFactor(float value, const char* table, const std::string& entry, const char* key) {
    if (!(value >= 0.0f && value <= std::numeric_limits<float>::max()))
        QLOG_STOP << "Error! " << table << " entry [" << entry << "] has " << key << " " << value
                  << ", a number of 0 or more is needed";
}

namespace {

// The whole number of a numeric field within [low, high], or the default when the field is
// missing or no number (a value of another type is named); any other number stops.
int64_t wholeNumber(const LuaStackValue& value, int64_t def, double low, double high, const char* table,
                    const std::string& entry, const char* key) {
    if (value.empty() || lua_gettop(value.state()) == 0)
        return def;
    lua_State* L = value.state();
    if (!lua_isnumber(L, -1)) {
        if (!lua_isnil(L, -1)) {
            QLOG(0) << "warning: " << table << " entry [" << entry << "] has " << key << " of type "
                    << lua_typename(L, lua_type(L, -1)) << ", a number is needed; " << def << " is used";
        }
        return def;
    }
    const double number = lua_tonumber(L, -1);
    const double whole = std::trunc(number);
    if (!(whole >= low && whole <= high))
        QLOG_STOP << "Error! " << table << " entry [" << entry << "] has " << key << " " << number
                  << ", a whole number of " << static_cast<int64_t>(low) << " to "
                  << static_cast<int64_t>(high) << " is needed";
    return static_cast<int64_t>(whole);
}

} // namespace

int32_t configInt(const LuaStackValue& value, int32_t def, const char* table, const std::string& entry,
                  const char* key) {
    return static_cast<int32_t>(wholeNumber(value, def, -2147483648.0, 2147483647.0, table, entry, key));
}

uint32_t configUint(const LuaStackValue& value, uint32_t def, const char* table, const std::string& entry,
                    const char* key) {
    return static_cast<uint32_t>(wholeNumber(value, def, -2147483648.0, 4294967295.0, table, entry, key));
}

std::vector<std::string> splitTokens(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    split(text, separator, pieces);
    return pieces;
}

} // namespace QNL
