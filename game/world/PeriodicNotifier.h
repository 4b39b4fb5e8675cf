// A readiness that is spent by consume and comes back by itself after a period of game time:
// while the state is false, update adds the elapsed milliseconds, and when they reach the
// period the state turns true again with a notification.
#pragma once

#include "game/world/OneTimeNotifier.h"

#include <cstdint>

namespace QNL {

class PeriodicNotifier : public OneTimeNotifier<bool> {
public:
    // Ready (state true) with the period in milliseconds.
    explicit PeriodicNotifier(uint32_t period);

    // Spends the readiness: false when it was not ready.
    virtual bool consume();
    // A ready notifier ignores update.
    virtual void update(uint32_t dt);

    uint32_t getPeriod() const { return period; }
    uint32_t getElapsed() const { return elapsed; }
    // Sets state and elapsed time as a load finds them, without notifying.
    void restore(bool ready, uint32_t elapsedMs) {
        state = ready;
        elapsed = elapsedMs;
    }

protected:
    uint32_t period;
    uint32_t elapsed = 0;
};

} // namespace QNL
