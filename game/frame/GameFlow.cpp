#include "game/frame/GameFlow.h"

#include <atomic>

namespace QNL {

namespace {
std::atomic<int> gameState{1};
}

int getGameState() {
    return gameState;
}

void setGameState(int state) {
    gameState = state;
}

} // namespace QNL
