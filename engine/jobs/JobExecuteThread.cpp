#include "engine/jobs/JobExecuteThread.h"

#include "engine/core/Guarded.h"

namespace QNL {

JobExecuteThread::JobExecuteThread(ConcurrentQueue* queue, std::atomic<uint64_t>* runningCount,
                                   const std::string& poolName)
    : queue_(queue), runningCount_(runningCount), poolName_(poolName) {}

void JobExecuteThread::init() {}

JobExecuteThread::~JobExecuteThread() = default;

bool JobExecuteThread::acceptJob(const std::shared_ptr<AsyncJob>&) {
    return true;
}

void JobExecuteThread::operator()() {
    guardedStep(QNL_HERE, "init [" + poolName_ + "]", [&] { init(); });
    guardedStep(QNL_HERE, "excutor [" + poolName_ + "]", [&] {
        for (;;) {
            std::shared_ptr<AsyncJob> job = queue_->pop();
            if (!job)
                return;
            runningCount_->fetch_add(1);
            if (acceptJob(job)) {
                try {
                    job->execute();
                } catch (...) {
                    failCurrentStep(QNL_HERE, "task [" + job->getName() + "] FAILED!");
                }
            }
            // The job and what it holds go before it stops counting as running.
            job.reset();
            runningCount_->fetch_sub(1);
            if (queue_->isStopping())
                return;
        }
    });
}

} // namespace QNL
