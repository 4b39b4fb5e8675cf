#include "game/frame/EventSystem.h"

namespace QNL {

std::atomic<uint64_t> queuedEventCount{0};

EventSystem::~EventSystem() {
    queuedEventCount -= queue_.size();
    queue_.clear();
}

void EventSystem::post(int id, const std::string& text, uint32_t data) {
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

void addEvent(int id, const std::string& text) { EventSystem::getInstance()->post(id, text); }

void addEventUID(int id, const std::string& text, uint32_t data) { EventSystem::getInstance()->post(id, text, data); }

} // namespace QNL
