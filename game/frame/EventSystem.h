// The queue of game events: posted from any thread, delivered once per frame by the frame job
// "Events" to the listeners, oldest first. (Stand-in: one listener list, which the queue fills
// with the map's forwarding to the script when it is made; the function-object handlers and
// the expected-event sequences come with the game-state code.)
#pragma once

#include "engine/core/TheSingleton.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>
#include <mutex>
#include <string>

namespace QNL {

// Live events of the queue; read without a lock.
extern std::atomic<uint64_t> queuedEventCount;

struct GameEvent {
    int id = 0;
    std::string text;
    // 0 unless given (addEventUID passes an object id).
    uint32_t data = 0;
};

class EventSystem : public TheSingleton<EventSystem> {
public:
    using Listener = std::function<void(const GameEvent&)>;

    // Registers the map's forwarding of events to the script.
    EventSystem();
    ~EventSystem();
    EventSystem(const EventSystem&) = delete;
    EventSystem& operator=(const EventSystem&) = delete;

    void post(int id, const std::string& text, uint32_t data = 0);
    // The queued events, oldest first, taken off the queue.
    std::deque<GameEvent> takeAll();
    // Takes the queued events and hands each, oldest first, to every listener in order; the
    // queue's lock is not held meanwhile, so events posted by a listener wait for the next
    // update.
    void update();
    void addListener(Listener listener);

private:
    std::mutex mutex_;
    std::deque<GameEvent> queue_;
    std::vector<Listener> listeners_;
};

// The body of the frame job "Events": the queue's update (guarded "EventSystem update").
void jobEvents(int);

// Posts a game event, creating the event system on first use.
void addEvent(int id, const std::string& text);
// The same with a data value.
void addEventUID(int id, const std::string& text, uint32_t data);

} // namespace QNL
