#include "engine/jobs/AsyncJobWaitDepedencies.h"

namespace QNL {

AsyncJobWaitDepedencies::AsyncJobWaitDepedencies(const char* name) : AsyncJob(name) {
    dependencyList_ = this;
}

AsyncJobWaitDepedencies::~AsyncJobWaitDepedencies() = default;

void AsyncJobWaitDepedencies::addDependency(const std::shared_ptr<AsyncJob>& job) {
    if (!job)
        return;
    std::lock_guard<std::mutex> lock(dependenciesLock_);
    // Most lists hold a few jobs: one allocation for them.
    if (dependencies_.capacity() == 0)
        dependencies_.reserve(4);
    dependencies_.push_back(job);
}

void AsyncJobWaitDepedencies::addDependencies(const std::vector<std::shared_ptr<AsyncJob>>& jobs) {
    std::lock_guard<std::mutex> lock(dependenciesLock_);
    for (const auto& job : jobs)
        if (job)
            dependencies_.push_back(job);
}

bool AsyncJobWaitDepedencies::isReady() {
    std::lock_guard<std::mutex> lock(dependenciesLock_);
    while (!dependencies_.empty()) {
        if (!dependencies_.back()->isDone())
            return false;
        dependencies_.pop_back();
    }
    return true;
}

void AsyncJobWaitDepedencies::waitDependencies() {
    std::lock_guard<std::mutex> lock(dependenciesLock_);
    for (const auto& job : dependencies_)
        job->wait();
    dependencies_.clear();
}

std::vector<std::shared_ptr<AsyncJob>> AsyncJobWaitDepedencies::dependencies() const {
    std::lock_guard<std::mutex> lock(dependenciesLock_);
    return dependencies_;
}

} // namespace QNL
