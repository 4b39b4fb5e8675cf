#include "game/citizens/AiTaskQueue.h"

#include <engine/core/Log.h>

#include <string>
#include <utility>

// The queue's stops name the task base as their source.
#define AI_TASK_STOP ::QNL::LogLine("AiBaseTask", __LINE__, true).stream()

namespace QNL {

AiTaskQueue::~AiTaskQueue() {
    clear();
}

bool AiTaskQueue::push(const std::shared_ptr<AiTask>& task) {
    tasks_[count_] = task;
    ++count_;
    if (count_ < slots)
        return true;
    for (uint32_t i = 0; i < count_; ++i)
        QLOG(0) << "AiTask [" << tasks_[i]->getDescription() << "]";
    // A script that queues without end must not stop the game: the 40th task is refused.
    QLOG_AS("AiBaseTask", 3) << "Too many AI tasks";
    --count_;
    tasks_[count_].reset();
    return false;
}

void AiTaskQueue::pop() {
    if (count_ == 0) {
        AI_TASK_STOP << "No tasks to pop";
        return;
    }
    for (uint32_t i = 0; i + 1 < count_; ++i)
        tasks_[i] = std::move(tasks_[i + 1]);
    --count_;
    tasks_[count_].reset();
}

std::shared_ptr<AiTask> AiTaskQueue::takeFront() {
    if (count_ == 0) {
        AI_TASK_STOP << "No tasks to pop";
        return nullptr;
    }
    std::shared_ptr<AiTask> front = std::move(tasks_[0]);
    for (uint32_t i = 0; i + 1 < count_; ++i)
        tasks_[i] = std::move(tasks_[i + 1]);
    --count_;
    tasks_[count_].reset();
    return front;
}

void AiTaskQueue::clear() {
    while (count_ != 0)
        pop();
}

void AiTaskQueue::save(pugi::xml_node& node) const {
    pugi::xml_node tasks = node.append_child("tsks");
    for (uint32_t i = 0; i < count_; ++i) {
        pugi::xml_node entry = tasks.append_child(("t" + std::to_string(i)).c_str());
        tasks_[i]->save(entry);
    }
}

} // namespace QNL

#undef AI_TASK_STOP
