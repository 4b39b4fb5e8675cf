#include "game/map/UpdateAgentsJob.h"

#include "game/map/NeighboursBufferPool.h"

#include <Navigation/PathAgent.h>
#include <Navigation/PathAgentManager.h>

#include <algorithm>

namespace QNL {

UpdateAgentsJob::UpdateAgentsJob(std::atomic<int32_t>* index, PathAgentManager& manager, uint64_t elapsedMs)
    : BaseUpdateJob<PathAgent* const, AsyncJob>(index, static_cast<unsigned>(manager.getAgents().size()),
                                                manager.getAgents().data(), static_cast<int64_t>(elapsedMs),
                                                0, L"agents move"),
      manager_(manager),
      buffer_(NeighboursBufferPool::getInstance().acquire()) {}

UpdateAgentsJob::~UpdateAgentsJob() {
    NeighboursBufferPool::getInstance().release(buffer_);
}

void UpdateAgentsJob::Run() {
    const uint64_t elapsedMs = static_cast<uint64_t>(param1());
    PathAgentManager& manager = manager_;
    NeighboursBuffer* buffer = buffer_;
    runBatch("UpdateAgentsJob.Run", [&manager, buffer, elapsedMs](PathAgent* agent) {
        moveAgent(*agent, manager, buffer, elapsedMs, false);
    });
}

void UpdateAgentsJob::moveAgent(PathAgent& agent, PathAgentManager& manager, NeighboursBuffer* buffer,
                                uint64_t elapsedMs, bool publish) {
    for (uint64_t left = elapsedMs; left > 0;) {
        const uint64_t step = std::min(left, maxStepMs);
        left -= step;
        agent.update(manager, buffer, static_cast<float>(step) * 0.001f, publish);
    }
}

int32_t UpdateAgentsJob::buffersInUse() {
    return static_cast<int32_t>(NeighboursBufferPool::getInstance().inUseCount());
}

} // namespace QNL
