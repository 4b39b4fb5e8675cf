// SIGINT, SIGTERM and SIGHUP become a close request of the window: the handler records the first one,
// the message pump of the window's thread posts WM_CLOSE for it (MessageQueue.cpp).
#include "win/CloseSignals.h"

#include <signal.h>

#include <atomic>

namespace plat::win {

namespace {

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the signal handler may only touch lock-free atomics");

constexpr int closeSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int closeSignalCount = sizeof closeSignals / sizeof closeSignals[0];

// Set by the first signal caught and kept: every later one is ignored.
std::atomic<bool> seen{false};
// The first signal caught, until the pump takes it.
std::atomic<int> caught{0};

struct sigaction previous[closeSignalCount];
bool replaced[closeSignalCount] = {};

// Async-signal-safe: two lock-free atomic operations, errno untouched.
void onCloseSignal(int signo) {
    if (!seen.exchange(true))
        caught.store(signo);
}

} // namespace

void closeOnTerminationSignals() {
    for (int i = 0; i < closeSignalCount; ++i) {
        if (replaced[i])
            continue;
        struct sigaction current{};
        if (sigaction(closeSignals[i], nullptr, &current) != 0 || current.sa_handler == SIG_IGN)
            continue;
        struct sigaction action{};
        action.sa_handler = onCloseSignal;
        sigemptyset(&action.sa_mask);
        for (int other : closeSignals)
            sigaddset(&action.sa_mask, other);
        // Calls that other threads are blocked in go on after the handler.
        action.sa_flags = SA_RESTART;
        replaced[i] = sigaction(closeSignals[i], &action, &previous[i]) == 0;
    }
}

int takeCloseSignal() {
    return caught.exchange(0);
}

void restoreTerminationSignals() {
    for (int i = 0; i < closeSignalCount; ++i) {
        if (replaced[i])
            sigaction(closeSignals[i], &previous[i], nullptr);
        replaced[i] = false;
    }
    caught.store(0);
    seen.store(false);
}

} // namespace plat::win
