#include "GameTime.h"

namespace QNL {

GameTime* GameTime::getInstance() {
    static GameTime* time = new GameTime();
    return time;
}

} // namespace QNL
