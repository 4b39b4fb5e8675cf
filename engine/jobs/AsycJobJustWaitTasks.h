// A barrier: a job with an empty body that is done once everything in its dependency
// list is done.
#pragma once

#include "engine/jobs/AsyncJobWaitDepedencies.h"

namespace QNL {

class AsycJobJustWaitTasks : public AsyncJobWaitDepedencies {
public:
    using AsyncJobWaitDepedencies::AsyncJobWaitDepedencies;
    void Run() override {}
};

} // namespace QNL
