#include "engine/jobs/TaskManager.h"

#include "engine/core/Guarded.h"
#include "engine/core/Log.h"

#include <plat/win.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace QNL {

thread_local int32_t currentWorkerIndex = -1;

void (*workerStartHook)() = nullptr;

namespace {
TaskManager* instance = nullptr;
std::mutex instanceLock;
} // namespace

TaskManager* TaskManager::getInstance() {
    std::lock_guard<std::mutex> lock(instanceLock);
    if (!instance)
        instance = new TaskManager(std::thread::hardware_concurrency());
    return instance;
}

TaskManager::TaskManager(unsigned hardwareThreads)
    : workerCount(std::max(2u, hardwareThreads)), workerCount_(workerCount) {
    QLOG(0) << "TaskManager starts with " << workerCount_ << " threads";
    for (unsigned i = 0; i < workerCount_; ++i)
        workers_.push_back(new TaskExecuteThread(this, i));
    for (TaskExecuteThread* worker : workers_)
        threads_.emplace_back([worker] { (*worker)(); });
    historyCopy_.reset(new uint8_t[workerCount_ * historyBytesPerWorker]());
}

void TaskManager::addTask(const std::shared_ptr<AsyncJob>& job) {
    std::lock_guard<std::mutex> lock(lock_);
    if (taskCount_ + 1 > maxPendingTasks)
        QLOG_STOP << "No space for a new task";
    guardedStep(QNL_HERE, [&] {
        unsigned slot = taskCount_.fetch_add(1);
        tasks_[slot] = job;
        wakeUp_.notify_one();
    });
}

std::shared_ptr<AsyncJob> TaskManager::addTask(AsyncJob* job) {
    std::shared_ptr<AsyncJob> owned(job);
    addTask(owned);
    return owned;
}

void TaskManager::addTasks(const std::vector<std::shared_ptr<AsyncJob>>& jobs) {
    std::lock_guard<std::mutex> lock(lock_);
    if (taskCount_ + jobs.size() > maxPendingTasks)
        QLOG_STOP << "No space for a new task";
    guardedStep(QNL_HERE, [&] {
        for (const auto& job : jobs) {
            unsigned slot = taskCount_.fetch_add(1);
            tasks_[slot] = job;
        }
        wakeUp_.notify_all();
    });
}

void TaskManager::takeTask(std::shared_ptr<AsyncJob>& job) {
    guardedStep(QNL_HERE, [&] {
        std::unique_lock<std::mutex> lock(lock_);
        for (;;) {
            for (unsigned i = 0; i < taskCount_; ++i) {
                if (tasks_[i]->isReady()) {
                    job = tasks_[i];
                    eraseTask(i);
                    return;
                }
            }
            ++idleWorkers_;
            wakeUp_.wait(lock);
            --idleWorkers_;
        }
    });
}

void TaskManager::eraseTask(unsigned i) {
    unsigned count = taskCount_;
    if (count == 0)
        QLOG_STOP << "No tasks to erase";
    std::move(tasks_ + i + 1, tasks_ + count, tasks_ + i);
    unsigned last = taskCount_.fetch_sub(1) - 1;
    tasks_[last].reset();
}

void TaskManager::jobFinished() {
    std::lock_guard<std::mutex> lock(lock_);
    wakeUp_.notify_all();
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
    std::lock_guard<std::mutex> lock(lock_);
    return std::vector<std::shared_ptr<AsyncJob>>(tasks_, tasks_ + taskCount_);
}

unsigned TaskManager::idleWorkers() const {
    std::lock_guard<std::mutex> lock(lock_);
    return idleWorkers_;
}

TaskManager::TaskExecuteThread::TaskExecuteThread(TaskManager* manager, unsigned index)
    : manager_(manager), index_(index), history_() {}

void TaskManager::TaskExecuteThread::operator()() {
    currentWorkerIndex = static_cast<int32_t>(index_);
    if (workerStartHook)
        guardedStep(QNL_HERE, [] { workerStartHook(); });
    guardedStep(QNL_HERE, "TaskExecuteThread::operator", [&] {
        for (;;) {
            manager_->takeTask(job_);
            HistoryRecord& record = history_[runCounter_.fetch_add(1) % historyRecords];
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
            manager_->jobFinished();
        }
    });
}

} // namespace QNL
