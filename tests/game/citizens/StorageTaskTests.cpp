// The storage tasks: the reservations their constructors make and their releases give back,
// deposits that empty the owner, retrievals from buildings and piles, and reservation tasks.
#include "tests/game/world/LiveWorldTestSupport.h"

#include <game/citizens/TaskBuildResourceReservation.h>
#include <game/citizens/TaskDepositInventory.h>
#include <game/citizens/TaskRetrieveFromStorage.h>
#include <game/world/ResourceOut.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace QNL;
using namespace QNL::livetest;

namespace {

// The i-th configured resource name; the names come in their map's (name) order.
std::string storageResource(size_t i) {
    auto entry = GameConfig::getInstance()->resourceCfgs->begin();
    std::advance(entry, i);
    return entry->first;
}

// A storage that refuses one resource.
class StorageRefusingHouse : public LiveTestBuilding {
public:
    bool acceptResourceType(const std::string& name) const override { return name != refused; }
    std::string refused;
};

class StorageTaskTest : public LiveWorldTest {
protected:
    std::shared_ptr<Human> storageCitizen() { return makeCitizen(nullptr, 10.0f, 12.0f); }
    // Two resources, coal before stone in name order.
    const std::string coal = storageResource(0);
    const std::string stone = storageResource(1);
};

TEST_F(StorageTaskTest, aDepositReservesItsFirstNonZeroEntryUntilItIsReleased) {
    const struct {
        ResourceList list;
        std::string reserved;
        int32_t amount;
    } cases[] = {
        {{{coal, 0}, {stone, 5}}, stone, 5},
        {{{coal, 3}, {stone, 5}}, coal, 3},
    };
    auto house = makeHouse(12.0f, 12.0f);
    std::shared_ptr<Human> citizen = storageCitizen();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reserved);
        {
            TaskDepositInventory deposit(citizen.get(), house->getUID(), c.list);
            EXPECT_EQ(house->getPutReservation(coal), c.reserved == coal ? c.amount : 0);
            EXPECT_EQ(house->getPutReservation(stone), c.reserved == stone ? c.amount : 0);
        }
        EXPECT_EQ(house->getPutReservation(coal), 0);
        EXPECT_EQ(house->getPutReservation(stone), 0);
    }
}

TEST_F(StorageTaskTest, aDepositEmptiesTheOwnerEvenOfWhatTheStorageRefuses) {
    auto house = std::make_shared<StorageRefusingHouse>();
    house->refused = coal;
    house->setPos(D3DXVECTOR2(12.0f, 12.0f));
    house->setCurrentState(BUILDING_BUILT);
    GameMap::getInstance()->addBuilding(house);
    std::shared_ptr<Human> citizen = storageCitizen();
    citizen->setResourceCount(coal, 2);
    citizen->setResourceCount(stone, 4);
    citizen->addTaskDepositInventory(*house, stone, 4);
    citizen->execCurrTask(0);
    EXPECT_EQ(citizen->getTasksCount(), 0u);
    EXPECT_TRUE(citizen->isStorageEmpty());
    EXPECT_EQ(house->getResourceCount(stone), 4u);
    EXPECT_EQ(house->getResourceCount(coal), 0u);
    EXPECT_EQ(house->getPutReservation(stone), 0) << "the popped task gave its reservation back";
}

TEST_F(StorageTaskTest, aDepositIntoADemolishedStorageFailsAndReleasesNothing) {
    auto house = makeHouse(12.0f, 12.0f);
    std::shared_ptr<Human> citizen = storageCitizen();
    citizen->setResourceCount(stone, 5);
    citizen->addTaskDepositInventory(*house, stone, 5);
    citizen->addTaskWait(100000);
    EXPECT_EQ(house->getPutReservation(stone), 5);
    GameMap::getInstance()->removeBuilding(house.get());
    citizen->execCurrTask(0);
    EXPECT_EQ(citizen->getTasksCount(), 0u);
    EXPECT_EQ(citizen->getResourceCount(stone), 5u);
    EXPECT_EQ(house->getPutReservation(stone), 5) << "the destructor found no storage";
}

TEST_F(StorageTaskTest, aRetrievalFromABuildingHoldsAPickReservationAndRefusesMixedLoads) {
    auto house = makeHouse(12.0f, 12.0f);
    house->setResourceCount(coal, 6);
    std::shared_ptr<Human> citizen = storageCitizen();
    citizen->addTaskRetrieveFromStorage(house->getUID(), coal, 2);
    EXPECT_EQ(house->getPickReservation(coal), -2);
    citizen->execCurrTask(0);
    EXPECT_EQ(citizen->getResourceCount(coal), 2u);
    EXPECT_EQ(house->getResourceCount(coal), 4u);
    EXPECT_EQ(house->getPickReservation(coal), 0);

    // Carrying hay, the citizen takes no stone.
    house->setResourceCount(stone, 3);
    citizen->addTaskRetrieveFromStorage(house->getUID(), stone, 1);
    citizen->addTaskWait(100000);
    citizen->execCurrTask(0);
    EXPECT_EQ(citizen->getTasksCount(), 0u);
    EXPECT_EQ(house->getResourceCount(stone), 3u);
    EXPECT_EQ(house->getPickReservation(stone), 0);
}

TEST_F(StorageTaskTest, aRetrievalFromAPileGivesUpTheHoldersPileWhenEmptiedOrShort) {
    GameMap* map = GameMap::getInstance();
    const struct {
        const char* name;
        unsigned inPile;
        bool finishes;
        bool freeQueued;
    } cases[] = {
        {"emptied by the retrieval", 2, true, false},
        {"short of the amount", 1, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A pile on ground of height 0 starts empty.
        auto pile = std::make_shared<ResourceOut>(D3DXVECTOR2(11.0f, 12.0f));
        pile->setResourceCount(coal, c.inPile);
        map->insertResourceOut(pile);
        std::shared_ptr<Human> citizen = storageCitizen();
        map->reserveHolderTransportStorage(pile->getUID(), citizen->getUID());
        auto retrieve = std::shared_ptr<TaskRetrieveFromStorage>(
            new TaskRetrieveFromStorage(citizen.get(), pile->getUID(), {{coal, 2}}));
        EXPECT_TRUE(retrieve->isNotBuilding());
        EXPECT_EQ(pile->getPickReservation(coal), 0) << "a pile holds no pick reservation";
        citizen->addTaskShared(retrieve);
        map->freeResourceOuts.clear();
        citizen->execCurrTask(0);
        EXPECT_EQ(retrieve->isFinished(), c.finishes);
        EXPECT_EQ(retrieve->isFailed(), !c.finishes);
        EXPECT_EQ(map->getHolderTransportStorage(citizen->getUID()), nullptr);
        const bool queued = std::find(map->freeResourceOuts.begin(), map->freeResourceOuts.end(), pile->getUID()) !=
                            map->freeResourceOuts.end();
        EXPECT_EQ(queued, c.freeQueued);
    }
}

TEST_F(StorageTaskTest, aReservationTaskRaisesAtOnceAndLowersWhenReleased) {
    auto house = makeHouse(12.0f, 12.0f);
    std::shared_ptr<Human> citizen = storageCitizen();
    citizen->addTaskBuildResourceReservation(house.get(), stone, 4);
    EXPECT_EQ(house->getPutReservation(stone), 4);
    citizen->addTaskWait(1000);
    citizen->addTaskBuildResourceReservation(house.get(), stone, -4);
    EXPECT_EQ(house->getPutReservation(stone), 4) << "a lowering waits for its release";
    citizen->execCurrTask(0);
    EXPECT_EQ(house->getPutReservation(stone), 4);
    citizen->execCurrTask(1000);
    EXPECT_EQ(citizen->getTasksCount(), 0u);
    EXPECT_EQ(house->getPutReservation(stone), 0);

    // On a missing storage a raising fails at its first step and drops the queue.
    citizen->setTextHint("@hint_build@");
    auto missing = std::shared_ptr<AiTask>(new TaskBuildResourceReservation(citizen.get(), 999999, stone, 4));
    EXPECT_TRUE(missing->isFailed());
    EXPECT_EQ(citizen->getTextHint(), "");
    citizen->addTaskShared(missing);
    citizen->addTaskWait(1000);
    citizen->execCurrTask(0);
    EXPECT_EQ(citizen->getTasksCount(), 0u);
}

TEST_F(StorageTaskTest, tasksOutlivingTheMapGiveBackNothingAndMakeNoNewMap) {
    auto house = makeHouse(12.0f, 12.0f);
    std::shared_ptr<Human> citizen = storageCitizen();
    house->setResourceCount(coal, 5);
    std::vector<std::shared_ptr<AiTask>> tasks = {
        std::shared_ptr<AiTask>(new TaskDepositInventory(citizen.get(), house->getUID(), {{coal, 2}})),
        std::shared_ptr<AiTask>(new TaskRetrieveFromStorage(citizen.get(), house->getUID(), {{coal, 2}})),
        std::shared_ptr<AiTask>(new TaskBuildResourceReservation(citizen.get(), house->getUID(), coal, -2)),
    };
    EXPECT_EQ(house->getPutReservation(coal), 2);
    EXPECT_EQ(house->getPickReservation(coal), -2);
    house.reset();
    citizen.reset();
    releaseWorld();
    ASSERT_FALSE(GameMap::hasInstance());
    for (std::shared_ptr<AiTask>& task : tasks) {
        SCOPED_TRACE(task->getTypeName());
        task.reset();
        EXPECT_FALSE(GameMap::hasInstance());
        // Each row on its own.
        GameMap::destroyInstance();
    }
}

} // namespace
