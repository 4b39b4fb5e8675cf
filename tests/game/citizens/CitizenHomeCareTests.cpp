// The citizen's care for its house: a burning house stops everything, who eats and how much,
// when fuel and food are worth fetching and which goes first, the repair sequence and the
// pregnancy roll.
#include "tests/game/citizens/NeedsTestSupport.h"

#include <cstdlib>

using namespace QNL;
using namespace QNL::needstest;

namespace {

using HomeTypes = std::vector<std::string>;

class CitizenHomeCareTest : public NeedsWorldTest {
protected:
    CitizenHomeCareTest() {
        kind.childSatietyCoef = 1.0f;
        kind.teenSatietyCoef = 1.0f;
        kind.adultSatietyCoef = 1.0f;
        house = building(10.0f, 10.0f, &houseKind);
    }

    // A resident of the house that eats grain first.
    std::shared_ptr<Human> resident(uint8_t age = 20, bool male = true) {
        auto made = std::make_shared<Human>(male, age, &kind, "born");
        EXPECT_TRUE(made->initFromConfig(D3DXVECTOR3(10.0f, 0.0f, 10.0f)));
        made->foodTimes = {FoodTime{vitaminHash("grain"), 0}};
        made->setHouse(house.get());
        made->setChildbearingTimer(0);
        made->setChildbearingChance(0);
        return made;
    }

    // Warm and stocked: nothing to fetch.
    void stockHouse() {
        house->setResourceCount("coal", 1000);
        house->setResourceCount("bread", 200);
    }

    std::shared_ptr<NeedsBuilding> house;
};

TEST_F(CitizenHomeCareTest, ABurningHouseGetsNoCare) {
    houseKind.conceivingBaby = 100;
    auto woman = resident(20, false);
    woman->setSatiety(1000);
    house->setResourceCount("bread", 5);
    house->setFlag(BURNING);
    EXPECT_FALSE(woman->planHomeCare());
    EXPECT_EQ(woman->getTasksCount(), 0u);
    EXPECT_EQ(woman->getChildbearingTimer(), 0u);
}

TEST_F(CitizenHomeCareTest, HowMuchAHungryCitizenEats) {
    struct Row {
        uint8_t age;
        uint32_t need;
        int32_t reserved;
        bool queued;
        unsigned units;
        uint32_t stock = 5;
    };
    // Satiety is at its critical value, so need = maximum - critical.
    const Row rows[] = {
        {20, 700, 0, true, 2},
        {20, 100, 0, true, 1},
        {3, 700, 0, true, 2},
        {20, 700, -5, false, 0},
        // A stock whose satiety passes 32 bits (a damaged save's count).
        {20, 700, 0, true, 2, 4000000000u},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("age " + std::to_string(row.age) + " need " + std::to_string(row.need) + " stock " +
                     std::to_string(row.stock));
        kind.criticalSatiety = 20000;
        kind.maxSatiety = static_cast<int32_t>(20000 + row.need);
        house->setResourceCount("bread", row.stock);
        if (row.reserved)
            house->appendPickReservation("bread", row.reserved);
        GameMap::getInstance()->refreshHouseDataCaches();
        auto eater = resident(row.age);
        eater->setSatiety(20000);
        EXPECT_EQ(eater->planHouseSupplies(house.get()), row.queued);
        if (row.queued) {
            EXPECT_EQ(taskTypes(*eater),
                      (HomeTypes{"TaskSetHint", "TaskWalkTo", "TaskPlayAnimation", "TaskRemoveResourceFromBuilding",
                                 "TaskEat", "TaskWait", "TaskResetHint"}));
            EXPECT_EQ(taskValue(*eater, 3, "c"), std::to_string(row.units));
            EXPECT_EQ(taskValue(*eater, 4, "s"), std::to_string(row.units * 300));
        } else {
            EXPECT_EQ(eater->getTasksCount(), 0u);
        }
        eater->clearAllTasks();
        eater->dropHouse();
        if (row.reserved)
            house->appendPickReservation("bread", -row.reserved);
    }
}

TEST_F(CitizenHomeCareTest, AChildThatIsNeitherHungryNorColdLeavesTheHouseAlone) {
    auto child = resident(3);
    EXPECT_FALSE(child->planHouseSupplies(house.get()));
    EXPECT_EQ(child->getTasksCount(), 0u);
}

TEST_F(CitizenHomeCareTest, SmallLoadsGoOnlyToAnEmptyStock) {
    struct Row {
        const char* what;
        uint32_t houseFirewood;
        uint32_t houseBread;
        uint32_t barnCoal;
        uint32_t barnBread;
        int32_t capacity;
        const char* hint;
    };
    const Row rows[] = {
        {"no warmth, one coal", 0, 200, 1, 0, 5, "@hint_bring_firewood@"},
        {"some warmth, small loads", 1, 200, 10, 0, 5, nullptr},
        {"no food, two bread", 3000, 0, 0, 2, 10, "@hint_bring_food@"},
        {"some food, two bread", 3000, 1, 0, 2, 10, nullptr},
    };
    stored("coal", 100);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        kind.carryingCapacity = row.capacity;
        house->clearStorage();
        if (row.houseFirewood)
            house->setResourceCount("firewood", row.houseFirewood);
        if (row.houseBread)
            house->setResourceCount("bread", row.houseBread);
        auto barn = building(20.0f, 10.0f, &barnKind);
        if (row.barnCoal)
            barn->setResourceCount("coal", row.barnCoal);
        if (row.barnBread)
            barn->setResourceCount("bread", row.barnBread);
        listBarns(*house, {barn.get()});
        GameMap::getInstance()->refreshHouseDataCaches();
        auto carrier = resident();
        EXPECT_EQ(carrier->planHouseSupplies(house.get()), row.hint != nullptr);
        if (row.hint) {
            EXPECT_EQ(taskTypes(*carrier),
                      (HomeTypes{"TaskSetHint", "TaskWalkTo", "TaskPlayAnimationOnce", "TaskRetrieveFromStorage",
                                 "TaskPlayAnimationOnce", "TaskWalkTo", "TaskPlayAnimationOnce",
                                 "TaskDepositInventory", "TaskPlayAnimationOnce", "TaskPlayAnimation",
                                 "TaskResetHint"}));
            EXPECT_EQ(taskText(*carrier, 0), std::string("TaskSetHint (") + row.hint + ")");
        }
        carrier->clearAllTasks();
        carrier->dropHouse();
        GameMap::getInstance()->removeBuilding(barn.get());
    }
}

TEST_F(CitizenHomeCareTest, TheScarcerSupplyIsFetchedFirst) {
    // Warmth at half its target (250,000), food at about a fifth of its target (40,000).
    house->setResourceCount("firewood", 1250);
    house->setResourceCount("bread", 27);
    auto barn = building(20.0f, 10.0f, &barnKind);
    barn->setResourceCount("coal", 10);
    barn->setResourceCount("bread", 10);
    listBarns(*house, {barn.get()});
    stored("coal", 10);
    auto carrier = resident();
    ASSERT_TRUE(carrier->planHouseSupplies(house.get()));
    EXPECT_EQ(taskText(*carrier, 0), "TaskSetHint (@hint_bring_food@)");
}

TEST_F(CitizenHomeCareTest, ADamagedHouseIsRepairedAtItsBuildPivot) {
    runScript("Walker.getCertainTool = function(self, tool) calls.tool = tool return tool end");
    house->addPivot("Build_1", D3DXVECTOR3(12.0f, 0.0f, 10.0f), D3DXVECTOR3(0.0f, 0.0f, 0.0f), true);
    houseKind.durability = 100;
    house->setDurability(house->getDurabilityMax() - 1);
    ASSERT_TRUE(house->isDamaged());
    auto builder = resident();
    ASSERT_TRUE(builder->planHomeCare());
    EXPECT_EQ(taskTypes(*builder),
              (HomeTypes{"TaskSetHint", "TaskWalkTo", "TaskRotate", "TaskDoWork", "TaskAttachModel",
                         "TaskRepairBuilding", "TaskPlayAnimation", "TaskResetHint"}));
    EXPECT_EQ(taskText(*builder, 0), "TaskSetHint (@hint_repair@)");
}

// The seed after which the first rand() % 101 is the roll.
unsigned homeSeedRolling(int roll) {
    for (unsigned seed = 1;; ++seed) {
        std::srand(seed);
        if (std::rand() % 101 == roll)
            return seed;
    }
}

TEST_F(CitizenHomeCareTest, ThePregnancyRollIsBelowTheHousesChance) {
    struct Row {
        int roll;
        bool full;
        uint32_t chance;
        uint32_t timerPerAge;
    };
    const Row rows[] = {
        {29, false, 96, 105000},
        {30, false, 0, 45000},
        {0, true, 0, 0},
    };
    houseKind.conceivingBaby = 30;
    stockHouse();
    for (const Row& row : rows) {
        SCOPED_TRACE("roll " + std::to_string(row.roll) + (row.full ? " full" : ""));
        GameMap::getInstance()->refreshHouseDataCaches();
        auto woman = resident(20, false);
        house->maxWorkerCount = row.full ? house->getLivingCount() : 5;
        std::srand(homeSeedRolling(row.roll));
        EXPECT_FALSE(woman->planHomeCare());
        EXPECT_EQ(woman->getTasksCount(), 0u);
        EXPECT_EQ(woman->getChildbearingChance(), row.chance);
        EXPECT_EQ(woman->getChildbearingTimer(), 20u * row.timerPerAge);
        woman->dropHouse();
    }
}

} // namespace
