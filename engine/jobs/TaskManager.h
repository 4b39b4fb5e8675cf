// The one pool of worker threads that runs the posted jobs.
//
// Any thread posts jobs into a table of 8192 slots (at most 8191 pending). Each worker
// takes the first job in the table that is ready, runs it, records it in its history
// ring and wakes all idle workers. The task manager is made once by getInstance() and
// never destroyed; its workers are never stopped or joined.
//
// Lock order: the task-manager lock, then a job's dependency-list mutex (isReady). The
// lock is not held while a job runs, so a running job may post further jobs.
#pragma once

#include "engine/jobs/AsyncJob.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace QNL {

// The index of the task-manager worker running on this thread; -1 on every other thread.
extern thread_local int32_t currentWorkerIndex;

// Called once by each worker when it starts, when set. Set it before the task manager
// is made.
extern void (*workerStartHook)();

class TaskManager {
public:
    static constexpr unsigned taskSlots = 8192;
    static constexpr unsigned maxPendingTasks = taskSlots - 1;
    static constexpr unsigned historyRecords = 1024;

    // One finished or running job of a worker, as written into the crash task log.
    struct HistoryRecord {
        uint64_t startTicks;
        uint64_t endTicks;
        char name[AsyncJob::nameFieldSize];
    };
    static_assert(sizeof(HistoryRecord) == 40, "history records are 40 bytes");
    static constexpr std::size_t historyBytesPerWorker = historyRecords * sizeof(HistoryRecord);

    // One worker: its index, the number of jobs it has taken and the ring of its last
    // 1024 jobs. The history is written by the worker alone and read without a lock.
    class TaskExecuteThread {
    public:
        TaskExecuteThread(TaskManager* manager, unsigned index);
        TaskExecuteThread(const TaskExecuteThread&) = delete;
        TaskExecuteThread& operator=(const TaskExecuteThread&) = delete;

        // The worker loop; never returns.
        void operator()();

        unsigned index() const { return index_; }
        uint32_t runCount() const { return runCounter_.load(); }
        const HistoryRecord* history() const { return history_; }

    private:
        TaskManager* manager_;
        unsigned index_;
        std::atomic<uint32_t> runCounter_{0};
        HistoryRecord history_[historyRecords];
        std::shared_ptr<AsyncJob> job_;
    };

    // The process-wide task manager, made on the first call with one worker per
    // hardware thread (at least 2).
    static TaskManager* getInstance();

    // A task manager with one worker per reported hardware thread, at least 2. Only
    // getInstance() and tests make one; it is never destroyed.
    explicit TaskManager(unsigned hardwareThreads);
    ~TaskManager() = delete;
    TaskManager(const TaskManager&) = delete;
    TaskManager& operator=(const TaskManager&) = delete;

    // Appends the job and wakes one idle worker. Stops the program when the table would
    // hold more than 8191 jobs.
    void addTask(const std::shared_ptr<AsyncJob>& job);
    // Takes ownership of a newly made job, posts it and returns its shared pointer.
    std::shared_ptr<AsyncJob> addTask(AsyncJob* job);
    // Appends all jobs in order under one hold of the lock and wakes all idle workers.
    // Refuses the whole vector and stops the program when the table would overflow.
    void addTasks(const std::vector<std::shared_ptr<AsyncJob>>& jobs);

    // Copies every worker's history ring, worker 0 first, into a buffer owned by the task
    // manager and returns it. Takes no lock: a record may be copied half written.
    const uint8_t* copyTasks(uint64_t& now, unsigned& workers, unsigned& recordsPerWorker);

    // The number of pending jobs.
    unsigned taskCount() const { return taskCount_.load(); }
    // A copy of the pending jobs in slot order.
    std::vector<std::shared_ptr<AsyncJob>> pendingTasks() const;
    // The number of workers asleep waiting for a ready job.
    unsigned idleWorkers() const;
    const TaskExecuteThread& worker(unsigned index) const { return *workers_[index]; }

    // The number of workers; posters split object batches into this many jobs.
    const unsigned workerCount;

private:
    // Blocks until some pending job is ready, removes the first ready one and hands it out.
    void takeTask(std::shared_ptr<AsyncJob>& job);
    // Removes slot i, keeping the order of the rest. The lock is held.
    void eraseTask(unsigned i);
    // Wakes all idle workers after a finished job.
    void jobFinished();

    unsigned workerCount_;
    std::vector<std::thread> threads_;
    std::vector<TaskExecuteThread*> workers_;
    std::atomic<unsigned> taskCount_{0};
    std::shared_ptr<AsyncJob> tasks_[taskSlots];
    mutable std::mutex lock_;
    std::condition_variable wakeUp_;
    unsigned idleWorkers_ = 0;
    std::unique_ptr<uint8_t[]> historyCopy_;
};

} // namespace QNL
