#include "game/world/PeriodicNotifier.h"

namespace QNL {

PeriodicNotifier::PeriodicNotifier(uint32_t periodMs) : OneTimeNotifier<bool>(true), period(periodMs) {}

bool PeriodicNotifier::consume() {
    if (!state)
        return false;
    state = false;
    notify(false);
    elapsed = 0;
    return true;
}

void PeriodicNotifier::update(uint32_t dt) {
    if (state)
        return;
    elapsed += dt;
    if (elapsed >= period) {
        state = true;
        notify(true);
    }
}

} // namespace QNL
