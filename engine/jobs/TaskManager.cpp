#include "engine/jobs/TaskManager.h"

#include "engine/core/Guarded.h"
#include "engine/core/Log.h"
#include "engine/jobs/AsyncJobWaitDepedencies.h"
#include "engine/jobs/CpuRelax.h"

#include <plat/win.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

namespace QNL {

thread_local int32_t currentWorkerIndex = -1;

void (*workerStartHook)() = nullptr;

namespace {
std::atomic<TaskManager*> instance{nullptr};
std::mutex instanceLock;
// The task-manager worker running on this thread, if any.
thread_local TaskManager::TaskExecuteThread* runningWorker = nullptr;
} // namespace

TaskManager* TaskManager::getInstance() {
    std::lock_guard<std::mutex> lock(instanceLock);
    if (!instance.load(std::memory_order_relaxed)) {
        SYSTEM_INFO system{};
        GetSystemInfo(&system);
        instance.store(new TaskManager(system.dwNumberOfProcessors), std::memory_order_release);
    }
    return instance.load(std::memory_order_relaxed);
}

TaskManager* TaskManager::existingInstance() {
    return instance.load(std::memory_order_acquire);
}

TaskManager::ReadySlots::ReadySlots() : words_(new std::atomic<uint64_t>[wordCount]) {
    for (unsigned i = 0; i < wordCount; ++i)
        words_[i].store(0, std::memory_order_relaxed);
    for (auto& summary : summary_)
        summary.store(0, std::memory_order_relaxed);
}

void TaskManager::ReadySlots::setBits(unsigned word, uint64_t bits) {
    if (words_[word].fetch_or(bits) == 0)
        summary_[word / wordBits].fetch_or(uint64_t(1) << (word % wordBits));
}

void TaskManager::ReadySlots::set(uint32_t slot) {
    setBits(slot / wordBits, uint64_t(1) << (slot % wordBits));
}

void TaskManager::ReadySlots::add(Batch& batch, uint32_t slot) {
    if (slot / wordBits != batch.word) {
        flush(batch);
        batch.word = slot / wordBits;
    }
    batch.bits |= uint64_t(1) << (slot % wordBits);
}

void TaskManager::ReadySlots::flush(Batch& batch) {
    if (batch.bits != 0)
        setBits(batch.word, batch.bits);
    batch.bits = 0;
}

unsigned TaskManager::ReadySlots::unmarkedWords(const uint64_t* summary, unsigned word) {
    unsigned passed = 0;
    for (unsigned look = 0; look <= summaryCount; ++look) {
        const unsigned bit = word % wordBits;
        const uint64_t marked = summary[word / wordBits] >> bit;
        if (marked != 0)
            return std::min(wordCount, passed + static_cast<unsigned>(__builtin_ctzll(marked)));
        passed += wordBits - bit;
        word = (word + wordBits - bit) % wordCount;
    }
    return wordCount;
}

bool TaskManager::ReadySlots::takeFirst(uint32_t from, uint32_t count, bool thorough, uint32_t& slot,
                                        bool claim) {
    uint64_t summary[summaryCount];
    for (unsigned i = 0; i < summaryCount; ++i)
        summary[i] = thorough ? ~uint64_t(0) : summary_[i].load(std::memory_order_relaxed);
    uint32_t position = from & (taskSlots - 1);
    while (count > 0) {
        const unsigned word = position / wordBits;
        const unsigned first = position % wordBits;
        // Words whose summary bit is clear are passed in one step.
        const unsigned unmarked = unmarkedWords(summary, word);
        if (unmarked > 0) {
            const uint32_t passed = unmarked * wordBits - first;
            if (passed >= count)
                return false;
            position = (position + passed) & (taskSlots - 1);
            count -= passed;
            continue;
        }
        const unsigned span = std::min<uint32_t>(wordBits - first, count);
        position = (position + span) & (taskSlots - 1);
        count -= span;
        const uint64_t window = (span == wordBits ? ~uint64_t(0) : (uint64_t(1) << span) - 1) << first;
        // Another taker may clear the bit first: look again, a lower bit may be set by now.
        for (uint64_t bits; (bits = words_[word].load(std::memory_order_relaxed) & window) != 0;) {
            const unsigned bit = static_cast<unsigned>(__builtin_ctzll(bits));
            slot = word * wordBits + bit;
            if (!claim)
                return true;
            const uint64_t mask = uint64_t(1) << bit;
            const uint64_t before = words_[word].fetch_and(~mask);
            if (!(before & mask))
                continue;
            if (before == mask) {
                // The word is empty: clear its summary bit, then set it again if a bit came
                // in meanwhile (a setter that saw the word empty sets it too).
                const uint64_t summaryBit = uint64_t(1) << (word % wordBits);
                summary_[word / wordBits].fetch_and(~summaryBit);
                if (words_[word].load() != 0)
                    summary_[word / wordBits].fetch_or(summaryBit);
            }
            return true;
        }
    }
    return false;
}

class TaskManager::SlotGuard {
public:
    explicit SlotGuard(Slot& slot) : slot_(slot) {
        while (slot_.busy.exchange(true, std::memory_order_acquire))
            std::this_thread::yield();
    }
    ~SlotGuard() { slot_.busy.store(false, std::memory_order_release); }
    SlotGuard(const SlotGuard&) = delete;
    SlotGuard& operator=(const SlotGuard&) = delete;

private:
    Slot& slot_;
};

namespace {

// How often an idle worker looks for a job before it goes to sleep (some tens of
// microseconds in all), and how long it pauses between looks: rare looks leave the ready
// words' cache lines to the posters, and the yields leave the processor to busy threads.
constexpr int idleLooks = 48;
constexpr int pausesPerLook = 16;
constexpr int looksPerYield = 8;
// How many sleepers a rousing wakes at once: the poster's hint wakes as many, and each of
// them as many more while rousings are left.
constexpr unsigned rousingFanOut = 2;
// How many sleepers a waker wakes at once at most when there are more than two workers: a
// woken worker that takes a job while more are ready wakes as many again, so that a batch
// reaches every worker in a few rounds of wake-ups, and no more wake than jobs are ready.
// With two workers one wakes the other, leaving the poster its processor meanwhile.
constexpr unsigned wakeFanOut = 2;

} // namespace

TaskManager::TaskManager(unsigned hardwareThreads)
    : workerCount(std::max(2u, hardwareThreads)), workerCount_(workerCount), slots_(new Slot[taskSlots]),
      activeWorkers_(workerCount) {
    QLOG(0) << "TaskManager starts with " << workerCount_ << " threads";
    for (unsigned i = 0; i < workerCount_; ++i)
        workers_.push_back(new TaskExecuteThread(this, i));
    for (TaskExecuteThread* worker : workers_)
        threads_.emplace_back([worker] { (*worker)(); });
    historyCopy_.reset(new uint8_t[workerCount_ * historyBytesPerWorker]());
}

uint64_t TaskManager::takenCount() const {
    uint64_t taken = 0;
    for (const TaskExecuteThread* worker : workers_)
        taken += worker->taken_.load(std::memory_order_acquire);
    return taken;
}

unsigned TaskManager::taskCount() const {
    // Taken first: a job taken was posted before, so the difference never goes below zero.
    const uint64_t taken = takenCount();
    return static_cast<unsigned>(posted_.load(std::memory_order_acquire) - taken);
}

void TaskManager::reserveSlots(std::size_t n) {
    const int64_t wanted = static_cast<int64_t>(n);
    uint64_t posted = posted_.load(std::memory_order_acquire);
    do {
        if (static_cast<int64_t>(posted - takenSeen_.load(std::memory_order_relaxed)) + wanted > maxPendingTasks) {
            const uint64_t taken = takenCount();
            uint64_t seen = takenSeen_.load(std::memory_order_relaxed);
            while (seen < taken && !takenSeen_.compare_exchange_weak(seen, taken, std::memory_order_relaxed)) {
            }
            if (static_cast<int64_t>(posted - taken) + wanted > maxPendingTasks)
                QLOG_STOP << "No space for a new task";
        }
    } while (!posted_.compare_exchange_weak(posted, posted + n, std::memory_order_acq_rel));
}

TaskManager::SlotRun TaskManager::reserveSlotRun(unsigned n) {
    SlotRun run;
    run.next = nextFreeSlot_.fetch_add(n, std::memory_order_relaxed);
    run.left = n;
    run.postNumber = nextPostNumber_.fetch_add(n, std::memory_order_relaxed);
    return run;
}

bool TaskManager::post(const std::shared_ptr<AsyncJob>& job, SlotRun& run, ReadySlots::Batch* batch) {
    // A taker frees its slot before it counts it taken, so a counted post always finds one.
    // The run's slots come first; a slot of the run still in use costs one more from the cursor.
    uint32_t index;
    for (unsigned probes = 1;; ++probes) {
        if (run.left > 0) {
            index = run.next++ & (taskSlots - 1);
            --run.left;
        } else {
            index = nextFreeSlot_.fetch_add(1, std::memory_order_relaxed) & (taskSlots - 1);
        }
        bool used = false;
        if (!slots_[index].used.load(std::memory_order_relaxed) &&
            slots_[index].used.compare_exchange_strong(used, true, std::memory_order_acquire))
            break;
        if (probes % taskSlots == 0)
            std::this_thread::yield();
    }
    Slot& slot = slots_[index];
    {
        SlotGuard guard(slot);
        slot.job = job;
        slot.postNumber = run.postNumber++;
    }
    slot.waitingJob = job.get();
    job->taskSlot_ = index;
    // One count for the posting itself: no dependency can queue the job before it ends.
    slot.waitCount.store(1, std::memory_order_relaxed);
    if (job->hasDependencyList_)
        followDependencies(static_cast<AsyncJobWaitDepedencies&>(*job), index);
    if (slot.waitCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return false;
    return offer(index, batch);
}

void TaskManager::followDependencies(AsyncJobWaitDepedencies& list, uint32_t index) {
    Slot& slot = slots_[index];
    std::lock_guard<ListLock> lock(list.dependenciesLock_);
    // Nodes of the slot's previous job are all unlinked; the capacity stays, so the nodes
    // keep their addresses once linked.
    const std::size_t count = list.dependencyCount();
    slot.moreFollowers.clear();
    if (count > inlineFollowers)
        slot.moreFollowers.reserve(count - inlineFollowers);
    unsigned linked = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::shared_ptr<AsyncJob>& dependency = list.dependencyAt(i);
        if (dependency->isDone())
            continue;
        AsyncJob::Follower* node;
        if (linked < inlineFollowers) {
            node = &slot.firstFollowers[linked];
        } else {
            slot.moreFollowers.emplace_back();
            node = &slot.moreFollowers.back();
        }
        *node = AsyncJob::Follower{this, index, nullptr};
        if (dependency->addFollower(*node, slot.waitCount))
            ++linked;
        else if (linked >= inlineFollowers)
            slot.moreFollowers.pop_back();
    }
}

std::size_t TaskManager::dependencyLinkBytes() const {
    std::size_t bytes = 0;
    for (unsigned index = 0; index < taskSlots; ++index)
        bytes += slots_[index].moreFollowers.capacity() * sizeof(AsyncJob::Follower);
    return bytes;
}

bool TaskManager::queueIfReady(uint32_t index, ReadySlots::Batch* batch) {
    // No guard: until the job is queued only its poster has written the pointer, before any
    // dependency or the polled list could lead here, and nothing changes it.
    AsyncJob* job = slots_[index].waitingJob;
    // Consumes the finished dependencies as the readiness test does.
    if (!job->isReady())
        return false;
    job->taskState_.store(AsyncJob::queued, std::memory_order_release);
    if (batch)
        readySlots_.add(*batch, index);
    else
        readySlots_.set(index);
    return true;
}

bool TaskManager::offer(uint32_t index, ReadySlots::Batch* batch) {
    if (queueIfReady(index, batch))
        return true;
    {
        std::lock_guard<std::mutex> lock(polledLock_);
        polled_.push_back(index);
        polledCount_.fetch_add(1);
    }
    // What made the test refuse may have changed before the job was listed, on a thread that
    // found no polled job then (a dependency added late that finished on a worker): the job
    // is tested once more. Pairs with that thread's done flag and its reading of the count.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    return servePolled() != 0;
}

bool TaskManager::dependencyDone(uint32_t index, const AsyncJob& finished) {
    if (slots_[index].waitCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return false;
    if (!offer(index))
        return false;
    // The worker that finished the job it took looks for its next job at once: the first
    // follower it readies wakes no one unless that worker takes another job. The follower
    // stays in the ready slots, so that any worker may take it should this one be held up.
    // A job run inside another job's body wakes a worker for each: the outer body may wait
    // for them.
    TaskExecuteThread* worker = runningWorker;
    if (worker && worker->manager_ == this && worker->unwokenSlot_ == noSlot && worker->job_.get() == &finished) {
        worker->unwokenSlot_ = index;
        return false;
    }
    return true;
}

void TaskManager::takeSlot(uint32_t index, std::shared_ptr<AsyncJob>& job) {
    Slot& slot = slots_[index];
    {
        SlotGuard guard(slot);
        job = std::move(slot.job);
    }
    slot.used.store(false, std::memory_order_release);
    // Only this worker writes its count.
    std::atomic<uint64_t>& taken = runningWorker->taken_;
    taken.store(taken.load(std::memory_order_relaxed) + 1, std::memory_order_release);
}

unsigned TaskManager::servePolled() {
    if (polledCount_.load() == 0)
        return 0;
    std::lock_guard<std::mutex> lock(polledLock_);
    unsigned queued = 0;
    auto keep = polled_.begin();
    for (uint32_t index : polled_) {
        if (queueIfReady(index))
            ++queued;
        else
            *keep++ = index;
    }
    polled_.erase(keep, polled_.end());
    polledCount_.store(static_cast<unsigned>(polled_.size()));
    return queued;
}

void TaskManager::wake(unsigned n) {
    if (n == 0)
        return;
    // Pairs with the fence of a worker that stops spinning: either it sees the queued job
    // or this sees it asleep.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    const unsigned sleeping = sleepers_.load(std::memory_order_relaxed);
    if (sleeping == 0)
        return;
    // Each spinning worker is left one job in place of a wake-up: this takes its count, and
    // a worker whose count is gone when it stops spinning looks thoroughly before it sleeps.
    unsigned spinning = spinners_.load(std::memory_order_relaxed);
    while (spinning > 0) {
        const unsigned left = std::min(spinning, n);
        if (spinners_.compare_exchange_weak(spinning, spinning - left, std::memory_order_acq_rel,
                                            std::memory_order_relaxed)) {
            n -= left;
            break;
        }
    }
    if (n == 0)
        return;
    // At most two sleepers at a time: a woken worker that takes a job while more are ready
    // wakes as many for them (takeTask), so that a batch reaches all workers in a few rounds
    // and no more workers wake than jobs are ready. A sleeper that saw the old count either
    // sleeps already or does not sleep at all; no lock is passed, so that posters never queue
    // behind sleepers and one another.
    wakeEpoch_.fetch_add(1);
    plat::win::wakeByAddress(wakeEpoch_, std::min(n, workerCount_ > 2 ? wakeFanOut : 1u));
}

void TaskManager::rouseWorkers(unsigned n) {
    std::atomic_thread_fence(std::memory_order_seq_cst);
    const unsigned asleep = idleWorkers_.load(std::memory_order_relaxed);
    // Rousings left over from an earlier hint count as rousing already.
    const unsigned pending = rousings_.load(std::memory_order_relaxed);
    n = std::min(n, asleep > pending ? asleep - pending : 0u);
    if (n == 0)
        return;
    rousings_.fetch_add(n);
    // The first ones roused wake the others (passRousing): the poster, about to make its
    // jobs, pays for a few wake-ups only.
    wakeEpoch_.fetch_add(1);
    plat::win::wakeByAddress(wakeEpoch_, std::min(n, rousingFanOut));
}

void TaskManager::passRousing() {
    const unsigned left = rousings_.load(std::memory_order_relaxed);
    if (left == 0)
        return;
    wakeEpoch_.fetch_add(1);
    plat::win::wakeByAddress(wakeEpoch_, std::min(left, rousingFanOut));
}

bool TaskManager::takeRousing() {
    unsigned left = rousings_.load(std::memory_order_relaxed);
    while (left > 0 && !rousings_.compare_exchange_weak(left, left - 1, std::memory_order_acq_rel)) {
    }
    return left > 0;
}

void TaskManager::wakeForPassedJob() {
    // Pairs with the fences of a worker that goes to sleep or blocks in a wait: either it
    // sees the queued job or this sees it gone.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    const int othersAwake = static_cast<int>(activeWorkers()) - static_cast<int>(sleepers_.load()) -
                            static_cast<int>(blockedWorkers_.load()) - 1;
    if (othersAwake <= 0)
        wake(1);
}

TaskManager* TaskManager::workerBlocks() {
    TaskExecuteThread* worker = runningWorker;
    if (!worker)
        return nullptr;
    TaskManager* manager = worker->manager_;
    manager->blockedWorkers_.fetch_add(1);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    uint32_t slot;
    if (manager->takeReady(noSlot, slot, true, false))
        manager->wake(1);
    return manager;
}

void TaskManager::workerResumes() {
    blockedWorkers_.fetch_sub(1);
}

void TaskManager::addTask(const std::shared_ptr<AsyncJob>& job) {
    reserveSlots(1);
    guardedStep(QNL_HERE, [&] {
        SlotRun run = reserveSlotRun(1);
        wake((post(job, run) ? 1u : 0u) + servePolled());
    });
}

std::shared_ptr<AsyncJob> TaskManager::addTask(AsyncJob* job) {
    std::shared_ptr<AsyncJob> owned(job);
    addTask(owned);
    return owned;
}

void TaskManager::addTasks(const std::vector<std::shared_ptr<AsyncJob>>& jobs) {
    reserveSlots(jobs.size());
    guardedStep(QNL_HERE, [&] {
        unsigned ready = 0;
        ReadySlots::Batch batch;
        SlotRun run = reserveSlotRun(static_cast<unsigned>(jobs.size()));
        // A long post shows its jobs a word at a time and wakes a sleeper for each word, so
        // that the workers start while the rest is posted.
        unsigned posted = 0;
        for (const auto& job : jobs) {
            ready += post(job, run, &batch) ? 1 : 0;
            if (++posted % ReadySlots::wordBits == 0 && ready != 0) {
                readySlots_.flush(batch);
                wake(ready);
                ready = 0;
            }
        }
        readySlots_.flush(batch);
        wake(ready + servePolled());
    });
}

bool TaskManager::takeReady(uint32_t before, uint32_t& slot, bool thorough, bool claim) {
    // The table is filled round from the posting position, so the oldest slots follow it.
    const uint32_t head = nextFreeSlot_.load(std::memory_order_relaxed);
    const uint32_t count = before == noSlot ? taskSlots : (before - head) & (taskSlots - 1);
    return readySlots_.takeFirst(head, count, thorough, slot, claim);
}

unsigned TaskManager::readyLeft(unsigned atMost) {
    unsigned found = 0;
    uint32_t from = nextFreeSlot_.load(std::memory_order_relaxed);
    uint32_t count = taskSlots;
    for (uint32_t slot;
         found < atMost && count > 0 && readySlots_.takeFirst(from, count, false, slot, false);) {
        ++found;
        const uint32_t passed = ((slot - from) & (taskSlots - 1)) + 1;
        count = passed < count ? count - passed : 0;
        from = slot + 1;
    }
    return found;
}

uint32_t TaskManager::awaitReadySlot(unsigned worker) {
    uint32_t index;
    for (;;) {
        if (parked(worker)) {
            std::unique_lock<std::mutex> lock(lock_);
            unparked_.wait(lock, [&] { return !parked(worker); });
        }
        // Every idle worker spins a while before it sleeps: the next batch of a poster that
        // posts one after another finds them all awake.
        bool popped = takeReady(noSlot, index);
        if (!popped) {
            // Counted while it spins: a poster leaves as many jobs to the spinning workers.
            spinners_.fetch_add(1);
            for (int look = 0; look < idleLooks; ++look) {
                for (int i = 0; i < pausesPerLook; ++i)
                    cpuRelax();
                if ((popped = takeReady(noSlot, index)))
                    break;
                if (look % looksPerYield == looksPerYield - 1) {
                    servePolled();
                    std::this_thread::yield();
                }
            }
            // Its count, unless a poster has taken it and left it a job.
            unsigned spinning = spinners_.load(std::memory_order_relaxed);
            while (spinning > 0 && !spinners_.compare_exchange_weak(spinning, spinning - 1,
                                                                    std::memory_order_acq_rel)) {
            }
        }
        if (!popped) {
            sleepers_.fetch_add(1);
            for (;;) {
                // Any wake-up after this reading ends the sleep below; a job queued before it
                // is seen by the thorough look (the waker counts first, then signals). A worker
                // limited meanwhile looks too: a job left to it goes back to the others below.
                const uint32_t epoch = wakeEpoch_.load();
                std::atomic_thread_fence(std::memory_order_seq_cst);
                if ((popped = takeReady(noSlot, index, true)) || parked(worker))
                    break;
                idleWorkers_.fetch_add(1);
                plat::win::waitOnAddress(wakeEpoch_, epoch);
                idleWorkers_.fetch_sub(1);
                // Roused ahead of a post: look a while before sleeping again.
                if (rousings_.load(std::memory_order_relaxed) != 0 && takeRousing()) {
                    passRousing();
                    break;
                }
            }
            sleepers_.fetch_sub(1);
        }
        if (!popped)
            continue;
        if (!parked(worker))
            return index;
        // Limited while it looked: the job goes back to the workers that still take jobs.
        readySlots_.set(index);
        wake(1);
    }
}

void TaskManager::takeTask(std::shared_ptr<AsyncJob>& job) {
    guardedStep(QNL_HERE, [&] {
        TaskExecuteThread* worker = runningWorker;
        for (;;) {
            const uint32_t index = awaitReadySlot(worker->index_);
            takeSlot(index, job);
            uint8_t state = AsyncJob::queued;
            // A slot emptied or a job taken by a helping poster is only given back.
            if (job && job->taskState_.compare_exchange_strong(state, AsyncJob::taken, std::memory_order_acq_rel)) {
                // More jobs ready: the next sleepers wake to take them.
                if (sleepers_.load(std::memory_order_relaxed) != 0)
                    wake(readyLeft(wakeFanOut));
                // A job before the follower left unwoken runs here: another worker takes the
                // follower, which the job may wait for.
                if (worker->unwokenSlot_ != noSlot && worker->unwokenSlot_ != index)
                    wakeForPassedJob();
                worker->unwokenSlot_ = noSlot;
                return;
            }
            job.reset();
        }
    });
}

bool TaskManager::claim(AsyncJob& job) {
    uint8_t state = AsyncJob::queued;
    if (job.taskState_.load(std::memory_order_acquire) != state ||
        !job.taskState_.compare_exchange_strong(state, AsyncJob::taken, std::memory_order_acq_rel))
        return false;
    // The worker that pops the slot frees it; once the slot is reused it holds another job.
    Slot& slot = slots_[job.taskSlot_];
    std::shared_ptr<AsyncJob> dropped;
    {
        SlotGuard guard(slot);
        if (slot.job.get() == &job)
            dropped = std::move(slot.job);
    }
    return true;
}

namespace {

// Runs the job on this thread, reported on failure as a worker reports its jobs.
void executeHere(AsyncJob& job) {
    const uint64_t startTicks = plat::win::readTimeStampCounter();
    try {
        job.execute();
    } catch (...) {
        failCurrentStep(QNL_HERE, "task[" + job.getName() + " start-time:" + std::to_string(startTicks) + "]");
    }
}

} // namespace

void TaskManager::runTasksAndWait(const std::vector<std::shared_ptr<AsyncJob>>& jobs) {
    const bool ownWorker = runningWorker && runningWorker->manager_ == this;
    for (bool ran = ownWorker || activeWorkers() == workerCount_; ran;) {
        ran = false;
        for (const std::shared_ptr<AsyncJob>& job : jobs) {
            if (job->isDone() || !claim(*job))
                continue;
            executeHere(*job);
            ran = true;
        }
    }
    waitJobsReverse(jobs);
}

void TaskManager::runTasksHere(const std::vector<std::shared_ptr<AsyncJob>>& jobs) {
    for (const std::shared_ptr<AsyncJob>& job : jobs)
        executeHere(*job);
}

const uint8_t* TaskManager::copyTasks(uint64_t& now, unsigned& workers, unsigned& recordsPerWorker) {
    now = plat::win::readTimeStampCounter();
    workers = workerCount_;
    recordsPerWorker = historyRecords;
    for (unsigned w = 0; w < workerCount_; ++w)
        std::memcpy(historyCopy_.get() + w * historyBytesPerWorker, workers_[w]->history(),
                    historyBytesPerWorker);
    return historyCopy_.get();
}

std::vector<std::shared_ptr<AsyncJob>> TaskManager::pendingTasks() const {
    std::vector<std::pair<uint64_t, std::shared_ptr<AsyncJob>>> pending;
    for (uint32_t i = 0; i < taskSlots; ++i) {
        Slot& slot = slots_[i];
        SlotGuard guard(slot);
        if (slot.job)
            pending.emplace_back(slot.postNumber, slot.job);
    }
    std::sort(pending.begin(), pending.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::shared_ptr<AsyncJob>> jobs;
    for (auto& entry : pending)
        jobs.push_back(std::move(entry.second));
    return jobs;
}

void TaskManager::limitWorkers(unsigned n) {
    {
        std::lock_guard<std::mutex> lock(lock_);
        activeWorkers_.store(n == 0 ? workerCount_ : std::min(n, workerCount_), std::memory_order_relaxed);
    }
    unparked_.notify_all();
    // Sleepers look again: those limited now park.
    wakeEpoch_.fetch_add(1);
    plat::win::wakeByAddress(wakeEpoch_, workerCount_);
}

unsigned TaskManager::idleWorkers() const {
    return idleWorkers_.load();
}

TaskManager::TaskExecuteThread::TaskExecuteThread(TaskManager* manager, unsigned index)
    : manager_(manager), index_(index), unwokenSlot_(noSlot), history_() {}

void TaskManager::TaskExecuteThread::operator()() {
    currentWorkerIndex = static_cast<int32_t>(index_);
    runningWorker = this;
    if (workerStartHook)
        guardedStep(QNL_HERE, [] { workerStartHook(); });
    guardedStep(QNL_HERE, "TaskExecuteThread::operator", [&] {
        for (;;) {
            manager_->takeTask(job_);
            // Only this worker writes its count.
            const uint32_t run = runCounter_.load(std::memory_order_relaxed);
            runCounter_.store(run + 1, std::memory_order_release);
            HistoryRecord& record = history_[run % historyRecords];
            record.startTicks = plat::win::readTimeStampCounter();
            std::memcpy(record.name, job_->nameField(), sizeof record.name);
            try {
                job_->execute();
            } catch (...) {
                // The context is built only on failure so that a job costs no allocation.
                failCurrentStep(QNL_HERE, "task[" + job_->getName() +
                                              " start-time:" + std::to_string(record.startTicks) + "]");
            }
            record.endTicks = plat::win::readTimeStampCounter();
            manager_->wake(manager_->servePolled());
        }
    });
}

} // namespace QNL
