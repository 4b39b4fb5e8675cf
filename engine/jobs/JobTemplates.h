// Class templates that make a job from something simpler:
//   AsynJobRunFunc, AsynJobRunFunc2         a stored function with one or two stored arguments
//   AsynJobWaitRunFunc, AsynJobWaitRunFunc2 the same, waiting for the dependencies first
//   BaseUpdateJob                           one job of a batch over an array of objects
//   batchJobCount                           how many jobs a batch of objects is split into
//
// A base parameter is AsyncJob or AsyncJobWaitDepedencies. With AsyncJobWaitDepedencies the
// task manager takes the job only once its dependencies are done; AsynJobRunFunc does not
// wait itself, AsynJobWaitRunFunc does, so its owner may also run it with execute().
#pragma once

#include "engine/jobs/AsyncJob.h"
#include "engine/jobs/AsyncJobWaitDepedencies.h"
#include "engine/core/Guarded.h"
#include "engine/core/RandomScope.h"
#include "engine/core/RandomStream.h"
#include "engine/core/WideToNarrow.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace QNL {

template <class T, class Base = AsyncJob> class AsynJobRunFunc : public Base {
public:
    AsynJobRunFunc(const char* name, std::function<void(T)> func, T arg)
        : Base(name), func_(std::move(func)), arg_(arg) {}
    // An empty function throws std::bad_function_call.
    void Run() override { func_(arg_); }

private:
    std::function<void(T)> func_;
    T arg_;
};

template <class T1, class T2, class Base = AsyncJob> class AsynJobRunFunc2 : public Base {
public:
    AsynJobRunFunc2(const char* name, std::function<void(T1, T2)> func, T1 first, T2 second)
        : Base(name), func_(std::move(func)), first_(first), second_(second) {}
    void Run() override { func_(first_, second_); }

private:
    std::function<void(T1, T2)> func_;
    T1 first_;
    T2 second_;
};

// T may be a const structure: it is stored by value and a copy is passed to the function.
template <class T> class AsynJobWaitRunFunc : public AsyncJobWaitDepedencies {
public:
    AsynJobWaitRunFunc(const char* name, std::function<void(T)> func, T arg)
        : AsyncJobWaitDepedencies(name), func_(std::move(func)), arg_(arg) {}
    void Run() override {
        waitDependencies();
        func_(arg_);
    }

private:
    std::function<void(T)> func_;
    T arg_;
};

template <class T1, class T2> class AsynJobWaitRunFunc2 : public AsyncJobWaitDepedencies {
public:
    AsynJobWaitRunFunc2(const char* name, std::function<void(T1, T2)> func, T1 first, T2 second)
        : AsyncJobWaitDepedencies(name), func_(std::move(func)), first_(first), second_(second) {}
    void Run() override {
        waitDependencies();
        func_(first_, second_);
    }

private:
    std::function<void(T1, T2)> func_;
    T1 first_;
    T2 second_;
};

// The number of jobs a batch of `count` objects is split into, as a partitioner would: one
// per `grain` objects (the fewest objects worth a job of their own, measured per batch kind),
// at least one for a batch that is not empty, at most `workers`.
inline unsigned batchJobCount(std::size_t count, std::size_t grain, unsigned workers) {
    if (count == 0 || workers == 0)
        return 0;
    const std::size_t jobs = count / std::max<std::size_t>(grain, 1);
    return static_cast<unsigned>(std::clamp<std::size_t>(jobs, 1, workers));
}

// One job of a batch over an array of T (plain or shared pointers to objects). All jobs of
// a batch share one atomic index; each claims the next unclaimed run of elements until the
// array is exhausted, so every element is handled by exactly one job. The poster owns the array
// and the index, resets the index to 0 before posting, makes batchJobCount jobs, and
// must not change the array until every job of the batch is done.
//
// Derived templates give Run(), usually as runBatch("UpdateXJob.Run", per-object operation).
template <class T, class Base = AsyncJob> class BaseUpdateJob : public Base {
public:
    BaseUpdateJob(std::atomic<int32_t>* index, unsigned count, T* items, int64_t param1, int64_t param2,
                  const wchar_t* wideName)
        : Base(wideToNarrow(wideName).c_str()), items_(items), count_(count), index_(index), param1_(param1),
          param2_(param2), wideName_(wideName) {}

protected:
    // Claims runs of consecutive elements until none is left and applies op to each, in
    // array order within a run, inside a guarded step whose context is runName + "(" +
    // batch name + ")". A run is short enough that every job of a batch gets a share and
    // long enough that the jobs rarely meet on the shared index. In a job with a random seed
    // each element draws from a stream of its own, seeded from the job's seed (the same for
    // every job of the batch) and its index, whichever job takes it.
    template <class Op> void runBatch(const char* runName, Op&& op) {
        try {
            // The seeded test stays out of the element loop: a loop with the stream's calls in
            // it keeps no constant of the operation in a register.
            if (this->hasRandomSeed()) {
                const uint64_t seed = this->randomSeed();
                claimRuns([&](T* items, uint32_t first, uint32_t end) {
                    for (uint32_t i = first; i < end; ++i) {
                        RandomStream own(RandomStream::seedFor(seed, i));
                        const RandomScope scope(own);
                        op(items[i]);
                    }
                });
            } else {
                claimRuns([&](T* items, uint32_t first, uint32_t end) {
                    for (uint32_t i = first; i < end; ++i)
                        op(items[i]);
                });
            }
        } catch (...) {
            // The context is built only on failure.
            failCurrentStep(QNL_HERE, std::string(runName) + "(" + wideToNarrow(wideName_) + ")");
        }
    }

    // Claims runs until none is left and hands each to runOp(items, first, end). The members
    // are read once into locals, which the operation's stores cannot change.
    template <class RunOp> void claimRuns(RunOp&& runOp) {
        T* const items = items_;
        const uint32_t count = count_;
        std::atomic<int32_t>* const index = index_;
        // The first claim is a long one; each next one is sized by what the last one left.
        uint32_t run = claimRun(count, count);
        for (;;) {
            const uint32_t first = static_cast<uint32_t>(index->fetch_add(static_cast<int32_t>(run)));
            if (first >= count)
                break;
            const uint32_t end = std::min(count, first + run);
            run = claimRun(count, count - end);
            runOp(items, first, end);
        }
    }

    // The number of elements one claim takes while `left` are unclaimed: a 64th of the array
    // (at least 1) while more than half is left, then a 32nd of what is left, down to a 1024th
    // of the array or 64 elements, the more of the two. The jobs meet on the index some 150
    // times at most however cheap an element is, and the last claims are short, so the jobs
    // of a batch end close together.
    static uint32_t claimRun(uint32_t count, uint32_t left) {
        const uint32_t longest = std::max(1u, count / 64);
        const uint32_t shortest = std::max(count / 1024, std::min(longest, 64u));
        return std::clamp(left / 32, shortest, longest);
    }

    T* items() const { return items_; }
    unsigned count() const { return count_; }
    std::atomic<int32_t>* index() const { return index_; }
    int64_t param1() const { return param1_; }
    int64_t param2() const { return param2_; }
    const wchar_t* wideName() const { return wideName_; }

private:
    T* items_;
    unsigned count_;
    std::atomic<int32_t>* index_;
    int64_t param1_;
    int64_t param2_;
    const wchar_t* wideName_;
};

} // namespace QNL
