// The store platform's statistics and achievement tracker: it sees every game event after the
// script has. (Stand-in for the store platform: it counts the events it receives and keeps the
// last one; the statistics and achievements come with the store platform.)
//
// Threads: the event queue's frame job only; created on first use there.
#pragma once

#include "game/frame/EventSystem.h"

#include <engine/core/TheSingleton.h>

#include <cstdint>

namespace QNL {

class StoreStatisticsTracker : public TheSingleton<StoreStatisticsTracker> {
public:
    void onGameEvent(const GameEvent& event);

    uint64_t receivedCount() const { return received_; }
    const GameEvent& lastEvent() const { return last_; }

private:
    uint64_t received_ = 0;
    GameEvent last_;
};

} // namespace QNL
