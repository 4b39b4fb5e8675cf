// A task of a citizen's or an animal's queue. Stand-in: its owner and step; every task
// comes from the task pool and is counted while it lives.
#pragma once

#include <engine/core/FixedObjectPool.h>

#include <atomic>
#include <cstdint>
#include <string>

namespace QNL {

// The pool of every AI task: cells of 192 bytes in blocks of 1 MiB.
class AiTaskPool {
public:
    static constexpr size_t cellSize = 192;
    static void* allocate();
    static void release(void* cell);
    static FixedObjectPool<>& pool();
};

class AiTask {
public:
    QNL_POOLED_ALLOCATION(AiTaskPool::pool())

    explicit AiTask(std::string luaClassName = std::string());
    virtual ~AiTask();
    AiTask(const AiTask&) = delete;
    AiTask& operator=(const AiTask&) = delete;

    const std::string& getLuaClassName() const { return luaClassName_; }

    // Existing tasks.
    static std::atomic<uint64_t> liveCount;

protected:
    std::string luaClassName_;
    void* owner_ = nullptr;
    int32_t step_ = 0;
};

} // namespace QNL
