// Mining a resource source: the worked list while the task lives, the start-up (tool, sound,
// event), the unit-by-unit countdown, what the last unit makes (piles, a site's deposit, the
// forester's statistics), the ways the task ends and the source's return to the removal queue.
#include "tests/game/citizens/ResourceTaskTestSupport.h"

#include <game/citizens/TaskMineResource.h>
#include <game/world/ResourceOut.h>
#include <engine/jobs/SpreadSharedMutex.h>

using namespace QNL;
using namespace QNL::taskstest;

namespace {

constexpr uint64_t miningWholeUnitMs = 1000000;

class MiningTaskTest : public ResourceTaskTest {
protected:
    // The piles of a source after the map's step took the queued ones in, in list order.
    std::vector<std::shared_ptr<ResourceOut>> pilesOf(ObjectUID uid) {
        map().addQueuedResourceOuts();
        std::vector<std::shared_ptr<ResourceOut>> piles;
        for (const std::shared_ptr<ResourceOut>& pile : map().getResourceOuts())
            if (pile->getUID() == uid)
                piles.push_back(pile);
        return piles;
    }
    // Who reserved the source's piles for transport (0 for none).
    ObjectUID holderOf(ObjectUID uid) {
        std::lock_guard<SpreadSharedMutex> lock(map().holdersMutex);
        for (const auto& entry : map().holderReservations)
            if (entry.first == uid)
                return entry.second;
        return 0;
    }
    bool isFreePile(ObjectUID uid) {
        std::lock_guard<SpreadSharedMutex> lock(map().holdersMutex);
        return std::find(map().freeResourceOuts.begin(), map().freeResourceOuts.end(), uid) !=
               map().freeResourceOuts.end();
    }
};

TEST_F(MiningTaskTest, aSourceIsMinedUnitByUnitAndTheTaskEndsTheStepAfterTheLast) {
    GameResourceSource* tree = place("tree", 10.5f, 12.5f);
    const ObjectUID uid = tree->getUID();
    auto task = make<TaskMineResource>(citizen.get(), uid, 0);
    EXPECT_TRUE(map().isResourceRemoving(uid));
    EXPECT_EQ(task->getTime(), 1000u);
    EXPECT_EQ(task->getDescription(), "TaskMineResource (" + std::to_string(uid) + ")");

    // Steps without time start the work again and again.
    task->execute(0);
    task->execute(0);
    EXPECT_EQ(citizen->toolModel, "axe_tool");
    EXPECT_EQ(task->getSoundFile(), "sounds/chop.wav");
    const std::vector<GameEvent> started = takeEvents(26);
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(started[0].text, "tree");
    EXPECT_EQ(started[0].uid, citizen->getUID());

    // A step whose work passes the unit's mines one unit; the rest of the work is lost.
    task->execute(miningWholeUnitMs);
    EXPECT_EQ(tree->getMinedCount(), 1u);
    EXPECT_EQ(task->getTime(), 1000u);
    EXPECT_FALSE(task->isMined());
    EXPECT_TRUE(pilesOf(uid).empty());
    task->execute(miningWholeUnitMs);
    EXPECT_TRUE(task->isMined());
    EXPECT_EQ(task->getTime(), 0u);
    EXPECT_FALSE(task->isFinished());
    const std::vector<GameEvent> mined = takeEvents(24);
    ASSERT_EQ(mined.size(), 1u);
    EXPECT_EQ(mined[0].uid, uid);
    EXPECT_EQ(map().getQueuedGridRemovals(false), std::vector<ObjectUID>{uid});
    const auto piles = pilesOf(uid);
    ASSERT_EQ(piles.size(), 1u);
    EXPECT_EQ(piles[0]->getResourceCount("logs"), 2u);
    EXPECT_EQ(holderOf(uid), citizen->getUID());

    task->execute(10);
    EXPECT_TRUE(task->isFinished());
    task.reset();
    EXPECT_FALSE(map().isResourceRemoving(uid));
    EXPECT_FALSE(inRemovalQueue(uid)) << "a mined source is not sent again";
}

TEST_F(MiningTaskTest, theLastUnitMakesOnePilePerResourceInNameOrderOnlyTheFirstReserved) {
    const struct {
        const char* additional;
        uint32_t additionalCount;
        std::vector<std::pair<std::string, unsigned>> piles;
    } cases[] = {
        {"bark", 3, {{"bark", 3}, {"logs", 2}}},
        {"logs", 3, {{"logs", 5}}},
        {"bark", 0, {{"logs", 2}}},
    };
    for (const auto& c : cases) {
        sources["tree"].additionalResourceOut = c.additional;
        sources["tree"].additionalResourceCount = c.additionalCount;
        GameResourceSource* tree = place("tree", 10.5f, 12.5f);
        const ObjectUID uid = tree->getUID();
        ASSERT_FALSE(TaskMineResource::mine(*tree, 77, *citizen));
        ASSERT_TRUE(TaskMineResource::mine(*tree, 77, *citizen));
        const auto piles = pilesOf(uid);
        ASSERT_EQ(piles.size(), c.piles.size()) << c.additional;
        for (size_t i = 0; i < piles.size(); ++i) {
            EXPECT_EQ(piles[i]->getResources(), (ResourceList{{c.piles[i].first, c.piles[i].second}}))
                << c.additional << " pile " << i;
            EXPECT_EQ(piles[i]->holderUID, 77u);
        }
        // The first pile is the citizen's to carry; a second one waits on the free queue.
        EXPECT_EQ(holderOf(uid), citizen->getUID()) << c.additional;
        EXPECT_EQ(isFreePile(uid), piles.size() > 1) << c.additional;
    }
}

TEST_F(MiningTaskTest, aSourceInAConstructionSiteGoesIntoTheSiteAndARefusalLosesIt) {
    for (const bool refuses : {false, true}) {
        auto site = std::make_shared<livetest::LiveTestBuilding>();
        site->setCellArea(8, 10, 12, 14);
        site->setCurrentState(BUILDING_CONSTRUCTION);
        if (refuses)
            site->setCapacity(0);
        map().addBuilding(site);
        GameResourceSource* tree = place("tree", 10.5f, 12.5f);
        const ObjectUID uid = tree->getUID();
        TaskMineResource::mine(*tree, 0, *citizen);
        EXPECT_TRUE(TaskMineResource::mine(*tree, 0, *citizen));
        EXPECT_EQ(site->getResourceCount("logs"), refuses ? 0u : 2u);
        EXPECT_TRUE(pilesOf(uid).empty()) << "refused: " << refuses;
        map().removeBuilding(site.get());
    }
}

TEST_F(MiningTaskTest, aForesterCountsTheYieldAtItsWorkBuildingWithoutChangingItsStock) {
    auto lodge = makeHouse(30.0f, 30.0f);
    lodge->maxWorkerCount = 1;
    lodge->setResourceCount("logs", 4);
    citizen->setWorkRole("forester");
    citizen->setWorkHouse(lodge.get());
    ASSERT_EQ(citizen->getWorkHouse(), lodge.get());
    GameResourceSource* rock = place("rock", 10.5f, 12.5f);
    sources["rock"].resourceOut = "logs";
    EXPECT_TRUE(TaskMineResource::mine(*rock, 0, *citizen));
    EXPECT_EQ(lodge->getResourceCount("logs"), 4u);
    EXPECT_EQ(pilesOf(rock->getUID()).size(), 1u) << "the yield still becomes a pile";
}

TEST_F(MiningTaskTest, theTaskEndsByTheSourcesFateAndSendsAStandingBigSourceBack) {
    struct Case {
        const char* name;
        const char* kind;
        bool removeBeforeStart;
        bool removeWhileWorking;
        bool finished;
        bool failed;
        bool backInQueue;
    };
    const Case cases[] = {
        {"dropped before its unit", "tree", false, false, false, false, true},
        {"gone before the start", "tree", true, false, true, false, false},
        {"gone while worked", "rock", false, true, false, true, false},
        {"small source", "bush", false, false, true, false, false},
    };
    for (const Case& c : cases) {
        GameResourceSource* source = place(c.kind, 20.5f, 20.5f);
        ResourceGridBase& grid = gridOf(c.kind);
        const ObjectUID uid = source->getUID();
        citizen->toolModel.clear();
        takeEvents(26);
        auto task = make<TaskMineResource>(citizen.get(), uid, 0);
        if (c.removeBeforeStart) {
            ResourceGridBase::UIDList gone{uid};
            grid.removeResources(gone);
        }
        task->execute(1);
        if (c.removeWhileWorking) {
            ResourceGridBase::UIDList gone{uid};
            grid.removeResources(gone);
            task->execute(miningWholeUnitMs);
        }
        EXPECT_EQ(task->isFinished(), c.finished) << c.name;
        EXPECT_EQ(task->isFailed(), c.failed) << c.name;
        if (c.removeBeforeStart || std::string(c.kind) == "bush") {
            EXPECT_EQ(citizen->toolModel, "") << c.name;
            EXPECT_TRUE(takeEvents(26).empty()) << c.name;
        }
        task.reset();
        EXPECT_FALSE(map().isResourceRemoving(uid)) << c.name;
        EXPECT_EQ(inRemovalQueue(uid), c.backInQueue) << c.name;
    }
}

// A source of many units outlasts a meal: a worker that keeps on mining while hungry or freezing
// dies at the rock. It stops after the unit it works on; the source keeps what was mined and goes
// back for the next worker.
TEST_F(MiningTaskTest, aHungryOrFreezingCitizenStopsAfterTheUnitAndTheSourceGoesBack) {
    output("tree", "logs", 5);
    const struct {
        const char* name;
        uint32_t satiety;
        uint32_t heat;
        bool stops;
    } cases[] = {
        {"fed and warm", 500000, 500000, false},
        {"hungry", 1000, 500000, true},
        {"freezing", 500000, 1000, true},
    };
    for (const auto& c : cases) {
        citizen->setSatiety(c.satiety);
        citizen->setHeat(c.heat);
        GameResourceSource* tree = place("tree", 10.5f, 12.5f);
        const ObjectUID uid = tree->getUID();
        citizen->addTaskMineResource(tree, nullptr);
        citizen->addTaskWait(100000);
        citizen->execCurrTask(1);
        citizen->execCurrTask(miningWholeUnitMs);
        EXPECT_EQ(findBigResourceSource(uid)->getMinedCount(), 1u) << c.name;
        EXPECT_EQ(citizen->getTasksCount(), c.stops ? 1u : 2u) << c.name << ": the wait stays queued";
        EXPECT_EQ(map().isResourceRemoving(uid), !c.stops) << c.name;
        EXPECT_EQ(inRemovalQueue(uid), c.stops) << c.name;
        EXPECT_TRUE(pilesOf(uid).empty()) << c.name;
        citizen->clearAllTasks();
        ResourceGridBase::UIDList gone{uid};
        map().bigResourceGrid->removeResources(gone);
        std::lock_guard<std::mutex> lock(map().resourcesToRemoveMutex);
        map().resourcesToRemove.clear();
    }
}

TEST_F(MiningTaskTest, aFailedUnitEmptiesTheCitizensQueue) {
    GameResourceSource* tree = place("tree", 10.5f, 12.5f);
    const ObjectUID uid = tree->getUID();
    citizen->addTaskMineResource(tree, nullptr);
    citizen->addTaskWait(100000);
    citizen->execCurrTask(1);
    ResourceGridBase::UIDList gone{uid};
    map().bigResourceGrid->removeResources(gone);
    citizen->execCurrTask(miningWholeUnitMs);
    EXPECT_EQ(citizen->getTasksCount(), 0u);
    EXPECT_FALSE(map().isResourceRemoving(uid));
}

TEST_F(MiningTaskTest, aSavedTaskComesBackWithItsSourceWorkedAgainAndItsCountdown) {
    GameResourceSource* tree = place("tree", 10.5f, 12.5f);
    const ObjectUID uid = tree->getUID();
    auto task = make<TaskMineResource>(citizen.get(), uid, 55);
    task->execute(400);
    const uint32_t left = task->getTime();
    ASSERT_LT(left, 1000u);
    ASSERT_GT(left, 0u);
    const std::string node = saved(*task);
    task.reset();
    EXPECT_FALSE(map().isResourceRemoving(uid));
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(node.c_str()));
    std::shared_ptr<AiTask> loaded = loadAiTask(doc.first_child(), citizen.get(), 8);
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(map().isResourceRemoving(uid));
    auto* mine = dynamic_cast<TaskMineResource*>(loaded.get());
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->getTime(), left);
    EXPECT_EQ(mine->getBuildingUid(), 55u);
    EXPECT_EQ(saved(*loaded), node);
}

} // namespace
