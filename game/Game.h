// The global game object with its game info. (The least that the script host needs; modes,
// selection and the rest come with the game object.)
#pragma once

#include "GameInfo.h"
#include "GameLuaObject.h"

#include <string>

namespace QNL {

class Game : public GameLuaObject {
public:
    Game();
    // The game object, made on first use.
    static Game& instance();
    GameInfo& getGameInfo() { return info_; }
    // Resets the session part of the game state: the game information and its limits.
    void reset();
    int resetCount() const { return resets_; }

private:
    GameInfo info_;
    int resets_ = 0;
};

} // namespace QNL
