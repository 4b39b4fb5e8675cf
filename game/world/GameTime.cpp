#include "game/world/GameTime.h"

#include <plat/win.h>

namespace QNL {

void GameTime::restartFrameTimer() {
    lastFrameTime = timeGetTime();
}

} // namespace QNL
