// The fixed-size queue of a living object's AI tasks: 40 slots, slot 0 the front. The push
// that fills the fortieth slot lists the tasks, logs "Too many AI tasks" and drops the new
// task again, so at most 39 tasks are held. Push and pop never allocate. No lock of its own: its owner guards it with its
// task-queue lock.
#pragma once

#include "game/citizens/AiTask.h"

#include <pugixml.hpp>

#include <array>
#include <cstdint>
#include <memory>

namespace QNL {

class AiTaskQueue {
public:
    static constexpr uint32_t slots = 40;

    AiTaskQueue() = default;
    // Pops until empty, so the tasks are destroyed front first.
    virtual ~AiTaskQueue();
    AiTaskQueue(const AiTaskQueue&) = delete;
    AiTaskQueue& operator=(const AiTaskQueue&) = delete;

    // False when the queue was full and refused the task.
    bool push(const std::shared_ptr<AiTask>& task);
    // Drops the front task; the others move forward in order. An empty queue stops.
    void pop();
    // Takes the front task out without ending it; the others move forward in order. An
    // empty queue stops.
    std::shared_ptr<AiTask> takeFront();
    // Pops until the queue is empty.
    void clear();
    uint32_t count() const { return count_; }
    // Where the count lives, for cache hints.
    const uint32_t& countRef() const { return count_; }
    const std::shared_ptr<AiTask>& front() const { return tasks_[0]; }
    const std::shared_ptr<AiTask>& at(uint32_t i) const { return tasks_[i]; }
    // Appends the child "tsks" to node with "t0", "t1", ... from the front.
    virtual void save(pugi::xml_node& node) const;

private:
    std::array<std::shared_ptr<AiTask>, slots> tasks_;
    uint32_t count_ = 0;
};

} // namespace QNL
