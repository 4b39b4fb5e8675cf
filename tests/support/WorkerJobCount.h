// The jobs the task manager's workers have taken so far, for tests that check whether a
// batch was handed over at all.
#pragma once

#include <engine/jobs/TaskManager.h>

#include <cstdint>

namespace testsupport {

// The jobs all workers have taken so far.
inline uint32_t jobsTakenByWorkers() {
    const QNL::TaskManager* tasks = QNL::TaskManager::getInstance();
    uint32_t taken = 0;
    for (unsigned i = 0; i < tasks->workerCount; ++i)
        taken += tasks->worker(i).runCount();
    return taken;
}

} // namespace testsupport
