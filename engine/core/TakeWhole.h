// Taking a queue whole under its mutex, to work through it outside the lock.
#pragma once

#include <mutex>

namespace QNL {

// The container's elements, moved out under the mutex; the container is left empty. What the
// work on them queues again (on this thread or another, under locks the work takes) goes into
// the emptied container for the next time, not into a wait on this mutex.
template <class Container, class Mutex> Container takeWhole(Mutex& mutex, Container& queue) {
    Container taken;
    std::lock_guard<Mutex> lock(mutex);
    taken.swap(queue);
    return taken;
}

} // namespace QNL
