// The path finder's "agents paths" job: one per worker over the agent manager's list,
// sharing one atomic index; each agent it takes searches its way on the map quad tree when
// it asked for one.
#pragma once

#include <engine/jobs/JobTemplates.h>

#include <atomic>
#include <cstdint>

namespace QNL {

class MapQuadTree;
class PathAgent;
class PathAgentManager;

class UpdatePathAgentsJob : public BaseUpdateJob<PathAgent* const, AsyncJob> {
public:
    // Walks the manager's list as it is now; the poster keeps it unchanged until the job is
    // done.
    UpdatePathAgentsJob(std::atomic<int32_t>* index, const PathAgentManager& manager,
                        const MapQuadTree& tree);

    void Run() override;

private:
    const MapQuadTree& tree_;
};

} // namespace QNL
