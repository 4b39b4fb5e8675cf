// A job: a named piece of work with a done flag that other threads can wait for.
//
// Jobs live in shared pointers. A job is posted to the task manager or a job executor
// pool, or run by its owner with execute(); it is executed once. Any thread may wait on
// a job or test isDone() at any time.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace QNL {

class AsyncJobWaitDepedencies;
class TaskManager;

class AsyncJob {
public:
    // The size of the name field; a name keeps at most nameFieldSize - 1 characters.
    static constexpr std::size_t nameFieldSize = 24;

    // Copies at most 23 characters of the name; the rest of the field is zero.
    explicit AsyncJob(const char* name);
    virtual ~AsyncJob();
    AsyncJob(const AsyncJob&) = delete;
    AsyncJob& operator=(const AsyncJob&) = delete;

    // Whether the task manager may take the job now.
    virtual bool isReady();
    // The job's work.
    virtual void Run() = 0;
    // Kept for derived classes; the job system never calls it.
    virtual void reserved();

    // Runs the body on the calling thread, then marks the job done and wakes its waiters.
    // An exception from Run leaves at once and the job stays not done.
    void execute();
    // Blocks until the job is done; returns at once when it already is.
    void wait();
    // The done flag, read without the lock.
    bool isDone() const { return done_.load(std::memory_order_acquire); }
    // The name up to its first NUL.
    std::string getName() const;
    // The whole 24-byte name field, NUL-padded.
    const char* nameField() const { return name_; }

protected:
    // A job made inside a random scope draws from a stream of its own while it runs, seeded
    // from the maker's stream and the job's name (see RandomStream::seedFor).
    bool hasRandomSeed() const { return randomSeeded_; }
    uint64_t randomSeed() const { return randomSeed_; }

private:
    friend class AsyncJobWaitDepedencies;
    friend class TaskManager;

    // A task-manager slot holding a posted job that waits for this one; the node belongs
    // to that slot and is linked into this job's list until this job is done.
    struct Follower {
        TaskManager* manager;
        uint32_t slot;
        Follower* next;
    };
    // Links the follower and counts it in waitCount, unless this job is already done.
    bool addFollower(Follower& follower, std::atomic<int>& waitCount);

    // Marks the follower list of a done job: nothing links to it any more.
    static Follower* doneMark() { return reinterpret_cast<Follower*>(alignof(Follower)); }

    // The fields that other threads test and change come first, beside the shared pointer's
    // counts of a job made by make_shared: a thread that tests a dependency and drops it
    // fetches one cache line.
    std::atomic<bool> done_{false};
    // Where the job stands in a task manager: posted, queued as ready, or taken to be run
    // (by a worker or by a poster helping with its own jobs), and its table slot.
    enum : uint8_t { notQueued, queued, taken };
    std::atomic<uint8_t> taskState_{notQueued};
    bool randomSeeded_ = false;
    // Set by AsyncJobWaitDepedencies: the job is one, with a dependency list.
    bool hasDependencyList_ = false;
    // Threads asleep (or going to sleep) in wait(); execute() wakes them only when there are.
    std::atomic<uint32_t> sleepers_{0};
    // A lock-free stack of followers, taken once (and replaced by doneMark) when the job is done.
    std::atomic<Follower*> followers_{nullptr};
    uint32_t taskSlot_ = 0;
    char name_[nameFieldSize];
    uint64_t randomSeed_ = 0;
};

// Waits for every job, last element first. Stops the program on any failure.
void waitJobsReverse(const std::vector<std::shared_ptr<AsyncJob>>& jobs);

} // namespace QNL
