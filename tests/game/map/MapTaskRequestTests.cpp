// The requests a map task counts: only those whose path exists.
#include "tests/game/world/LiveWorldTestSupport.h"

#include <game/map/GameMapTask.h>

#include <Navigation/QuadTreePathPool.h>

#include <cstdint>
#include <memory>
#include <string>

using namespace QNL;
using namespace QNL::livetest;

namespace {

// A task whose candidates the test gives, as objects or as listed by a start.
class RequestProbeTask : public GameMapTask {
public:
    RequestProbeTask() : GameMapTask(L"RequestProbeTask") {}
    void start() override {}
    std::string getName() const override { return "RequestProbeTask"; }

    void give(const std::shared_ptr<Human>& citizen, bool listed) {
        const D3DXVECTOR3 target(20.0f, 0.0f, 10.0f);
        if (listed)
            addCandidate(4.0f, *citizen, target);
        else
            candidates.push_back(std::make_unique<PathWorkerObject>(4.0f, citizen, target));
    }
};

using MapTaskRequestTest = LiveWorldTest;

TEST_F(MapTaskRequestTest, withoutTheMapsPathFinderNoRequestIsCounted) {
    auto citizen = makeCitizen(nullptr, 10.0f, 10.0f);
    GameMap::getInstance()->insertHuman(citizen);
    GameMap::getInstance()->releaseLandscape();
    ASSERT_EQ(GameMap::getInstance()->getQuadTree(), nullptr);
    const uint32_t blocks = quadTreePathPool.inUseCount();
    for (const bool listed : {false, true}) {
        SCOPED_TRACE(listed ? "listed" : "given");
        RequestProbeTask task;
        task.give(citizen, listed);
        EXPECT_EQ(task.addCandidatePaths(10), 0u);
        EXPECT_TRUE(task.getPaths().empty());
        EXPECT_EQ(task.getCandidatesCount(), 0u);
        EXPECT_EQ(quadTreePathPool.inUseCount(), blocks);
    }
}

} // namespace
