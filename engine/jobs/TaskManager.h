// The one pool of worker threads that runs the posted jobs.
//
// Any thread posts jobs into a table of 8192 slots (at most 8191 pending). A posted job
// whose dependencies are unfinished waits as a follower of each of them; the last of them
// to finish marks it ready and wakes a worker, except that a worker finishing the job it took
// wakes one for the first follower it readies only when it takes another job next. Posters
// fill the slots round
// the table, so slot order counted from the posting position is posting order: a worker takes
// the first ready job in that order without a lock, runs it and records it in its history
// ring; an idle worker spins briefly, then sleeps until a post or a finished dependency
// makes a job ready. A poster leaves one job to each spinning worker and wakes up to two
// sleepers for the rest (one with two workers); a worker that takes a job while more are ready
// wakes as many more.
// The task manager is made once by getInstance() and never destroyed; its workers are never
// stopped or joined.
//
// Locks: none for sleeping: a sleeper reads the wake-up count before its last look and sleeps
// on that word while the count stands, and a waker raises the count and wakes sleepers on the
// word. The limit lock guards the worker limit for parked workers; each
// slot has a spin flag around its job pointer; a job whose own isReady() still refuses after
// its dependencies are done waits in the polled list under its own lock, and is tested again
// once it is listed, at every post and after every finished job. Lock order: the polled-list
// lock, then a job's dependency-list mutex. No lock is held while a job runs, so a running
// job may post further jobs.
#pragma once

#include "engine/jobs/AsyncJob.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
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
    static constexpr uint32_t noSlot = ~0u;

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
        friend class TaskManager;

        TaskManager* manager_;
        unsigned index_;
        // The follower that the job this worker took readied first and queued without a
        // wake-up, this worker being about to look for its next job; noSlot when none.
        uint32_t unwokenSlot_;
        // The jobs this worker has taken out of the table; written by the worker alone.
        alignas(64) std::atomic<uint64_t> taken_{0};
        std::atomic<uint32_t> runCounter_{0};
        HistoryRecord history_[historyRecords];
        std::shared_ptr<AsyncJob> job_;
    };

    // The process-wide task manager, made on the first call with one worker per
    // hardware thread (at least 2).
    static TaskManager* getInstance();
    // The one getInstance() has made, or null; takes no lock and allocates nothing (for a
    // crash report, whose thread may hold any lock).
    static TaskManager* existingInstance();

    // A task manager with one worker per reported hardware thread, at least 2. Only
    // getInstance() and tests make one; it is never destroyed.
    explicit TaskManager(unsigned hardwareThreads);
    ~TaskManager() = delete;
    TaskManager(const TaskManager&) = delete;
    TaskManager& operator=(const TaskManager&) = delete;

    // Appends the job and wakes an idle worker when the job is ready. Stops the program
    // when the table would hold more than 8191 jobs.
    void addTask(const std::shared_ptr<AsyncJob>& job);
    // Takes ownership of a newly made job, posts it and returns its shared pointer.
    std::shared_ptr<AsyncJob> addTask(AsyncJob* job);
    // Appends all jobs in order and wakes as many idle workers as jobs became ready; also
    // tests the polled jobs again. Refuses the whole vector and stops the program when the
    // table would overflow.
    void addTasks(const std::vector<std::shared_ptr<AsyncJob>>& jobs);

    // A hint that up to n jobs are about to be posted: wakes as many sleeping workers, which
    // look for jobs a while (as after a finished job) before they sleep again. For a poster
    // that has a little work of its own to do first; the hint changes no job's order.
    void rouseWorkers(unsigned n);

    // Runs on the calling thread, in list order, every job of the list that is ready and not
    // yet taken by a worker, again until none is left, then waits for every job of the list,
    // last first. For a poster that would otherwise only wait for its jobs.
    void runTasksAndWait(const std::vector<std::shared_ptr<AsyncJob>>& jobs);
    // Runs the jobs, none of them posted, on the calling thread in list order, each reported
    // on failure as a worker reports its jobs. For a batch too small to be worth a hand-over;
    // the list's order must satisfy its dependencies.
    static void runTasksHere(const std::vector<std::shared_ptr<AsyncJob>>& jobs);

    // Copies every worker's history ring, worker 0 first, into a buffer owned by the task
    // manager and returns it. Takes no lock: a record may be copied half written.
    const uint8_t* copyTasks(uint64_t& now, unsigned& workers, unsigned& recordsPerWorker);

    // The number of pending jobs.
    unsigned taskCount() const;
    // A copy of the pending jobs in slot order.
    std::vector<std::shared_ptr<AsyncJob>> pendingTasks() const;
    // Heap bytes the table keeps for dependency links: each slot keeps room for the most
    // unfinished dependencies it has held beyond the first two, whose links stand in the slot.
    // Call it while no job is pending.
    std::size_t dependencyLinkBytes() const;
    // The number of workers asleep waiting for a ready job, each counted from just before its
    // sleep (parked workers are not counted).
    unsigned idleWorkers() const;

    // For measurements: lets only workers 0 to n - 1 take jobs (the others park until the
    // limit is lifted) and makes runTasksAndWait on a thread that is no worker of this manager
    // only wait, so that n threads in all run the posted jobs. 0, or workerCount and more,
    // lifts the limit. Call it while no job is pending.
    void limitWorkers(unsigned n);
    // The number of workers that take jobs: workerCount unless limited.
    unsigned activeWorkers() const { return activeWorkers_.load(std::memory_order_relaxed); }
    const TaskExecuteThread& worker(unsigned index) const { return *workers_[index]; }

    // The number of workers; posters split object batches into at most this many jobs.
    const unsigned workerCount;

private:
    friend class AsyncJob;

    // The slots of the ready jobs, a bit per slot in 64-bit words, and a summary bit per word
    // that is set while the word may hold a set bit. A taker looks for the first set bit from
    // a given slot round the table and claims it by clearing it; no lock.
    class ReadySlots {
    public:
        // Slots to be set together, all in one word: a poster sets its batch's slots with one
        // change of the word.
        struct Batch {
            unsigned word = wordCount;
            uint64_t bits = 0;
        };

        ReadySlots();
        void set(uint32_t slot);
        // Adds the slot to the batch, setting the batch's slots first when the slot's word is
        // another.
        void add(Batch& batch, uint32_t slot);
        void flush(Batch& batch);
        // Claims the first set slot among the `count` slots from `from` round the table; false
        // when none of them is set. A quick look trusts the summary, which may lag a moment
        // behind a set bit; a thorough one reads every word. Without `claim` it only finds it.
        bool takeFirst(uint32_t from, uint32_t count, bool thorough, uint32_t& slot, bool claim = true);

        static constexpr unsigned wordBits = 64;
        static constexpr unsigned wordCount = taskSlots / wordBits;

    private:
        static constexpr unsigned summaryCount = wordCount / wordBits;
        // The words from the given one, round the table, up to the first one marked in the
        // summary; wordCount when none is.
        static unsigned unmarkedWords(const uint64_t* summary, unsigned word);
        void setBits(unsigned word, uint64_t bits);

        std::unique_ptr<std::atomic<uint64_t>[]> words_;
        alignas(64) std::atomic<uint64_t> summary_[summaryCount];
    };

    // One table slot: the pending job, its posting number and its unfinished dependencies
    // (plus one while it is being posted). The spin flag guards the job pointer.
    // Its follower nodes are linked into the lists of the job's unfinished dependencies: the
    // first two stand in the slot, the rest in a vector that keeps its capacity.
    // Two cache lines: the first holds what a finishing dependency reads and changes (the
    // count, the nodes and the job for its readiness test), the second what the poster and the
    // taker use; the threads finishing one slot's dependencies do not slow the neighbouring
    // slots.
    static constexpr unsigned inlineFollowers = 2;
    struct alignas(64) Slot {
        std::atomic<int> waitCount{0};
        AsyncJob::Follower firstFollowers[inlineFollowers];
        // The job, for its readiness test: set by the post, read only while the job is not
        // yet queued.
        AsyncJob* waitingJob = nullptr;
        alignas(64) std::atomic<bool> busy{false};
        // Held from the post until a worker takes the slot's number from the ready slots.
        std::atomic<bool> used{false};
        std::shared_ptr<AsyncJob> job;
        uint64_t postNumber = 0;
        std::vector<AsyncJob::Follower> moreFollowers;
    };
    static_assert(sizeof(Slot) == 128, "a slot is two cache lines");
    class SlotGuard;

    // Counts n more pending jobs; stops the program when the table would overflow.
    void reserveSlots(std::size_t n);
    // The jobs all workers have taken out of the table.
    uint64_t takenCount() const;
    // Slots from the posting cursor taken for one post, in order, with their posting numbers: a
    // post of n jobs moves the cursor once.
    struct SlotRun {
        uint32_t next = 0;
        unsigned left = 0;
        uint64_t postNumber = 0;
    };
    SlotRun reserveSlotRun(unsigned n);
    // Puts the job into a free slot, the next of the run when it is free; returns whether it
    // was marked ready. A poster of several jobs marks them ready through its batch.
    bool post(const std::shared_ptr<AsyncJob>& job, SlotRun& run, ReadySlots::Batch* batch = nullptr);
    // Links the slot's follower nodes to the unfinished dependencies of the list.
    void followDependencies(AsyncJobWaitDepedencies& list, uint32_t index);
    // A slot whose dependencies are done: queues it when its job is ready, else polls it.
    bool offer(uint32_t slot, ReadySlots::Batch* batch = nullptr);
    // Queues the slot's job when its readiness test passes; false when it does not.
    bool queueIfReady(uint32_t slot, ReadySlots::Batch* batch = nullptr);
    // Called by a dependency of the job in the slot when it is done; true when the job became
    // ready and a worker is to be woken for it (the caller wakes them all at once). When that
    // dependency is the job one of this manager's workers took from its loop, the first
    // follower made ready wakes no worker unless the finishing one, which looks next, takes
    // another job.
    bool dependencyDone(uint32_t slot, const AsyncJob& finished);
    // Takes the job out of its slot and frees the slot.
    void takeSlot(uint32_t slot, std::shared_ptr<AsyncJob>& job);
    // Tests the polled jobs again and queues the ready ones; returns how many.
    unsigned servePolled();
    // Wakes sleeping workers for n ready jobs, beyond the ones left to spinning workers.
    void wake(unsigned n);
    // The number of ready jobs, counted up to atMost.
    unsigned readyLeft(unsigned atMost);
    // For a follower that a worker queued without a wake-up and then passed by for a job
    // before it: wakes a sleeper unless another worker that takes jobs is awake, which takes
    // the follower when it looks next.
    void wakeForPassedJob();
    // Takes one of the rousings left by rouseWorkers(); false when none is left.
    bool takeRousing();
    // Wakes sleepers for the rousings still left (a roused worker passes the hint on).
    void passRousing();
    // Called by a waiter before it sleeps: on a worker, counts it blocked and wakes a sleeper
    // while ready jobs are left; returns that worker's manager (nullptr on other threads),
    // whose workerResumes() the waiter calls once it wakes.
    static TaskManager* workerBlocks();
    void workerResumes();
    // Blocks until a job is ready, then takes it out of its slot.
    void takeTask(std::shared_ptr<AsyncJob>& job);
    // Takes a queued job out of the table for the calling thread; false when it is not
    // queued or another thread took it first.
    bool claim(AsyncJob& job);
    // Spins for a while, then sleeps, until it claims a ready slot; a worker beyond the limit
    // parks first.
    uint32_t awaitReadySlot(unsigned worker);
    // Claims the first ready slot in slot order that comes before the given slot, or in the
    // whole table for noSlot (see ReadySlots::takeFirst for a thorough look).
    bool takeReady(uint32_t before, uint32_t& slot, bool thorough = false, bool claim = true);
    // Whether the worker is beyond the limit of limitWorkers.
    bool parked(unsigned worker) const { return worker >= activeWorkers_.load(std::memory_order_relaxed); }

    unsigned workerCount_;
    std::vector<std::thread> threads_;
    std::vector<TaskExecuteThread*> workers_;
    std::unique_ptr<Slot[]> slots_;
    std::unique_ptr<uint8_t[]> historyCopy_;
    // The counters that posters and workers change on every job each have a cache line of
    // their own, away from the pointers above that every thread reads. The pending count is
    // the posted count less what the workers have taken, each worker counting its own; the
    // posters keep the last sum they read, a lower bound, and add up afresh only when the
    // table looks full.
    alignas(64) std::atomic<uint64_t> posted_{0};
    std::atomic<uint64_t> takenSeen_{0};
    std::atomic<uint64_t> nextPostNumber_{0};
    // Posters look for a free slot from here, round the table: slots are freed in roughly
    // the order they were filled, so the next one is almost always free.
    std::atomic<uint32_t> nextFreeSlot_{0};
    ReadySlots readySlots_;
    alignas(64) std::atomic<unsigned> polledCount_{0};
    std::mutex polledLock_;
    std::vector<uint32_t> polled_;
    // The workers past their spin (asleep or about to be), the spinning workers that no
    // poster has yet left a job to, the workers asleep, and the count of wake-ups, which a
    // sleeper reads before its last look and sleeps on while it stands.
    alignas(64) std::atomic<unsigned> sleepers_{0};
    std::atomic<unsigned> spinners_{0};
    std::atomic<unsigned> idleWorkers_{0};
    std::atomic<uint32_t> wakeEpoch_{0};
    // Wake-ups of rouseWorkers() not yet taken: a sleeper woken without a job that takes one
    // looks for jobs a while again before it sleeps.
    std::atomic<unsigned> rousings_{0};
    // Workers asleep in a job's wait.
    std::atomic<unsigned> blockedWorkers_{0};
    alignas(64) mutable std::mutex lock_;
    // Changed under the limit lock; parked workers wait on their own condition variable, so
    // that no wake-up meant for a job goes to them.
    std::atomic<unsigned> activeWorkers_;
    std::condition_variable unparked_;
};

} // namespace QNL
