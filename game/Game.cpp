#include "Game.h"

namespace QNL {

Game::Game() : GameLuaObject(0, "Game") {}

Game& Game::instance() {
    // Never destroyed: its script box would otherwise be released after the log and the
    // script machine are gone.
    static Game* game = new Game();
    return *game;
}

void Game::reset() {
    ++resets_;
    info_.reset();
    info_.loadLimits();
}

} // namespace QNL
