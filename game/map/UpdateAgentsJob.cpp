#include "game/map/UpdateAgentsJob.h"

#include <Navigation/PathAgent.h>
#include <Navigation/PathAgentManager.h>

#include <engine/core/FixedObjectPool.h>

#include <algorithm>
#include <new>

namespace QNL {

namespace {

// Each buffer on cache lines of its own: the agent jobs on different workers write theirs
// for every agent, and packed buffers would share lines.
constexpr size_t neighboursCellAlignment = 64;
constexpr size_t neighboursCellStride = (sizeof(NeighboursBuffer) + neighboursCellAlignment - 1) /
                                        neighboursCellAlignment * neighboursCellAlignment;

// 64 buffers per block.
uint32_t neighboursBlockSize() {
    return static_cast<uint32_t>(neighboursCellStride * 64);
}

FixedObjectPool<> neighboursPool(sizeof(NeighboursBuffer), neighboursBlockSize, neighboursCellAlignment);

} // namespace

UpdateAgentsJob::UpdateAgentsJob(std::atomic<int32_t>* index, PathAgentManager& manager, uint64_t elapsedMs)
    : BaseUpdateJob<PathAgent* const, AsyncJob>(index, static_cast<unsigned>(manager.getAgents().size()),
                                                manager.getAgents().data(), static_cast<int64_t>(elapsedMs),
                                                0, L"agents move"),
      manager_(manager),
      buffer_(new (allocatePooledObject(neighboursPool, sizeof(NeighboursBuffer))) NeighboursBuffer()) {}

UpdateAgentsJob::~UpdateAgentsJob() {
    buffer_->~NeighboursBuffer();
    neighboursPool.release(buffer_);
}

void UpdateAgentsJob::Run() {
    const uint64_t elapsedMs = static_cast<uint64_t>(param1());
    PathAgentManager& manager = manager_;
    NeighboursBuffer* buffer = buffer_;
    runBatch("UpdateAgentsJob.Run", [&manager, buffer, elapsedMs](PathAgent* agent) {
        moveAgent(*agent, manager, buffer, elapsedMs);
    });
}

void UpdateAgentsJob::moveAgent(PathAgent& agent, PathAgentManager& manager, NeighboursBuffer* buffer,
                                uint64_t elapsedMs) {
    for (uint64_t left = elapsedMs; left > 0;) {
        const uint64_t step = std::min(left, maxStepMs);
        left -= step;
        agent.update(manager, buffer, static_cast<float>(step) * 0.001f);
    }
}

int32_t UpdateAgentsJob::buffersInUse() {
    return neighboursPool.inUse();
}

} // namespace QNL
