#include "game/frame/EventSystem.h"

#include "game/map/GameMap.h"

#include <engine/core/Guarded.h>

namespace QNL {

std::atomic<uint64_t> queuedEventCount{0};

namespace {

std::mutex instanceMutex;

} // namespace

EventSystem::EventSystem() {
    listeners_.push_back([](const GameEvent& event) { GameMap::getInstance()->forwardEventToLua(event); });
}

EventSystem::~EventSystem() {
    queuedEventCount -= queue_.size();
    queue_.clear();
}

EventSystem* EventSystem::getInstance() {
    std::lock_guard<std::mutex> lock(instanceMutex);
    return TheSingleton<EventSystem>::getInstance();
}

void EventSystem::destroyInstance() {
    std::lock_guard<std::mutex> lock(instanceMutex);
    TheSingleton<EventSystem>::destroyInstance();
}

void EventSystem::post(uint32_t id, const std::string& text, uint32_t data) {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(GameEvent{id, text, data});
    ++queuedEventCount;
}

std::deque<GameEvent> EventSystem::takeAll() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::deque<GameEvent> taken;
    taken.swap(queue_);
    queuedEventCount -= taken.size();
    return taken;
}

size_t EventSystem::discardPending() { return takeAll().size(); }

void EventSystem::update() {
    const std::deque<GameEvent> events = takeAll();
    for (const GameEvent& event : events)
        for (const Listener& listener : listeners_)
            listener(event);
}

void EventSystem::addListener(Listener listener) {
    if (listener)
        listeners_.push_back(std::move(listener));
}

void jobEvents(int) {
    guardedStep(QNL_HERE, "EventSystem update", [] { EventSystem::getInstance()->update(); });
}

void addEvent(uint32_t id, const std::string& text) { EventSystem::getInstance()->post(id, text); }

void addEventUID(uint32_t id, const std::string& text, uint32_t data) {
    EventSystem::getInstance()->post(id, text, data);
}

void addEventUID(uint32_t id, uint32_t data) { EventSystem::getInstance()->post(id, std::to_string(data), data); }

} // namespace QNL
