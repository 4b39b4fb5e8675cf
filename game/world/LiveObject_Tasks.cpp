#include "game/world/LiveObject.h"

#include "game/citizens/AiTaskQueue.h"
#include "game/citizens/Human.h"
#include "game/buildings/Building.h"
#include "game/citizens/MoveTask.h"
#include "game/citizens/TaskAttachModel.h"
#include "game/citizens/TaskBuildResourceReservation.h"
#include "game/citizens/TaskCallEvent.h"
#include "game/citizens/TaskDepositInventory.h"
#include "game/citizens/TaskDie.h"
#include "game/citizens/TaskDoWork.h"
#include "game/citizens/TaskPlayAnimation.h"
#include "game/citizens/TaskPlayAnimationOnce.h"
#include "game/citizens/TaskReserveLiveObject.h"
#include "game/citizens/TaskResetHint.h"
#include "game/citizens/TaskRetrieveFromStorage.h"
#include "game/citizens/TaskScript.h"
#include "game/citizens/TaskSetHint.h"
#include "game/citizens/TaskStand.h"
#include "game/citizens/TaskWait.h"
#include "game/citizens/TaskWalkTo.h"
#include "game/config/AnimalConfig.h"
#include "game/world/Animal.h"

#include <Navigation/PathAgent.h>

#include <engine/core/Guarded.h>
#include <engine/core/Log.h>
#include <engine/scene/SkeletalCharacter.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <thread>

namespace QNL {

void LiveObject::addTask(AiTask* task) {
    // A builder whose pool had no cell made no task.
    if (task)
        addTaskShared(std::shared_ptr<AiTask>(task));
}

bool LiveObject::addTaskShared(const std::shared_ptr<AiTask>& task) {
    std::lock_guard<std::recursive_mutex> lock(taskQueueMutex_);
    const bool queued = taskQueue_.push(task);
    publishTaskQueueState();
    return queued;
}

namespace {

constexpr uint8_t queueImportant = 1;
constexpr uint8_t queueDying = 2;
constexpr uint8_t queueHolding = 4;

} // namespace

void LiveObject::publishTaskQueueState() {
    const uint32_t count = taskQueue_.count();
    uint8_t state = count != 0 ? queueHolding : 0;
    if (count > 1 || (count == 1 && taskQueue_.front()->isImportant()))
        state |= queueImportant;
    if (count != 0 && taskQueue_.front()->isDieingTask())
        state |= queueDying;
    taskQueueState_.store(state, std::memory_order_release);
    frontTaskHint_.store(count != 0 ? taskQueue_.front().get() : nullptr, std::memory_order_relaxed);
}

namespace {

// Every line that holds a byte of the range; lines about to be written (a lock, a counter) are
// asked for with the intent to write, so that the write finds them owned already.
template <bool forWrite = false> void prefetchLines(const void* at, size_t bytes) {
    const uintptr_t end = reinterpret_cast<uintptr_t>(at) + bytes;
    for (uintptr_t line = reinterpret_cast<uintptr_t>(at) & ~uintptr_t{63}; line < end; line += 64)
        __builtin_prefetch(reinterpret_cast<const void*>(line), forWrite ? 1 : 0);
}

} // namespace

void LiveObject::prefetchOwnLines() const {
    // The queue's lock and count are written by every step.
    prefetchLines<true>(&taskQueueState_, 2 * 64);
    __builtin_prefetch(&taskQueue_.countRef(), 1);
    __builtin_prefetch(&agent_);
    __builtin_prefetch(&character_);
}

void LiveObject::prefetchDeathCheckLines() const {
    // The health and house are read under their locks.
    const char* const first = reinterpret_cast<const char*>(&age_);
    const char* const last = reinterpret_cast<const char*>(&flags_);
    prefetchLines<true>(first, static_cast<size_t>(last - first) + 1);
}

void LiveObject::prefetchStepData() const {
    // A task's step writes its times.
    if (const AiTask* task = frontTaskHint_.load(std::memory_order_relaxed))
        prefetchLines<true>(task, 2 * 64);
    // The whole agent: the position the tasks read is published at its end.
    if (agent_)
        prefetchLines(agent_, sizeof(PathAgent));
    if (const SkeletalCharacter* character = character_.get())
        character->prefetchFields();
}

void LiveObject::prefetchAnimationLine() const {
    if (const SkeletalCharacter* character = character_.get())
        character->prefetchCurrentLine();
}

void LiveObject::addTaskWait(uint64_t ms) {
    addTask(new TaskWait(this, ms));
}

void LiveObject::addTaskStand(uint64_t ms) {
    addTask(new TaskStand(this, ms));
}

void LiveObject::addTaskSetHint(const std::string& hint) {
    addTask(new TaskSetHint(this, hint));
}

void LiveObject::addTaskResetHint() {
    addTask(new TaskResetHint(this));
}

namespace {

// A script's empty animation name queues nothing (the tasks stop on one).
bool queuesAnimation(const std::string& animation) {
    if (!animation.empty())
        return true;
    QLOG_AS("AiTasks", 3) << "Animation name is empty!";
    return false;
}

} // namespace

void LiveObject::addTaskPlayAnimation(const std::string& animation, bool fromStart) {
    if (queuesAnimation(animation))
        addTask(new TaskPlayAnimation(this, animation, fromStart));
}

void LiveObject::addTaskPlayAnimationOnce(const std::string& animation, const std::string& sound) {
    if (queuesAnimation(animation))
        addTask(new TaskPlayAnimationOnce(this, animation, sound));
}

void LiveObject::addTaskAttachModel(const std::string& model) {
    addTask(new TaskAttachModel(this, model));
}

void LiveObject::addTaskWork(uint32_t ms, const std::string& animation, const std::string& sound) {
    addTask(new TaskDoWork(this, ms, animation, sound));
}

void LiveObject::addTaskWalkTo(const D3DXVECTOR3& target, const std::string& animation, float r, float max) {
    addTask(new TaskWalkTo(this, target, animation, r, max));
}

void LiveObject::addTaskWalkTo(const D3DXVECTOR3& target, const std::string& animation, float max) {
    addTask(new TaskWalkTo(this, target, animation, max));
}

namespace {

// A script's call with a null building queues nothing.
bool taskBuildingGiven(const Building* building, const char* builder) {
    if (building)
        return true;
    QLOG(0) << "ERROR! LiveObject." << builder << ": no building";
    return false;
}

} // namespace

void LiveObject::addTaskCallEvent(Building* building, const std::string& event, int32_t p1, int32_t p2) {
    if (taskBuildingGiven(building, "addTaskCallEvent"))
        addTask(new TaskCallEvent(this, building->getUID(), event, p1, p2));
}

void LiveObject::addTaskReserveLiveObject(ObjectUID target, bool reserve) {
    addTask(new TaskReserveLiveObject(this, target, reserve));
}

void LiveObject::addTaskDepositInventory(const Building& storage, const std::string& resource, unsigned count) {
    addTask(new TaskDepositInventory(this, storage.getUID(), {{resource, count}}));
}

void LiveObject::addTaskDepositInventory(Building* storage, const std::string& resource, unsigned count) {
    if (taskBuildingGiven(storage, "addTaskDepositInventory"))
        addTaskDepositInventory(*storage, resource, count);
}

void LiveObject::addTaskRetrieveFromStorage(ObjectUID storage, const std::string& resource, unsigned count) {
    addTask(new TaskRetrieveFromStorage(this, storage, {{resource, count}}));
}

void LiveObject::addTaskRetrieveFromStorage(const Building& storage, const std::string& resource, unsigned count) {
    addTaskRetrieveFromStorage(storage.getUID(), resource, count);
}

void LiveObject::addTaskBuildResourceReservation(Building* storage, const std::string& resource, int32_t count) {
    if (taskBuildingGiven(storage, "addTaskBuildResourceReservation"))
        addTask(new TaskBuildResourceReservation(this, storage->getUID(), resource, count));
}

void LiveObject::addScriptTask(TaskScript* task) {
    if (!task)
        return;
    task->dropScriptOwnership();
    // Held here too: a full queue frees what it refuses, and the owner's step on a worker may
    // end the task before "onInit" has run.
    const std::shared_ptr<AiTask> held(task);
    if (addTaskShared(held))
        task->callOnInit();
}

bool LiveObject::hasTaskWithTarget(ObjectUID storage) {
    std::lock_guard<std::recursive_mutex> lock(taskQueueMutex_);
    for (uint32_t i = 0; i < taskQueue_.count(); ++i) {
        const AiTask* task = taskQueue_.at(i).get();
        if (task->isRetrieveTask() && static_cast<const TaskRetrieveFromStorage*>(task)->getStorageId() == storage) {
            // The stepping task's state is its step's alone until the step returns.
            if (taskQueue_.front().get() == steppingTask_ && steppingThread_ != std::this_thread::get_id())
                frontFailPending_ = true;
            else
                taskQueue_.front()->fail();
            return true;
        }
    }
    return false;
}

namespace {

// Tasks taken out of a queue, front first; they end once the task-queue lock is released.
struct TakenTasks {
    std::array<std::shared_ptr<AiTask>, AiTaskQueue::slots> tasks;
    uint32_t count = 0;

    void takeAll(AiTaskQueue& queue) {
        while (queue.count() != 0)
            tasks[count++] = queue.takeFront();
    }
    // In the queue's order.
    void end() {
        for (uint32_t i = 0; i < count; ++i)
            tasks[i].reset();
        count = 0;
    }
};

} // namespace

void LiveObject::clearAllTasks() {
    TakenTasks taken;
    {
        std::lock_guard<std::recursive_mutex> lock(taskQueueMutex_);
        taken.takeAll(taskQueue_);
        publishTaskQueueState();
        if (agent_)
            agent_->resetTarget();
    }
    taken.end();
}

uint32_t LiveObject::getTasksCount() const {
    std::lock_guard<std::recursive_mutex> lock(taskQueueMutex_);
    return taskQueue_.count();
}

// Without the lock: the map tasks ask every citizen, several tasks at once.
bool LiveObject::haveImportantTask() const {
    return (taskQueueState_.load(std::memory_order_acquire) & queueImportant) != 0;
}

bool LiveObject::haveQueuedTasks() const {
    return (taskQueueState_.load(std::memory_order_acquire) & queueHolding) != 0;
}

bool LiveObject::isDieingTask() const {
    return (taskQueueState_.load(std::memory_order_acquire) & queueDying) != 0;
}

bool LiveObject::hasDyingTaskRun() const {
    std::lock_guard<std::recursive_mutex> lock(taskQueueMutex_);
    return taskQueue_.count() != 0 && taskQueue_.front()->isDieingTask() &&
           static_cast<const TaskDie*>(taskQueue_.front().get())->hasStarted();
}

bool LiveObject::hasMineTaskFor(ObjectUID target) const {
    std::lock_guard<std::recursive_mutex> lock(taskQueueMutex_);
    for (uint32_t i = 0; i < taskQueue_.count(); ++i)
        if (taskQueue_.at(i)->isMineTask(target))
            return true;
    return false;
}

std::string LiveObject::getTasksDescription() const {
    std::lock_guard<std::recursive_mutex> lock(taskQueueMutex_);
    std::string text = "tasks:";
    for (uint32_t i = 0; i < taskQueue_.count(); ++i)
        text += "\n\t" + taskQueue_.at(i)->getDescription();
    return text;
}

namespace {

// A guarded part of one task's turn; its context, with the task's class name, is only put
// together on failure.
template <class Name, class Step>
void guardedTaskPart(const SourceLocation& at, const Name& name, const char* part, Step&& step) {
    try {
        step();
    } catch (...) {
        failCurrentStep(at, "LiveObject.execCurrTask(" + name() + part);
    }
}

} // namespace

void LiveObject::execCurrTask(uint64_t elapsedMs) {
    guardedStep(QNL_HERE, "LiveObject.execCurrTask", [&] {
        bool first = true;
        // A task whose end queues a new one that ends at once (a script's) would loop for ever
        // within one turn: after as many tasks as the queue has slots, the rest waits for the
        // next turn.
        for (uint32_t turn = 0; turn < AiTaskQueue::slots; ++turn) {
            // Held while it runs: its step, or another thread, may clear the queue meanwhile.
            std::shared_ptr<AiTask> task;
            {
                std::lock_guard<std::recursive_mutex> lock(taskQueueMutex_);
                if (taskQueue_.count() == 0)
                    return;
                task = taskQueue_.front();
                steppingTask_ = task.get();
                steppingThread_ = std::this_thread::get_id();
            }
            // Most turns end with the task still running and never need its name.
            const auto describe = [&task] { return task->getTypeName(); };
            // Without the lock: a step may call scripts (see the header).
            guardedTaskPart(QNL_HERE, describe, " update)", [&] { task->execute(first ? elapsedMs : 0); });
            std::unique_lock<std::recursive_mutex> lock(taskQueueMutex_);
            steppingTask_ = nullptr;
            const bool failPending = frontFailPending_;
            frontFailPending_ = false;
            // A step that cleared the queue took its own task out: what it queued after waits
            // for the next turn. So does a queue that another thread cleared meanwhile.
            if (taskQueue_.count() == 0 || taskQueue_.front() != task)
                return;
            bool failed = false;
            bool finished = false;
            guardedTaskPart(QNL_HERE, describe, " check)", [&] {
                if (failPending)
                    task->fail();
                failed = task->isFailed();
                finished = !failed && task->isFinished();
            });
            if (!failed && !finished)
                return;
            if (failed) {
                // Taken while the task still exists: the release below ends it.
                const std::string name = task->getTypeName();
                const auto named = [&name] { return name; };
                TakenTasks others;
                guardedTaskPart(QNL_HERE, named, " check)", [&] {
                    taskQueue_.pop();
                    others.takeAll(taskQueue_);
                    publishTaskQueueState();
                });
                lock.unlock();
                // The failed task ends first, then the others in the queue's order.
                guardedTaskPart(QNL_HERE, named, " check)", [&] {
                    task.reset();
                    others.end();
                });
                return;
            }
            // A finished task leaves the queue before it ends, so that it is still there to
            // describe if the queue's step fails; then it ends, before the next task's step.
            guardedTaskPart(QNL_HERE, describe, " check)", [&] {
                taskQueue_.pop();
                publishTaskQueueState();
            });
            lock.unlock();
            task.reset();
            first = false;
        }
    });
}

void LiveObject::getOccupiedPoints(std::vector<OccupiedPoint>& points) const {
    guardedStep(QNL_HERE, "LiveObject.getOccupiedPoints", [&] {
        const D3DXVECTOR2 at = getPos();
        points.push_back(OccupiedPoint{getUID(), at.x, at.y});
        std::lock_guard<std::recursive_mutex> lock(taskQueueMutex_);
        for (uint32_t i = 0; i < taskQueue_.count(); ++i) {
            const AiTask* task = taskQueue_.at(i).get();
            if (!task->isMoveTask())
                continue;
            const D3DXVECTOR2 target = static_cast<const MoveTask*>(task)->getTargetPosition();
            points.push_back(OccupiedPoint{getUID(), target.x, target.y});
        }
    });
}

namespace {

// out = a * b for row-vector matrices (a point p lands at p * a * b).
D3DXMATRIX multiply(const D3DXMATRIX& a, const D3DXMATRIX& b) {
    D3DXMATRIX out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a.m[r][k] * b.m[k][c];
            out.m[r][c] = sum;
        }
    return out;
}

D3DXMATRIX translation(float x, float y, float z) {
    return D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1);
}

// A turn by a radians about (0, 1, 0), right-handed as glm's rotate.
D3DXMATRIX rotationY(float a) {
    const float c = std::cos(a), s = std::sin(a);
    return D3DXMATRIX(c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1);
}

} // namespace

void LiveObject::placeCharacter(float x, float y, float height, float yaw, const D3DXVECTOR3* offset) {
    // Row vectors: the rightmost factor of T(p) R(yaw) T(offset) applies first, so it
    // comes first here.
    D3DXMATRIX m = multiply(rotationY(yaw), translation(x, height, y));
    if (offset)
        m = multiply(translation(offset->x, offset->y, offset->z), m);
    if (character_)
        character_->setTransform(m);
}

void LiveObject::updateMesh() {
    const D3DXVECTOR2 at = getPos();
    const float yaw = getModelRotateAngle() - std::atan2(facingY_, facingX_);
    const float g = isVisible() ? height_.load() : hiddenHeight;
    bool riding = false;
    guardedStep(QNL_HERE, "LiveObject.updateMesh(check)", [&] {
        if (kind_ != 0)
            return;
        Animal* saddle = static_cast<Human*>(this)->getSaddleAnimal();
        if (!saddle)
            return;
        const D3DXVECTOR3 offset =
            isMale() ? saddle->getConfig()->saddleManHeight : saddle->getConfig()->saddleWomanHeight;
        placeCharacter(at.x, at.y, g, yaw, &offset);
        riding = true;
    });
    if (riding)
        return;
    guardedStep(QNL_HERE, "LiveObject.updateMesh(set)", [&] { placeCharacter(at.x, at.y, g, yaw, nullptr); });
}

} // namespace QNL
