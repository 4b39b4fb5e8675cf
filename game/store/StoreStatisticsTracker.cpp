#include "game/store/StoreStatisticsTracker.h"

namespace QNL {

void StoreStatisticsTracker::onGameEvent(const GameEvent& event) {
    ++received_;
    last_ = event;
}

} // namespace QNL
