#include "game/world/Game.h"

namespace QNL {

Game::Game() : GameLuaObject(0, "Game") {}

Game& Game::instance() {
    // Never destroyed: its script box would otherwise be released after the log and the
    // script machine are gone.
    static Game* game = new Game();
    return *game;
}

void Game::init() {
    info_.loadLimits();
    speedMode = 2;
    pauseCount = 0;
    eventCount = 0;
    alertCount = 0;
}

void Game::reset() {
    ++resets_;
    info_.reset();
    selectionValue = 0;
    selectionType = -1;
    gameMode = 0;
    workerControlled = nullptr;
    workerFollow = nullptr;
    selectedObject = nullptr;
    cameraManager_.reset();
    init();
}

void Game::setGameMode(uint32_t mode) {
    gameMode = mode;
    cameraManager_.switchCamera();
    if (mode == GAME_MODE_CITIZEN)
        selectObject(nullptr);
    actionManager_.setDefaultAction();
}

void Game::selectObject(BaseObject* object) {
    selectedObject = object;
    if (!object) {
        selectionValue = 0;
        selectionType = -1;
    }
}

bool Game::isActive(bool allowBackground) const {
    return deactivationMask == 0 || (allowBackground && deactivationMask == 16);
}

} // namespace QNL
