#include "GameConfig.h"

namespace QNL {

GameConfig* GameConfig::getInstance() {
    static GameConfig* config = new GameConfig();
    return config;
}

void GameConfig::updateGameConfigs(lua_State*) {
    ++updates;
}

} // namespace QNL
