// One job of the planning batch of a simulation slice: the workers claim objects through
// the shared index and plan each once.
#pragma once

#include <engine/jobs/JobTemplates.h>

#include <atomic>
#include <cstdint>

namespace QNL {

template <class T, class Base = AsyncJobWaitDepedencies> class PlaneTasksJobs : public BaseUpdateJob<T, Base> {
public:
    PlaneTasksJobs(std::atomic<int32_t>* index, unsigned count, T* items)
        : BaseUpdateJob<T, Base>(index, count, items, 0, 0, L"PlaneTasksJobs") {}

    void Run() override {
        this->runBatch("PlaneTasksJobs.Run", [](T& object) { object->planTasks(); });
    }
};

} // namespace QNL
