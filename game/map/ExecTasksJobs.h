// One job of the execution batch of a simulation slice: every worker that runs a job of the
// batch claims objects through the shared index and runs their tasks with the slice's
// elapsed milliseconds, so each object is executed once per slice by one worker.
#pragma once

#include <engine/jobs/JobTemplates.h>

#include <atomic>
#include <cstdint>

namespace QNL {

template <class T, class Base = AsyncJobWaitDepedencies> class ExecTasksJobs : public BaseUpdateJob<T, Base> {
public:
    ExecTasksJobs(std::atomic<int32_t>* index, unsigned count, T* items, uint64_t elapsedMs)
        : BaseUpdateJob<T, Base>(index, count, items, static_cast<int64_t>(elapsedMs), 0, L"ExecTasksJobs") {}

    void Run() override {
        const uint64_t elapsed = static_cast<uint64_t>(this->param1());
        this->runBatch("ExecTasksJobs.Run", [elapsed](T& object) { object->execTasks(elapsed); });
    }
};

} // namespace QNL
