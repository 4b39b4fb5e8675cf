// The mods of a session: their records, the player's list and their options.
#pragma once

#include <lua.hpp>

#include <string>
#include <vector>

namespace QNL {

struct ModInfo {
    explicit ModInfo(std::string modId);
    // 1 when the version text is the game's short version; 0 older, 2 newer, 4 unreadable,
    // 3 equal numbers in a different text.
    int checkGameVersion() const;
    std::string id;
    std::string name;
    std::string version;
};

// One record per piece of the setting "ModList" split at "|".
std::vector<ModInfo> readModList();

// Runs the mod's options file in L and reads every value of the table it returns.
bool loadModOptions(lua_State* L, std::vector<std::string>& options, unsigned flags, std::string& error,
                    const std::string& id);

// "{" + the options separated by "," + "}".
std::string modOptionsToText(const std::vector<std::string>& options);

} // namespace QNL
