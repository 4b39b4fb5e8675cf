#include "game/citizens/AiTaskQueue.h"

#include <engine/core/Log.h>

#include <string>

namespace QNL {

AiTaskQueue::~AiTaskQueue() {
    while (count_ != 0)
        pop();
}

void AiTaskQueue::push(const std::shared_ptr<AiTask>& task) {
    tasks_[count_] = task;
    ++count_;
    if (count_ == slots) {
        for (uint32_t i = 0; i < count_; ++i)
            QLOG(3) << "task " << i << ": " << tasks_[i]->getDescription();
        QLOG_STOP << "Too many AI tasks";
    }
}

void AiTaskQueue::pop() {
    if (count_ == 0)
        QLOG_STOP << "No tasks to pop";
    for (uint32_t i = 1; i < count_; ++i)
        tasks_[i - 1] = std::move(tasks_[i]);
    --count_;
    tasks_[count_].reset();
}

void AiTaskQueue::clear() {
    while (count_ != 0)
        pop();
}

void AiTaskQueue::save(pugi::xml_node node) const {
    pugi::xml_node tasks = node.append_child("tsks");
    for (uint32_t i = 0; i < count_; ++i)
        tasks_[i]->save(tasks.append_child(("t" + std::to_string(i)).c_str()));
}

} // namespace QNL
