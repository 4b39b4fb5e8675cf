// The queue of game events. Stand-in: events are queued with their id and text; the
// handler tables and the dispatch come with the game-state code.
#pragma once

#include "engine/core/TheSingleton.h"

#include <atomic>
#include <cstdint>
#include <deque>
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
    EventSystem() = default;
    ~EventSystem();
    EventSystem(const EventSystem&) = delete;
    EventSystem& operator=(const EventSystem&) = delete;

    void post(int id, const std::string& text, uint32_t data = 0);
    // The queued events, oldest first, taken off the queue.
    std::deque<GameEvent> takeAll();

private:
    std::mutex mutex_;
    std::deque<GameEvent> queue_;
};

// Posts a game event, creating the event system on first use.
void addEvent(int id, const std::string& text);
// The same with a data value.
void addEventUID(int id, const std::string& text, uint32_t data);

} // namespace QNL
