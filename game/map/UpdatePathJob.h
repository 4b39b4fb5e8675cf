// One of the jobs that compute a finder's paths: each takes the next unsearched path through
// the finder's shared index and searches it without a radius, with one query of the
// process's quad-tree pool for its whole run. Given the finder's least lengths found, a job
// leaves a path unsearched (deferred) when the path's lower bound is above the second least.
#pragma once

#include "game/map/LeastLength.h"

#include <engine/jobs/AsyncJob.h>
#include <engine/jobs/JobTemplates.h>

#include <Navigation/QuadTreePath.h>

namespace QNL {

class UpdatePathJob : public BaseUpdateJob<QuadTreePath*, AsyncJob> {
public:
    UpdatePathJob(std::atomic<int32_t>* index, unsigned count, QuadTreePath** paths, const wchar_t* name,
                  LeastLength* leastFound = nullptr)
        : BaseUpdateJob<QuadTreePath*, AsyncJob>(index, count, paths, 0, 0, name), leastFound_(leastFound) {}

    void Run() override;

private:
    LeastLength* leastFound_;
};

} // namespace QNL
