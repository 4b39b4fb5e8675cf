// Tasks at buildings: construction work reaching the map's totals only for sites, repair,
// warming up until warm or hungry, entering and leaving, and the visitor bracket.
#include "tests/game/citizens/ResourceTaskTestSupport.h"

#include <game/buildings/PlantCell.h>
#include <game/citizens/TaskApplyVisitor.h>
#include <game/citizens/TaskConstructBuilding.h>
#include <game/citizens/TaskEnter.h>
#include <game/citizens/TaskExit.h>
#include <game/citizens/TaskHeating.h>
#include <game/citizens/TaskRepairBuilding.h>

using namespace QNL;
using namespace QNL::taskstest;

namespace {

// A building that sums the construction work the map hands it.
class BuildTaskSite : public livetest::LiveTestBuilding {
public:
    using LiveTestBuilding::LiveTestBuilding;
    bool build(int32_t work) override {
        builtWork += work;
        return false;
    }
    int32_t builtWork = 0;
};

class BuildingTaskTest : public ResourceTaskTest {
protected:
    BuildingTaskTest() {
        doorKind.name = "hut";
        doorKind.haveDoor = true;
        doorKind.durability = 100;
        doorKind.visitorsMax = 4;
    }

    std::shared_ptr<BuildTaskSite> makeSite(unsigned int state, const BuildingConfig* config = nullptr) {
        auto site = std::make_shared<BuildTaskSite>(config);
        site->setCellArea(30, 30, 30, 30);
        site->setCurrentState(state);
        map().addBuilding(site);
        return site;
    }

    BuildingConfig doorKind;
};

TEST_F(BuildingTaskTest, constructionWorkReachesTheMapsTotalsOnlyForSites) {
    const struct {
        unsigned int state;
        int32_t expected;
    } cases[] = {{BUILDING_PLACED, 0},       {BUILDING_TERRAMORPHING, 70}, {BUILDING_CONSTRUCTION, 70},
                 {BUILDING_BUILT, 0},        {BUILDING_DEMOLITION, 70}};
    for (const auto& c : cases) {
        auto site = makeSite(c.state);
        auto task = make<TaskConstructBuilding>(citizen.get(), site->getUID(), 40);
        task->execute(10);
        make<TaskConstructBuilding>(citizen.get(), site->getUID(), 30)->execute(10);
        EXPECT_TRUE(task->isFinished()) << c.state;
        map().applyBuildWork();
        EXPECT_EQ(site->builtWork, c.expected) << "state " << c.state;
        map().removeBuilding(site.get());
    }
    auto gone = make<TaskConstructBuilding>(citizen.get(), 987654u, 40);
    gone->execute(10);
    EXPECT_TRUE(gone->isFinished());
    EXPECT_EQ(gone->getTypeName(), "TaskContructBuilding");
}

TEST_F(BuildingTaskTest, repairWorkRaisesTheDurabilityAndAMissingBuildingJustEnds) {
    auto house = makeSite(BUILDING_BUILT, &doorKind);
    house->durability = 10;
    auto task = make<TaskRepairBuilding>(citizen.get(), house->getUID(), 40);
    task->execute(10);
    EXPECT_TRUE(task->isFinished());
    EXPECT_EQ(house->getDurability(), 50u);
    auto gone = make<TaskRepairBuilding>(citizen.get(), 987654u, 40);
    gone->execute(10);
    EXPECT_TRUE(gone->isFinished());
}

TEST_F(BuildingTaskTest, warmingEndsWhenWarmOrWhenHungryAfterItsTimeAndFailsWithoutHeat) {
    const uint32_t warm = citizen->getHeatNormal();
    const struct {
        const char* name;
        uint32_t heatingTimer;
        uint32_t heat;
        uint32_t satiety;
        std::vector<uint64_t> steps;
        bool finished;
        bool failed;
        uint32_t timeLeft;
    } cases[] = {
        {"no fuel", 0, 0, LiveObject::needsMax, {10}, false, true, 5000},
        {"warm already", 1000, warm, LiveObject::needsMax, {10}, true, false, 4990},
        {"cold and fed", 1000, 0, LiveObject::needsMax, {3000, 3000, 10}, false, false, 1990},
        {"cold and hungry", 1000, 0, 0, {3000, 3000}, true, false, 2000},
    };
    for (const auto& c : cases) {
        auto house = makeSite(BUILDING_BUILT, &doorKind);
        house->heatingTimer = c.heatingTimer;
        citizen->setHeat(c.heat);
        citizen->setSatiety(c.satiety);
        auto task = make<TaskHeating>(citizen.get(), house->getUID());
        for (const uint64_t ms : c.steps)
            task->execute(ms);
        EXPECT_EQ(task->isFinished(), c.finished) << c.name;
        EXPECT_EQ(task->isFailed(), c.failed) << c.name;
        EXPECT_EQ(task->getTime(), c.timeLeft) << c.name;
        map().removeBuilding(house.get());
    }
}

TEST_F(BuildingTaskTest, enteringNeedsABuildingThatTakesTheOwnerAndLeavingShowsItAgain) {
    auto doorless = makeSite(BUILDING_BUILT);
    auto refused = make<TaskEnter>(citizen.get(), doorless->getUID());
    refused->execute(10);
    EXPECT_TRUE(refused->isFailed());
    EXPECT_FALSE(citizen->isInside());

    auto hut = makeSite(BUILDING_BUILT, &doorKind);
    auto enter = make<TaskEnter>(citizen.get(), hut->getUID());
    enter->execute(10);
    EXPECT_TRUE(enter->isFinished());
    EXPECT_EQ(citizen->getInsideBuilding(), hut.get());

    citizen->setVisible(false);
    auto exit = make<TaskExit>(citizen.get());
    exit->execute(10);
    EXPECT_TRUE(exit->isFinished());
    EXPECT_FALSE(citizen->isInside());
    EXPECT_TRUE(citizen->isVisible());
}

TEST_F(BuildingTaskTest, aVisitIsBracketedByTheQueuedPairAndRefusedForAnUnusableBuilding) {
    auto hut = makeSite(BUILDING_BUILT, &doorKind);
    citizen->addTaskApplyVisitor(hut.get(), true);
    EXPECT_EQ(citizen->getVisitHouse(), hut.get()) << "registered when queued";
    citizen->addTaskWait(100000);
    citizen->addTaskApplyVisitor(hut.get(), false);
    citizen->execCurrTask(10);
    EXPECT_EQ(citizen->getTasksCount(), 2u);
    citizen->clearAllTasks();
    EXPECT_EQ(citizen->getVisitHouse(), nullptr) << "the closing task leaves even when it never ran";

    auto site = makeSite(BUILDING_CONSTRUCTION, &doorKind);
    citizen->addTaskApplyVisitor(site.get(), true);
    citizen->addTaskWait(100000);
    EXPECT_EQ(citizen->getVisitHouse(), nullptr);
    citizen->execCurrTask(10);
    EXPECT_EQ(citizen->getTasksCount(), 0u) << "a refused visit empties the queue";
}

TEST_F(BuildingTaskTest, scriptsQueueTheTasksWithTheirObjectsStandingForTheirIds) {
    runScript(R"(
        Walker.mineSource = function(self, source) self:addTaskMineResource(source, nil) return true end
        Walker.plan = function(self, building)
            self:addTaskConstruct(building, 25)
            self:addTaskRepair(nil, 5)
            self:addTaskEnter(building)
            self:addTaskExit()
            self:addTaskHeating(building)
            self:addTaskAddResourceToBuilding(building, 'logs', 2)
            self:addTaskRemoveResourceFromBuilding(building, 'stone', 1)
            self:addTaskReservePlantCell(building, 0, true)
            self:addTaskApplyVisitor(building, false)
            self:addTaskCreateResource('tree', D3DXVECTOR2(1, 2))
            self:addTaskPickResource(nil)
            self:addTaskMineResource(nil, building)
        end
    )");
    GameResourceSource* tree = place("tree", 10.5f, 12.5f);
    EXPECT_TRUE(citizen->mineSource(tree));
    EXPECT_TRUE(citizen->hasMineTaskFor(tree->getUID()));
    EXPECT_TRUE(map().isResourceRemoving(tree->getUID()));
    citizen->clearAllTasks();

    auto site = makeSite(BUILDING_CONSTRUCTION, &doorKind);
    site->plantCells.emplace_back(D3DXVECTOR2(30.5f, 30.5f));
    citizen->luaCall("plan", static_cast<Building*>(site.get()));
    EXPECT_EQ(citizen->getTasksCount(), 10u) << citizen->getTasksDescription();
    EXPECT_EQ(site->getPutReservation("logs"), 2);
    EXPECT_EQ(site->getPickReservation("stone"), -1);
    EXPECT_TRUE(site->GetPlantCell(0)->isReserve());
    EXPECT_TRUE(testsupport::logHas("ERROR! addTaskPickResource without a source"));
    EXPECT_TRUE(testsupport::logHas("ERROR! addTaskMineResource without a source"));
    citizen->execCurrTask(10);
    map().applyBuildWork();
    EXPECT_EQ(site->builtWork, 25);
}

} // namespace
