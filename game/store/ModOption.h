// A mod's options: the descriptors its "options.lua" returns and their text form, which the
// user setting "ModOptions_" + id keeps and the scripts receive in MOD_OPTIONS.
//
// Threads: the caller's Lua state, used without its lock while no other thread runs scripts
// in it (the level thread at the start of a session).
#pragma once

#include <lua.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace QNL {

enum ModOptionType : uint32_t {
    MOD_OPTION_BOOLEAN = 0,
    MOD_OPTION_INT = 1,
    MOD_OPTION_NUMBER = 2,
    MOD_OPTION_STRING = 3,
    MOD_OPTION_ENUM = 4,
    MOD_OPTION_UNKNOWN = 0xFFFFFFFFu,
};

struct ModOption {
    // Fills the option from the descriptor table on top of the stack; its key lies below it.
    void readFromLua(lua_State* L);
    // key + " = " + the value text; empty for an option of unknown type.
    std::string toString() const;

    std::string key;
    ModOptionType type = MOD_OPTION_UNKNOWN;
    int32_t index = 0;
    std::string name;
    std::string tooltip;
    std::string value;
};

// Runs "mods/<id>/options.lua" in L and appends one option per descriptor; on failure sets
// `error` ("Options file not exist", the Lua error, "Invalid options file") and returns false.
// Rows for the options window are not made here: `widgets` must be false.
bool loadModOptions(bool widgets, std::string& error, const std::string& id, lua_State* L,
                    std::vector<ModOption>& options);

// "{" + the options' texts joined by "," + "}".
std::string modOptionsToString(const std::vector<ModOption>& options);

} // namespace QNL
