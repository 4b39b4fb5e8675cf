// One job of the per-object update batch of a simulation slice: the two-step update with
// the slice's and the frame's milliseconds, once per object.
#pragma once

#include <engine/jobs/JobTemplates.h>

#include <atomic>
#include <cstdint>

namespace QNL {

template <class T, class Base = AsyncJobWaitDepedencies>
class UpdateLiveObjectsJobs : public BaseUpdateJob<T, Base> {
public:
    UpdateLiveObjectsJobs(std::atomic<int32_t>* index, unsigned count, T* items, uint64_t sliceMs, uint64_t frameMs)
        : BaseUpdateJob<T, Base>(index, count, items, static_cast<int64_t>(sliceMs), static_cast<int64_t>(frameMs),
                                 L"UpdateLiveObjectsJobs") {}

    void Run() override {
        const uint64_t slice = static_cast<uint64_t>(this->param1());
        const uint64_t frame = static_cast<uint64_t>(this->param2());
        this->runBatch("UpdateLiveObjectsJobs.Run",
                       [slice, frame](T& object) { object->update(slice, frame); });
    }
};

} // namespace QNL
