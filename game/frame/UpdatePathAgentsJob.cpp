#include "game/frame/UpdatePathAgentsJob.h"

#include <Navigation/MapQuadTree.h>
#include <Navigation/PathAgent.h>
#include <Navigation/PathAgentManager.h>

namespace QNL {

UpdatePathAgentsJob::UpdatePathAgentsJob(std::atomic<int32_t>* index, const PathAgentManager& manager,
                                         const MapQuadTree& tree)
    : BaseUpdateJob<PathAgent* const, AsyncJob>(index, static_cast<unsigned>(manager.getAgents().size()),
                                                manager.getAgents().data(), 0, 0, L"agents paths"),
      tree_(tree) {}

void UpdatePathAgentsJob::Run() {
    const MapQuadTree& tree = tree_;
    runBatch("UpdatePathAgentsJob.Run", [&tree](PathAgent* agent) { agent->updatePath(tree); });
}

} // namespace QNL
