// The map's "agents move" job: one per worker over the agent manager's list, sharing one
// atomic index. Each job borrows a neighbours buffer from a process-wide pool for its life
// and moves every agent it takes through the slice in steps of at most 200 ms, all steps of
// one agent before the next. The steps leave the published motion as it was: the poster
// publishes it when every job is done, so that each agent steps among the others' motion as
// of the slice's start whatever the order or timing of the jobs.
#pragma once

#include <engine/jobs/JobTemplates.h>

#include <atomic>
#include <cstdint>

namespace QNL {

class PathAgent;
class PathAgentManager;
struct NeighboursBuffer;

class UpdateAgentsJob : public BaseUpdateJob<PathAgent* const, AsyncJob> {
public:
    static constexpr uint64_t maxStepMs = 200;

    // Walks the manager's list as it is now; the poster keeps it unchanged until the job is
    // done.
    UpdateAgentsJob(std::atomic<int32_t>* index, PathAgentManager& manager, uint64_t elapsedMs);
    ~UpdateAgentsJob() override;

    void Run() override;

    // The steps of elapsedMs for one agent: dt in seconds for each, none for 0 ms; each step
    // publishes the agent's motion when publish is set.
    static void moveAgent(PathAgent& agent, PathAgentManager& manager, NeighboursBuffer* buffer,
                          uint64_t elapsedMs, bool publish = true);
    // Buffers handed out and not yet returned.
    static int32_t buffersInUse();
    // The buffer lent to this job.
    const NeighboursBuffer* neighbours() const { return buffer_; }

private:
    PathAgentManager& manager_;
    NeighboursBuffer* buffer_;
};

} // namespace QNL
