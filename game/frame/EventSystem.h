// The queue of game events: posted from any thread, delivered once per in-game frame by the
// frame job "Events" to the handlers, oldest first. The one handler, registered when the
// queue is made, is the map's forwarding to the script and the store statistics.
//
// Threads: posts from any thread take the queue lock for one append; the update takes the
// whole backlog under the lock and dispatches without it, so a handler may post (delivered
// by the next update). The queue is made once even when threads post the first event
// together. A level that ends drops what it left pending (discardPending), so the next
// level never receives the old level's events.
#pragma once

#include "engine/core/TheSingleton.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace QNL {

// Events waiting in the queue; read without a lock.
extern std::atomic<uint64_t> queuedEventCount;

struct GameEvent {
    // What happened: the ids in use, or any a script posts.
    uint32_t id = 0;
    std::string text;
    // The object the event is about (0: none).
    uint32_t uid = 0;
};

class EventSystem : public TheSingleton<EventSystem> {
public:
    using Listener = std::function<void(const GameEvent&)>;

    // Registers the map's forwarding of events.
    EventSystem();
    ~EventSystem();
    EventSystem(const EventSystem&) = delete;
    EventSystem& operator=(const EventSystem&) = delete;

    // The queue, made on first use; safe from any thread.
    static EventSystem* getInstance();
    static void destroyInstance();

    void post(uint32_t id, const std::string& text, uint32_t data = 0);
    // The queued events, oldest first, taken off the queue.
    std::deque<GameEvent> takeAll();
    // Drops every pending event; returns how many.
    size_t discardPending();
    // Takes the queued events and hands each, oldest first, to every listener in order.
    void update();
    void addListener(Listener listener);

private:
    std::mutex mutex_;
    std::deque<GameEvent> queue_;
    std::vector<Listener> listeners_;
};

// The body of the frame job "Events": the queue's update (guarded "EventSystem update").
void jobEvents(int);

// Post a game event, creating the queue on first use.
void addEvent(uint32_t id, const std::string& text);
void addEventUID(uint32_t id, const std::string& text, uint32_t data);
// The text is the object id in decimal.
void addEventUID(uint32_t id, uint32_t data);

} // namespace QNL
