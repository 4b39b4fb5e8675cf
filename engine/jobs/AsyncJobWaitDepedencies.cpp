#include "engine/jobs/AsyncJobWaitDepedencies.h"

#include <mutex>
#include <utility>

namespace QNL {

AsyncJobWaitDepedencies::AsyncJobWaitDepedencies(const char* name) : AsyncJob(name) {
    hasDependencyList_ = true;
}

AsyncJobWaitDepedencies::~AsyncJobWaitDepedencies() = default;

std::vector<std::shared_ptr<AsyncJob>>& AsyncJobWaitDepedencies::moreDependencies() {
    if (!more_)
        more_.reset(new std::vector<std::shared_ptr<AsyncJob>>());
    return *more_;
}

void AsyncJobWaitDepedencies::pushDependency(std::shared_ptr<AsyncJob> job) {
    if (count_ < inlineDependencies)
        inline_[count_] = std::move(job);
    else
        moreDependencies().push_back(std::move(job));
    ++count_;
}

void AsyncJobWaitDepedencies::popDependency() {
    --count_;
    if (count_ < inlineDependencies)
        inline_[count_].reset();
    else
        more_->pop_back();
}

void AsyncJobWaitDepedencies::clearDependencies() {
    for (std::size_t i = 0; i < inlineDependencies && i < count_; ++i)
        inline_[i].reset();
    if (more_)
        more_->clear();
    count_ = 0;
}

void AsyncJobWaitDepedencies::addDependency(std::shared_ptr<AsyncJob> job) {
    if (!job)
        return;
    std::lock_guard<ListLock> lock(dependenciesLock_);
    pushDependency(std::move(job));
}

void AsyncJobWaitDepedencies::addDependencies(const std::vector<std::shared_ptr<AsyncJob>>& jobs) {
    std::lock_guard<ListLock> lock(dependenciesLock_);
    for (const auto& job : jobs)
        if (job)
            pushDependency(job);
}

bool AsyncJobWaitDepedencies::isReady() {
    std::lock_guard<ListLock> lock(dependenciesLock_);
    while (count_ != 0) {
        if (!dependencyAt(count_ - 1)->isDone())
            return false;
        popDependency();
    }
    return true;
}

void AsyncJobWaitDepedencies::waitDependencies() {
    std::lock_guard<ListLock> lock(dependenciesLock_);
    for (std::size_t i = 0; i < count_; ++i)
        dependencyAt(i)->wait();
    clearDependencies();
}

std::vector<std::shared_ptr<AsyncJob>> AsyncJobWaitDepedencies::dependencies() const {
    std::lock_guard<ListLock> lock(dependenciesLock_);
    std::vector<std::shared_ptr<AsyncJob>> out;
    out.reserve(count_);
    for (std::size_t i = 0; i < count_; ++i)
        out.push_back(dependencyAt(i));
    return out;
}

} // namespace QNL
