// A task of a citizen's or an animal's queue: one primitive step of behaviour that its owner
// runs at the front of its queue, one step per tick, until the task sets finished (the owner
// pops it and starts the next one at once) or failed (the owner drops its whole queue).
// Every task is a cell of the task pool, is counted while it lives and may repeat a sound
// at its owner's position while it runs. Tasks are held by shared pointers; the owner's
// task-queue lock guards every queued task but the one whose step runs, which is its step's.
#pragma once

#include "game/script/GameLuaObject.h"

#include <engine/core/FixedObjectPool.h>

#include <plat/d3dx.h>

#include <pugixml.hpp>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace irrklang {
class ISound;
}

namespace QNL {

class LiveObject;

// The pool of every AI task: cells of 192 bytes cut from blocks of 1 MiB; any thread. Each
// thread keeps some free cells of its own (those it gave back, and runs of 32 taken at once),
// so that it seldom takes the pool's lock.
class AiTaskPool {
public:
    static constexpr size_t cellSize = 192;
    // One cell, or null when no block can be had.
    static void* allocate();
    static void free(void* cell);
    static FixedObjectPool<>& pool();
};

class AiTask : public GameLuaObject {
public:
    // Until a sound has played, the countdown keeps a silent task from starting one.
    static constexpr int64_t noSoundCountdown = 16777215;

    // Null when the pool has no cell: the new-expression then builds nothing.
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* cell) noexcept;

    AiTask(LiveObject* owner, std::string luaClassName);
    ~AiTask() override;

    void load(const pugi::xml_node& node) override;
    // Writes "name", "fi", "fa", "sp", "tt" and "sct"; a task adds its own keys after them.
    void save(pugi::xml_node& node) const override;

    virtual bool isMoveTask() const { return false; }
    virtual bool isImportant() const { return true; }
    virtual bool isDieingTask() const { return false; }
    // Whether the task mines that resource source.
    virtual bool isMineTask(ObjectUID) const { return false; }
    virtual bool isRetrieveTask() const { return false; }
    virtual std::string getDescription() const { return getTypeName(); }
    // The class's fixed name, also its saved "name".
    virtual std::string getTypeName() const = 0;
    // Sets failed and clears the owner's hint.
    virtual void fail();
    // One step of the task's work with the elapsed ms.
    virtual void doTask(uint64_t ms) = 0;
    // A loaded task, once every living object of the level is loaded: it redoes what its
    // making could not do for a target loaded after its owner. Under the owner's task-queue lock.
    virtual void onLevelLoaded() {}

    // The owner's step: doTask, then the time and the sound.
    void execute(uint64_t ms);
    // Starts the file at the owner's position; it replaces the task's sound.
    void playSound(const std::string& file);
    // The sound to repeat from the next step on.
    void setSound(const std::string& file);

    LiveObject* getOwner() const { return owner; }
    bool isFinished() const { return finished; }
    bool isFailed() const { return failed; }
    uint64_t getTotalTime() const { return totalTime; }
    int64_t getSoundCountdown() const { return soundCountdown; }
    const std::string& getSoundFile() const { return soundFile; }
    bool hasSound() const { return sound != nullptr; }

    // Existing tasks, for the object-counter report.
    static std::atomic<uint64_t> taskCounter;

protected:
    LiveObject* owner;
    uint64_t totalTime = 0;
    bool finished = false;
    bool failed = false;
    int64_t soundCountdown = noSoundCountdown;
    irrklang::ISound* sound = nullptr;
    std::string soundFile;

private:
    void stopSound();
};

// Decimal text of wide strings, for the save nodes. Text that does not start with a number
// reads as 0.
uint64_t parseUInt64W(const std::wstring& text);
std::wstring uint64ToWString(uint64_t value);
std::wstring int64ToWString(int64_t value);

} // namespace QNL
