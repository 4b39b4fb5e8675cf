// The global game object with its game info. (The least that the script host needs; modes,
// selection and the rest come with the game object.)
#pragma once

#include "GameLuaObject.h"

#include <string>

namespace QNL {

enum GameType : int { GAMETYPE_DEFAULT = 0, GAMETYPE_TUTORIAL = 1 };

struct StartGameInfo {
    int gameType = GAMETYPE_DEFAULT;
    std::string scenarioName;
};

struct GameInfo {
    StartGameInfo startInfo;
    std::string transferData;
    void setTransferData(const std::string& text) { transferData = text; }
};

class Game : public GameLuaObject {
public:
    Game();
    // The game object, made on first use.
    static Game& instance();
    GameInfo& getGameInfo() { return info_; }
    // Resets the session part of the game state.
    void reset();
    int resetCount() const { return resets_; }

private:
    GameInfo info_;
    int resets_ = 0;
};

} // namespace QNL
