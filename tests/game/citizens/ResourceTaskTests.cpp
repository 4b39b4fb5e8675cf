// Picking up and planting resources and moving them into and out of a building's storage:
// what each task does to the world, how it ends, the reservations held while it is queued,
// and every task of the family surviving a save and load through the task factory.
#include "tests/game/citizens/ResourceTaskTestSupport.h"

#include <game/buildings/PlantCell.h>
#include <game/citizens/TaskAddResourceToBuilding.h>
#include <game/citizens/TaskApplyVisitor.h>
#include <game/citizens/TaskConstructBuilding.h>
#include <game/citizens/TaskCreateResource.h>
#include <game/citizens/TaskEnter.h>
#include <game/citizens/TaskExit.h>
#include <game/citizens/TaskHeating.h>
#include <game/citizens/TaskMineResource.h>
#include <game/citizens/TaskPickResource.h>
#include <game/citizens/TaskRemoveResourceFromBuilding.h>
#include <game/citizens/TaskRepairBuilding.h>
#include <game/citizens/TaskReservePlantCell.h>

using namespace QNL;
using namespace QNL::taskstest;

namespace {

using ResourceTasksTest = ResourceTaskTest;

TEST_F(ResourceTasksTest, aPickedSourceGoesToTheOwnerAndLeavesTheMap) {
    const struct {
        const char* kind;
        uint32_t count;
    } cases[] = {{"bush", 3}, {"herb", 0}};
    for (const auto& c : cases) {
        sources[c.kind].resourceCount = c.count;
        citizen->clearStorage();
        GameResourceSource* source = place(c.kind, 8.5f, 8.5f);
        const ObjectUID uid = source->getUID();
        auto task = make<TaskPickResource>(citizen.get(), uid);
        EXPECT_TRUE(map().isResourceRemoving(uid)) << c.kind;
        EXPECT_EQ(task->getDescription(), "TaskPickResource (" + std::to_string(uid) + ")");
        task->execute(10);
        EXPECT_TRUE(task->isFinished()) << c.kind;
        EXPECT_EQ(citizen->getResourceCount("berries"), c.count) << c.kind;
        const std::vector<ObjectUID> removals = map().getQueuedGridRemovals(true);
        EXPECT_NE(std::find(removals.begin(), removals.end(), uid), removals.end()) << c.kind;
        task.reset();
        EXPECT_FALSE(map().isResourceRemoving(uid)) << c.kind;
        EXPECT_FALSE(inRemovalQueue(uid)) << c.kind;
    }
}

TEST_F(ResourceTasksTest, aPickOfAMissingSourceIsFinishedAtOnceAndDoesNothing) {
    GameResourceSource* tree = place("tree", 8.5f, 8.5f);
    auto task = make<TaskPickResource>(citizen.get(), tree->getUID());
    EXPECT_TRUE(task->isFinished()) << "big sources are not picked";
    EXPECT_FALSE(map().isResourceRemoving(tree->getUID()));
    task->execute(10);
    EXPECT_TRUE(citizen->isStorageEmpty());
    EXPECT_TRUE(map().getQueuedGridRemovals(false).empty());
    task.reset();
    EXPECT_TRUE(inRemovalQueue(tree->getUID())) << "unlocking a standing big source sends it to be mined";
}

TEST_F(ResourceTasksTest, plantingNeedsAKindAndRoomAtThePlannedPoint) {
    sources["tree"].radius = 3.0f;
    place("tree", 20.5f, 20.5f);
    const struct {
        const char* name;
        std::string kind;
        D3DXVECTOR2 point;
        bool failed;
        size_t planted;
    } cases[] = {
        {"no kind", "", D3DXVECTOR2(40.0f, 40.0f), true, 0},
        {"too close", "tree", D3DXVECTOR2(21.0f, 20.5f), false, 0},
        {"room", "tree", D3DXVECTOR2(40.0f, 40.0f), false, 1},
    };
    for (const auto& c : cases) {
        map().getResourceSourcesNew().clear();
        citizen->addTaskCreateResource(c.kind, c.point);
        citizen->addTaskWait(100000);
        citizen->execCurrTask(10);
        EXPECT_EQ(citizen->getTasksCount(), c.failed ? 0u : 1u) << c.name;
        ASSERT_EQ(map().getResourceSourcesNew().size(), c.planted) << c.name;
        if (c.planted) {
            // Planted where the owner stands, not at the tested point.
            const GameResourceSource& planted = **map().getResourceSourcesNew().begin();
            EXPECT_FLOAT_EQ(planted.getPos().x, citizen->getPos().x);
            EXPECT_FLOAT_EQ(planted.getPos().y, citizen->getPos().y);
        }
        citizen->clearAllTasks();
    }
}

TEST_F(ResourceTasksTest, storageTasksHoldTheirReservationExactlyWhileQueued) {
    auto store = makeHouse(30.0f, 30.0f);
    store->setResourceCount("logs", 10);
    const struct {
        const char* name;
        bool add;
        uint32_t state;
        bool finished;
        unsigned logsAfter;
    } cases[] = {
        {"add to a built store", true, BUILDING_BUILT, true, 15},
        {"add to a site", true, BUILDING_CONSTRUCTION, false, 10},
        {"take from a built store", false, BUILDING_BUILT, true, 5},
        {"take from a site", false, BUILDING_CONSTRUCTION, false, 10},
    };
    for (const auto& c : cases) {
        store->setResourceCount("logs", 10);
        store->setCurrentState(c.state);
        std::shared_ptr<AiTask> task;
        if (c.add)
            task = make<TaskAddResourceToBuilding>(citizen.get(), store->getUID(), "logs", 5u);
        else
            task = make<TaskRemoveResourceFromBuilding>(citizen.get(), store->getUID(), "logs", 5u);
        EXPECT_EQ(task->getDescription(), task->getTypeName() + " (logs)");
        EXPECT_EQ(store->getPutReservation("logs"), c.add ? 5 : 0) << c.name;
        EXPECT_EQ(store->getPickReservation("logs"), c.add ? 0 : -5) << c.name;
        task->execute(10);
        EXPECT_EQ(task->isFinished(), c.finished) << c.name;
        EXPECT_EQ(task->isFailed(), !c.finished) << c.name;
        EXPECT_EQ(store->getResourceCount("logs"), c.logsAfter) << c.name;
        EXPECT_EQ(citizen->getResourceCount("logs"), 0u) << "the owner's storage is not touched";
        task.reset();
        EXPECT_EQ(store->getPutReservation("logs"), 0) << c.name;
        EXPECT_EQ(store->getPickReservation("logs"), 0) << c.name;
    }
}

TEST_F(ResourceTasksTest, aQueueDroppedBeforeItRunsGivesEachReservationBackOnce) {
    auto store = makeHouse(30.0f, 30.0f);
    store->plantCells.emplace_back(D3DXVECTOR2(30.5f, 30.5f));
    citizen->addTaskReservePlantCell(store.get(), 0, true);
    citizen->addTaskAddResourceToBuilding(store.get(), "logs", 3);
    citizen->addTaskRemoveResourceFromBuilding(store.get(), "stone", 2);
    citizen->addTaskReservePlantCell(store.get(), 0, false);
    EXPECT_TRUE(store->GetPlantCell(0)->isReserve());
    EXPECT_EQ(store->getPutReservation("logs"), 3);
    EXPECT_EQ(store->getPickReservation("stone"), -2);
    citizen->clearAllTasks();
    EXPECT_FALSE(store->GetPlantCell(0)->isReserve());
    EXPECT_EQ(store->getPutReservation("logs"), 0);
    EXPECT_EQ(store->getPickReservation("stone"), 0);
}

TEST_F(ResourceTasksTest, aCellIndexBeyondTheFieldIsLoggedAndTouchesNothing) {
    auto store = makeHouse(30.0f, 30.0f);
    store->plantCells.emplace_back(D3DXVECTOR2(30.5f, 30.5f));
    auto task = make<TaskReservePlantCell>(citizen.get(), store->getUID(), 4u, true);
    EXPECT_TRUE(testsupport::logContains("has no cell 4"));
    EXPECT_FALSE(store->GetPlantCell(0)->isReserve());
    EXPECT_EQ(task->getDescription(), "TaskReservePlantCell (4)");
}

TEST_F(ResourceTasksTest, everyTaskOfTheFamilyComesBackFromItsSaveNodeUnchanged) {
    auto house = makeHouse(30.0f, 30.0f);
    house->plantCells.emplace_back(D3DXVECTOR2(30.5f, 30.5f));
    house->heatingTimer = 1000;
    GameResourceSource* tree = place("tree", 10.5f, 12.5f);
    GameResourceSource* bush = place("bush", 12.5f, 12.5f);
    const ObjectUID at = house->getUID();
    std::vector<std::shared_ptr<AiTask>> tasks = {
        make<TaskMineResource>(citizen.get(), tree->getUID(), at),
        make<TaskMineResource>(citizen.get(), tree->getUID(), 0),
        make<TaskPickResource>(citizen.get(), bush->getUID()),
        make<TaskCreateResource>(citizen.get(), "tree", D3DXVECTOR2(3.25f, -4.5f)),
        make<TaskConstructBuilding>(citizen.get(), at, -250),
        make<TaskRepairBuilding>(citizen.get(), at, 400),
        make<TaskHeating>(citizen.get(), at),
        make<TaskExit>(citizen.get()),
        make<TaskEnter>(citizen.get(), at),
        make<TaskApplyVisitor>(citizen.get(), at, true),
        make<TaskApplyVisitor>(citizen.get(), at, false),
        make<TaskReservePlantCell>(citizen.get(), at, 0u, true),
        make<TaskReservePlantCell>(citizen.get(), at, 0u, false),
        make<TaskAddResourceToBuilding>(citizen.get(), at, "logs", 7u),
        make<TaskRemoveResourceFromBuilding>(citizen.get(), at, "stone", 2u),
    };
    tasks[1]->execute(5);
    tasks[6]->execute(1200);
    for (const std::shared_ptr<AiTask>& task : tasks) {
        const std::shared_ptr<AiTask> loaded = reloaded(*task);
        ASSERT_NE(loaded, nullptr) << saved(*task);
        EXPECT_EQ(saved(*loaded), saved(*task));
        EXPECT_EQ(loaded->getDescription(), task->getDescription());
    }
    // Loading made the reservations again, and they go with the loaded tasks.
    EXPECT_EQ(house->getPutReservation("logs"), 7);
    EXPECT_EQ(house->getPickReservation("stone"), -2);
}

TEST_F(ResourceTasksTest, theFactoryReadsTheKeysOfEachTaskAndDropsWhatItCannotBuild) {
    pugi::xml_document doc;
    const auto node = [&doc](const char* text) {
        doc.reset();
        EXPECT_TRUE(doc.load_string(text));
        return doc.first_child();
    };
    const std::map<std::string, std::string> replacementsBefore = GameConfig::getInstance()->resourcesReplacement;
    GameConfig::getInstance()->resourcesReplacement["oak"] = "tree";

    auto created = loadAiTask(node(R"(<t0 name="TaskCreateResource" res_type="oak" pos_x="2.5"/>)"), citizen.get(), 8);
    ASSERT_NE(created, nullptr);
    auto* create = dynamic_cast<TaskCreateResource*>(created.get());
    ASSERT_NE(create, nullptr);
    EXPECT_EQ(create->getResType(), "tree");
    EXPECT_FLOAT_EQ(create->getPosition().x, 2.5f);
    EXPECT_FLOAT_EQ(create->getPosition().y, 0.0f);

    EXPECT_EQ(loadAiTask(node(R"(<t0 name="TaskCreateResource" res_type="tree"/>)"), citizen.get(), 8), nullptr);
    EXPECT_TRUE(testsupport::logHas("ERROR! cant load old version task TaskCreateResource"));
    EXPECT_TRUE(testsupport::logHas("ERROR! cant load task TaskCreateResource"));

    EXPECT_EQ(loadAiTask(node(R"(<t0 name="TaskConstructBuilding" u="1"/>)"), citizen.get(), 8), nullptr);
    auto heating = loadAiTask(node(R"(<t0 name="TaskHeating" u="12"/>)"), citizen.get(), 8);
    ASSERT_NE(heating, nullptr);
    EXPECT_EQ(dynamic_cast<TaskHeating&>(*heating).getTime(), 0u) << "a heating without time goes on from 0";
    auto old = loadAiTask(node(R"(<t0 task_name="TaskContructBuilding" u="12" time="30"/>)"), citizen.get(), 7);
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(dynamic_cast<TaskConstructBuilding&>(*old).getWork(), 30);

    // Only a citizen visits.
    auto animalKind = livetest::makeKind("deer", "Grazer", true);
    std::shared_ptr<Animal> deer = makeAnimal(animalKind, 6.0f, 6.0f);
    EXPECT_EQ(loadAiTask(node(R"(<t0 name="TaskApplyVisitor" u="12" f="false"/>)"), deer.get(), 8), nullptr);
    GameConfig::getInstance()->resourcesReplacement = replacementsBefore;
}

} // namespace
