// The frame's "PathfinderUpdate" job: it takes in the cells changed since the last update,
// once, tells the map which rectangle changed, and the map's navigation answers the change
// as soon as the frame has waited for it; then the agents that asked for a way search it
// ("agents paths").
#include "tests/game/world/LiveWorldTestSupport.h"
#include "tests/support/LandscapeTestSupport.h"
#include "tests/support/NavigationTestSupport.h"
#include "tests/support/WorkerJobCount.h"

#include <Navigation/MapQuadTree.h>
#include <engine/jobs/TaskManager.h>
#include <game/frame/FrameJobs.h>
#include <game/map/BatchWork.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

using namespace QNL;
using namespace QNL::livetest;

namespace {

class PathfinderUpdateJobTest : public LiveWorldTest {
protected:
    PathfinderUpdateJobTest() {
        testsupport::setLandHeights(64, std::vector<float>(64 * 64, 1.0f));
        testsupport::buildMapNavigation();
    }

    static void runFrameJob() {
        startPathFinderUpdate();
        ASSERT_NE(g_jobPathfinderUpdate, nullptr);
        EXPECT_EQ(g_jobPathfinderUpdate->getName(), "PathfinderUpdate");
        waitPathFinderUpdate();
        EXPECT_EQ(g_jobPathfinderUpdate, nullptr);
    }
};

// Counts the door-point updates the map asks for.
class DoorCountingBuilding : public Building {
public:
    explicit DoorCountingBuilding(ObjectUID id) : Building(nullptr, D3DXVECTOR2(0.0f, 0.0f), id) {}
    void updateDoorPoint() override { ++doorPointUpdates; }
    uint32_t doorPointUpdates = 0;
};

TEST_F(PathfinderUpdateJobTest, aChangedCellIsTakenInOnceAndAnsweredAfterTheWait) {
    GameMap* map = GameMap::getInstance();
    // Inside the rebuilt rectangle of cell (20, 30): cells 17..23 by 27..33.
    auto nearby = std::make_shared<DoorCountingBuilding>(1);
    nearby->area = BuildingArea::fromCells(22, 32, 23, 33);
    auto far = std::make_shared<DoorCountingBuilding>(2);
    far->area = BuildingArea::fromCells(50, 50, 51, 51);
    map->addBuilding(nearby);
    map->addBuilding(far);
    const D3DXVECTOR2 cell(20.5f, 30.5f);
    ASSERT_NE(map->getQuadTree()->findQuad(cell), nullptr);

    map->setCellPassability(20, 30, false);
    EXPECT_NE(map->getQuadTree()->findQuad(cell), nullptr) << "the tree learns of it in the job only";
    runFrameJob();
    EXPECT_EQ(map->getQuadTree()->findQuad(cell), nullptr);
    EXPECT_NE(map->getQuadTree()->findQuad(D3DXVECTOR2(21.5f, 30.5f)), nullptr);
    PathfindingA::UpdatingZone zone;
    EXPECT_FALSE(map->getPathfinder()->getUpdatingZone(zone));
    EXPECT_EQ(nearby->doorPointUpdates, 1u);
    EXPECT_EQ(far->doorPointUpdates, 0u);

    // Nothing pending: the next frame's job leaves the tree and the map alone.
    runFrameJob();
    EXPECT_EQ(nearby->doorPointUpdates, 1u);

    map->setCellPassability(20, 30, true);
    runFrameJob();
    EXPECT_NE(map->getQuadTree()->findQuad(cell), nullptr);
    EXPECT_EQ(nearby->doorPointUpdates, 2u);
}

TEST_F(PathfinderUpdateJobTest, theJobSearchesTheWaysTheAgentsAskedForOnTheNewTree) {
    const AnimalConfig kind = makeKind("grazer", "Grazer", false);
    // More agents than workers: the jobs share them out.
    std::vector<std::shared_ptr<Animal>> herd;
    for (int i = 0; i < 3 * static_cast<int>(TaskManager::getInstance()->workerCount); ++i)
        herd.push_back(
            makeAnimal(kind, 5.0f + static_cast<float>(i % 10), 5.0f + static_cast<float>(i / 10)));
    for (const std::shared_ptr<Animal>& animal : herd) {
        animal->getPathAgent()->target = D3DXVECTOR2(40.0f, 10.0f);
        animal->getPathAgent()->state = PathAgent::WayRequested;
    }
    const std::shared_ptr<Animal> resting = makeAnimal(kind, 30.0f, 30.0f);
    // A wall across the way, taken in by the same job before the searches.
    GameMap::getInstance()->setCellPassability(30, 10, false);
    runFrameJob();
    for (const std::shared_ptr<Animal>& animal : herd) {
        const PathAgent* agent = animal->getPathAgent();
        ASSERT_EQ(agent->state, PathAgent::Following);
        ASSERT_GE(agent->way.points.size(), 2u);
        for (const D3DXVECTOR2& point : agent->way.points)
            EXPECT_FALSE(point.x >= 30.0f && point.x < 31.0f && point.y >= 10.0f && point.y < 11.0f);
    }
    EXPECT_EQ(resting->getPathAgent()->state, PathAgent::Idle) << "no way asked, none searched";
    EXPECT_TRUE(resting->getPathAgent()->way.points.empty());
}

TEST_F(PathfinderUpdateJobTest, fewerAgentsThanTwoGrainsSearchOnTheCallerTheWaysTheyFindAmongMany) {
    const AnimalConfig kind = makeKind("grazer", "Grazer", false);
    GameMap* map = GameMap::getInstance();
    // A wall the ways go round, taken in before the searches.
    for (int y = 4; y < 16; ++y)
        map->setCellPassability(30, y, false);
    runFrameJob();
    TaskManager* tasks = TaskManager::getInstance();
    const struct Pass {
        std::size_t agents;
        uint32_t workerJobs;
    } passes[] = {{2 * BatchWork::agentsGrain - 1, 0},
                  {BatchWork::agentsGrain * tasks->workerCount, tasks->workerCount}};
    std::vector<std::shared_ptr<Animal>> herd;
    // The ways of the first pass's agents, which ask for the same ones among many.
    std::vector<std::vector<D3DXVECTOR2>> ways;
    for (const Pass& pass : passes) {
        while (herd.size() < pass.agents) {
            const float i = static_cast<float>(herd.size());
            herd.push_back(makeAnimal(kind, 5.0f + std::fmod(i, 16.0f), 5.0f + std::floor(i / 16.0f)));
        }
        for (std::size_t i = 0; i < herd.size(); ++i) {
            PathAgent* agent = herd[i]->getPathAgent();
            agent->target = D3DXVECTOR2(40.0f + static_cast<float>(i % 7), 6.0f + static_cast<float>(i % 5));
            agent->state = PathAgent::WayRequested;
        }
        // Nothing left to take: from now on only the searches' jobs reach the workers.
        ASSERT_EQ(tasks->taskCount(), 0u);
        const uint32_t taken = testsupport::jobsTakenByWorkers();
        runAgentsPathsJobs(*map->getPathAgentManager(), *map->getQuadTree());
        EXPECT_EQ(testsupport::jobsTakenByWorkers() - taken, pass.workerJobs) << pass.agents << " agents";
        for (std::size_t i = 0; i < herd.size(); ++i) {
            const PathAgent* agent = herd[i]->getPathAgent();
            ASSERT_EQ(agent->state, PathAgent::Following) << pass.agents << " agents, agent " << i;
            ASSERT_GE(agent->way.points.size(), 2u);
            if (i < ways.size())
                EXPECT_EQ(agent->way.points, ways[i]) << "agent " << i;
            else
                ways.push_back(agent->way.points);
        }
    }
}

} // namespace
