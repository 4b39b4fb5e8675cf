// A task of a citizen's or an animal's queue: one step per slice until it sets its finished
// flag, or its failed flag (abort), which drops the rest of the queue with it. Every task
// comes from the task pool and is counted while it lives. (The task library of the citizens
// is a stand-in: the base and the few primitive tasks that living objects and animals
// queue.)
#pragma once

#include <engine/core/FixedObjectPool.h>

#include <plat/d3dx.h>

#include <pugixml.hpp>

#include <atomic>
#include <cstdint>
#include <string>

namespace QNL {

class LiveObject;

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
    explicit AiTask(LiveObject* owner);
    virtual ~AiTask();
    AiTask(const AiTask&) = delete;
    AiTask& operator=(const AiTask&) = delete;

    const std::string& getLuaClassName() const { return luaClassName_; }

    // The task's step with the elapsed ms; adds them to the task's time.
    void update(uint64_t elapsedMs);
    // Sets the failed flag.
    virtual void abort();
    // The task's class name, also its saved "name".
    virtual std::string getTypeName() const { return "AiTask"; }
    virtual bool isImportant() const { return true; }
    virtual bool isDieTask() const { return false; }
    // A walking task answers true with its target.
    virtual bool getWalkTarget(D3DXVECTOR3&) const { return false; }
    virtual bool isMineTaskFor(uint32_t) const { return false; }
    // A take-from-storage task answers true for its storage.
    virtual bool isRetrieveFrom(uint32_t) const { return false; }
    virtual std::string getDescription() const { return getTypeName(); }
    // Writes "name", "fi", "fa", "tt", "sp", "sct" and the task's own attributes.
    virtual void save(pugi::xml_node node) const;
    // Reads the common attributes back.
    virtual void load(pugi::xml_node node);

    bool isFinished() const { return finished_; }
    bool isFailed() const { return failed_; }
    uint64_t getElapsed() const { return elapsed_; }
    LiveObject* getOwner() const { return static_cast<LiveObject*>(owner_); }
    // 0 before the task's first step.
    int32_t getStep() const { return step_; }

    // Existing tasks.
    static std::atomic<uint64_t> liveCount;

protected:
    virtual void doTask(uint64_t) {}

    std::string luaClassName_;
    void* owner_ = nullptr;
    int32_t step_ = 0;
    bool finished_ = false;
    bool failed_ = false;
    uint64_t elapsed_ = 0;
    std::string soundName_;
    int64_t soundCountdown_ = 0;
};

} // namespace QNL
