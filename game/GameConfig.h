// The game configuration. (The least that the script host needs: the tips and the update
// from the scripts' tables.)
#pragma once

#include <lua.hpp>

#include <string>
#include <vector>

namespace QNL {

struct TipRecord {
    std::string icon;
    std::string text;
};

class GameConfig {
public:
    static GameConfig* getInstance();
    // Copies the configuration tables that the scripts defined into the records.
    void updateGameConfigs(lua_State* L);
    std::vector<TipRecord> copyTips() const { return tips; }

    std::vector<TipRecord> tips;
    int updates = 0;
};

} // namespace QNL
