// The map's batch jobs: each walks one object list through a shared atomic index, so the
// instances of a batch (one per worker as a rule) split the list without a lock per
// element. The poster resets the index before it makes a batch and keeps the list unchanged
// until every instance is done. A failure is reported with the job's class and whole name.
//
//   UpdateLuaObjectsJob  update(first, second) of each object
//   ExecTasksJobs         execTasks(first) of each living object
//   PlaneTasksJobs        planTasks() of each living object
//   UpdateBldPreRenderJob preRender() of each building
//
// makeLiveListJobs builds the update, barrier, execution and planning jobs of one list of
// living objects (makeLiveListUpdateJobs and addLiveListPlanJobs in two steps, so that the
// first jobs can be posted while the plannings are made); appendLiveListJobs puts the jobs
// of several lists into one batch list in the order update, barriers, executions, plannings.
#pragma once

#include <engine/jobs/AsycJobJustWaitTasks.h>
#include <engine/jobs/JobTemplates.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace QNL {

// A batch job that hands the same two time values to every element it takes.
template <class T, class Base> class TimedUpdateJob : public BaseUpdateJob<T, Base> {
public:
    TimedUpdateJob(std::atomic<int32_t>* index, unsigned count, T* items, uint64_t first, uint64_t second,
                   const wchar_t* name)
        : BaseUpdateJob<T, Base>(index, count, items, static_cast<int64_t>(first), static_cast<int64_t>(second),
                                 name) {}

protected:
    uint64_t first() const { return static_cast<uint64_t>(this->param1()); }
    uint64_t second() const { return static_cast<uint64_t>(this->param2()); }
};

template <class T, class Base = AsyncJobWaitDepedencies> class UpdateLuaObjectsJob : public TimedUpdateJob<T, Base> {
public:
    using TimedUpdateJob<T, Base>::TimedUpdateJob;

    void Run() override {
        const uint64_t first = this->first(), second = this->second();
        this->runBatch("UpdateLuaObjectsJob.Run", [first, second](T& object) { object->update(first, second); });
    }
};

// Whether the elements give cache hints for a step (living objects do).
template <class T, class = void> struct HasStepPrefetch : std::false_type {};
template <class T>
struct HasStepPrefetch<T, std::void_t<decltype(std::declval<T&>()->prefetchOwnLines()),
                                      decltype(std::declval<T&>()->prefetchStepData()),
                                      decltype(std::declval<T&>()->prefetchAnimationLine())>> : std::true_type {};

template <class T, class Base = AsyncJobWaitDepedencies> class ExecTasksJobs : public BaseUpdateJob<T, Base> {
public:
    ExecTasksJobs(std::atomic<int32_t>* index, unsigned count, T* items, uint64_t first, const wchar_t* name)
        : BaseUpdateJob<T, Base>(index, count, items, static_cast<int64_t>(first), 0, name) {}

    void Run() override {
        const uint64_t first = static_cast<uint64_t>(this->param1());
        // A step mostly waits for memory: the objects a few places ahead are asked for early.
        // The hints change nothing but the caches.
        T* const end = this->items() + this->count();
        this->runBatch("ExecTasksJobs.Run", [first, end](T& object) {
            if constexpr (!HasStepPrefetch<T>::value) {
                (void)end;
            } else {
                if (end - &object > ownLinesAhead)
                    (&object)[ownLinesAhead]->prefetchOwnLines();
                if (end - &object > stepDataAhead)
                    (&object)[stepDataAhead]->prefetchStepData();
                if (end - &object > animationLineAhead)
                    (&object)[animationLineAhead]->prefetchAnimationLine();
            }
            object->execTasks(first);
        });
    }

private:
    static constexpr ptrdiff_t ownLinesAhead = 8;
    static constexpr ptrdiff_t stepDataAhead = 4;
    static constexpr ptrdiff_t animationLineAhead = 2;
};

template <class T, class Base = AsyncJobWaitDepedencies> class PlaneTasksJobs : public BaseUpdateJob<T, Base> {
public:
    PlaneTasksJobs(std::atomic<int32_t>* index, unsigned count, T* items, const wchar_t* name)
        : BaseUpdateJob<T, Base>(index, count, items, 0, 0, name) {}

    void Run() override { this->runBatch("PlaneTasksJobs.Run", [](T& object) { object->planTasks(); }); }
};

template <class T, class Base = AsyncJobWaitDepedencies> class UpdateBldPreRenderJob : public TimedUpdateJob<T, Base> {
public:
    using TimedUpdateJob<T, Base>::TimedUpdateJob;

    void Run() override {
        this->runBatch("UpdateBldPreRenderJob.Run", [](T& building) { building->preRender(); });
    }
};

// One instance per worker of an update batch over a list; nothing for an empty list. Neither
// resets the index nor posts the jobs.
template <class List>
void addUpdateLuaObjectsJobs(std::atomic<int32_t>* index, std::vector<std::shared_ptr<AsyncJob>>& jobs, List& list,
                             uint64_t first, uint64_t second, const wchar_t* name, unsigned workers) {
    if (list.empty())
        return;
    for (unsigned i = 0; i < workers; ++i)
        jobs.push_back(std::make_shared<UpdateLuaObjectsJob<typename List::value_type>>(
            index, static_cast<unsigned>(list.size()), list.data(), first, second, name));
}

// The shared indices of one list's three batches.
struct LiveListCounters {
    std::atomic<int32_t> update{0};
    std::atomic<int32_t> exec{0};
    std::atomic<int32_t> plan{0};
};

// The names of one list's jobs.
struct LiveListNames {
    const wchar_t* update;
    const char* sync;
    const wchar_t* exec;
    const wchar_t* plan;
};

// The jobs of one list for one slice.
struct LiveListJobs {
    std::vector<std::shared_ptr<AsyncJob>> update;
    std::shared_ptr<AsyncJob> sync;
    std::shared_ptr<AsyncJob> exec;
    std::vector<std::shared_ptr<AsyncJob>> plan;
};

// Update jobs per worker and, for a slice longer than 0 ms, the barrier after them and (for a
// list that is not empty) one execution job after the barrier; addLiveListPlanJobs adds the
// rest.
template <class List>
LiveListJobs makeLiveListUpdateJobs(List& list, LiveListCounters& counters, const LiveListNames& names,
                                    uint64_t sliceMs, uint64_t frameMs, unsigned workers) {
    using T = typename List::value_type;
    LiveListJobs out;
    counters.update = 0;
    addUpdateLuaObjectsJobs(&counters.update, out.update, list, sliceMs, frameMs, names.update, workers);
    if (sliceMs == 0)
        return out;
    auto sync = std::make_shared<AsycJobJustWaitTasks>(names.sync);
    sync->addDependencies(out.update);
    out.sync = sync;
    if (list.empty())
        return out;
    counters.exec = 0;
    auto exec = std::make_shared<ExecTasksJobs<T>>(&counters.exec, static_cast<unsigned>(list.size()),
                                                   list.data(), sliceMs, names.exec);
    exec->addDependency(out.sync);
    out.exec = exec;
    return out;
}

// Planning jobs per worker after the execution job, when there is one. The other jobs may be
// posted, or done, already.
template <class List>
void addLiveListPlanJobs(LiveListJobs& out, List& list, LiveListCounters& counters,
                         const LiveListNames& names, unsigned workers) {
    using T = typename List::value_type;
    if (!out.exec)
        return;
    counters.plan = 0;
    for (unsigned i = 0; i < workers; ++i) {
        auto plan = std::make_shared<PlaneTasksJobs<T>>(&counters.plan, static_cast<unsigned>(list.size()),
                                                        list.data(), names.plan);
        plan->addDependency(out.exec);
        out.plan.push_back(plan);
    }
}

// Update, barrier and execution jobs, then the planning jobs.
template <class List>
LiveListJobs makeLiveListJobs(List& list, LiveListCounters& counters, const LiveListNames& names,
                              uint64_t sliceMs, uint64_t frameMs, unsigned workers) {
    LiveListJobs out = makeLiveListUpdateJobs(list, counters, names, sliceMs, frameMs, workers);
    addLiveListPlanJobs(out, list, counters, names, workers);
    return out;
}

inline void appendLiveListJobs(std::vector<std::shared_ptr<AsyncJob>>& jobs, const std::vector<LiveListJobs>& lists) {
    for (const LiveListJobs& list : lists)
        jobs.insert(jobs.end(), list.update.begin(), list.update.end());
    for (const LiveListJobs& list : lists)
        if (list.sync)
            jobs.push_back(list.sync);
    for (const LiveListJobs& list : lists)
        if (list.exec)
            jobs.push_back(list.exec);
    for (const LiveListJobs& list : lists)
        jobs.insert(jobs.end(), list.plan.begin(), list.plan.end());
}

} // namespace QNL
