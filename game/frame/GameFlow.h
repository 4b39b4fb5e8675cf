// The game-flow state: 1 menu, 2 game, 3 load requested, 4 loading, 5 create requested,
// 6 creating, 7 save requested, 8 saving. (The least that the window needs: the state.)
#pragma once

namespace QNL {

int getGameState();
void setGameState(int state);

} // namespace QNL
