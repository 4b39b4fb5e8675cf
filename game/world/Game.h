// The global game object with its game info. (The least that the shell and the script host
// need: the per-game values that init and reset set; camera, tools and the rest come with the
// game object.)
#pragma once

#include "game/config/GameInfo.h"
#include "game/script/GameLuaObject.h"

#include <cstdint>
#include <string>

namespace QNL {

class Game : public GameLuaObject {
public:
    Game();
    // The game object, made on first use.
    static Game& instance();
    GameInfo& getGameInfo() { return info_; }

    // Refreshes the game information and the per-game values.
    void init();
    // Resets the whole game object for a new game, ending with the work of init.
    void reset();
    int resetCount() const { return resets_; }

    // Read without a lock by the crash report and the tools.
    uint32_t gameMode = 0;
    uint32_t selectionValue = 0;
    int32_t selectionType = -1;
    // The per-game values that init sets.
    int32_t speedMode = 2;
    int32_t pauseCount = 0;
    int32_t eventCount = 0;
    int32_t alertCount = 0;

private:
    GameInfo info_;
    int resets_ = 0;
};

} // namespace QNL
