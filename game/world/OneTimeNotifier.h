// A state that calls its callback when it changes. The map's warnings (food, warmth) and the
// readiness of abilities use it. No lock: the owner's threads take turns (see Ability).
#pragma once

#include <functional>

namespace QNL {

template <class T>
class OneTimeNotifier {
public:
    OneTimeNotifier() = default;
    explicit OneTimeNotifier(T initial) : state(initial) {}
    virtual ~OneTimeNotifier() = default;

    // Calls the callback with value; nothing without a callback.
    virtual void notify(T value) {
        if (callback)
            callback(value);
    }
    // Stores value and notifies when it differs from the state.
    void set(T value) {
        if (value == state)
            return;
        state = value;
        notify(value);
    }
    T getState() const { return state; }

    T state{};
    std::function<void(T)> callback;
};

} // namespace QNL
