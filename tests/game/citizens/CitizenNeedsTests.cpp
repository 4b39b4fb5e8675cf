// The citizen's need behaviours: what each queues or leaves alone, in the cases where the
// choice matters (dropped goods, the riding animal, who fights, the disease threshold, the
// hospital without herbs or workers, the barn before the hospital, the improvement gate, the
// full school it already visits, relaxation without a resource).
#include "tests/game/citizens/NeedsTestSupport.h"

#include <game/script/ShareToScripts.h>
#include <game/world/ResourceOut.h>

using namespace QNL;
using namespace QNL::needstest;

namespace {

using NeedsTypes = std::vector<std::string>;

class CitizenNeedsTest : public NeedsWorldTest {};

TEST_F(CitizenNeedsTest, CarriedGoodsGoToABarnOrAreDropped) {
    struct Row {
        const char* carried;
        bool barn;
        bool saddle;
        bool queued;
        NeedsTypes tasks;
    };
    const Row rows[] = {
        {"water", true, false, false, {}},
        {"firewood", false, false, false, {}},
        {"firewood", true, false, true,
         {"TaskSetHint", "TaskWalkTo", "TaskPlayAnimationOnce", "TaskDepositInventory", "TaskPlayAnimationOnce",
          "TaskPlayAnimation", "TaskResetHint"}},
        {"firewood", true, true, true, {"TaskSetHint", "TaskWalkTo", "TaskDepositInventory", "TaskResetHint"}},
    };
    const AnimalConfig donkeyKind = livetest::makeKind("donkey", "Grazer", false);
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.carried) + (row.barn ? " barn" : "") + (row.saddle ? " saddle" : ""));
        auto walker = citizen();
        std::shared_ptr<NeedsBuilding> barn = row.barn ? building(20.0f, 10.0f, &barnKind) : nullptr;
        std::shared_ptr<Animal> donkey;
        if (row.saddle) {
            donkey = makeAnimal(donkeyKind, 11.0f, 10.0f);
            walker->setSaddleAnimal(donkey);
        }
        walker->setResourceCount(row.carried, 3);
        EXPECT_EQ(walker->planStoreResource(), row.queued);
        EXPECT_EQ(taskTypes(*walker), row.tasks);
        if (row.queued)
            EXPECT_EQ(taskText(*walker, 0), "TaskSetHint (@hint_store_res@)");
        else
            EXPECT_TRUE(walker->isStorageEmpty());
        walker->clearAllTasks();
        if (barn)
            GameMap::getInstance()->removeBuilding(barn.get());
    }
}

TEST_F(CitizenNeedsTest, ColdOrHungerBelowAFifthBringsDisease) {
    struct Row {
        uint32_t heat;
        uint32_t satiety;
        const char* disease;
    };
    const Row rows[] = {
        {20000, 100000, nullptr},
        {19900, 100000, "pneumonia"},
        {100000, 20000, nullptr},
        {100000, 19900, "avitaminosis"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.heat) + " " + std::to_string(row.satiety));
        auto walker = citizen();
        walker->setHeat(row.heat);
        walker->setSatiety(row.satiety);
        EXPECT_FALSE(walker->checkDiseaseOnset());
        const DiseaseConfig* got = walker->getDisease();
        EXPECT_EQ(got ? got->name : std::string(), row.disease ? row.disease : "");
        EXPECT_EQ(walker->getTasksCount(), 0u);
    }
}

TEST_F(CitizenNeedsTest, AHospitalTreatsWaitsOrIsLeft) {
    struct Row {
        uint32_t herbs;
        int32_t workers;
        bool queued;
        const char* hint;
        NeedsTypes tail;
    };
    const Row rows[] = {
        {2, 1, true, "@hint_heal@", {"TaskRemoveResourceFromBuilding", "TaskHeal"}},
        {1, 1, true, "@hint_wait_heal@", {"TaskWait"}},
        {2, 0, false, nullptr, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.herbs) + " herbs, workers " + std::to_string(row.workers));
        auto walker = citizen();
        auto hospital = building(14.0f, 10.0f, &hospitalKind);
        hospital->workerCount = row.workers;
        hospital->setResourceCount("herbs", row.herbs);
        walker->setDisease(&diseases_.at("plague"));
        ASSERT_TRUE(walker->setVisitHouse(hospital.get()));
        EXPECT_EQ(walker->planHealInHospital(), row.queued);
        if (row.queued) {
            NeedsTypes expected = {"TaskSetHint", "TaskWalkTo", "TaskPlayAnimation"};
            expected.insert(expected.end(), row.tail.begin(), row.tail.end());
            expected.push_back("TaskResetHint");
            EXPECT_EQ(taskTypes(*walker), expected);
            EXPECT_EQ(taskText(*walker, 0), std::string("TaskSetHint (") + row.hint + ")");
            EXPECT_EQ(walker->getVisitHouse(), hospital.get());
        } else {
            EXPECT_EQ(walker->getTasksCount(), 0u);
            EXPECT_EQ(walker->getVisitHouse(), nullptr);
        }
        walker->clearAllTasks();
        GameMap::getInstance()->removeBuilding(hospital.get());
    }
}

TEST_F(CitizenNeedsTest, HeavyDiseaseGoesToAHospitalWithAPlaceLightOneTakesHerbsFromTheBarnFirst) {
    auto walker = citizen();
    auto hospital = building(12.0f, 10.0f, &hospitalKind);
    hospital->workerCount = 1;
    hospital->setResourceCount("herbs", 5);
    auto barn = building(30.0f, 10.0f, &barnKind);
    barn->setResourceCount("herbs", 5);

    walker->setDisease(&diseases_.at("plague"));
    EXPECT_FALSE(walker->planFastHeal());
    ASSERT_TRUE(walker->planGoToHospital());
    EXPECT_EQ(walker->getVisitHouse(), hospital.get());
    EXPECT_EQ(taskTypes(*walker), (NeedsTypes{"TaskSetHint", "TaskWalkTo", "TaskPlayAnimation", "TaskResetHint"}));
    walker->clearAllTasks();
    walker->dropVisitHouse();

    walker->setDisease(&diseases_.at("cold"));
    EXPECT_FALSE(walker->planGoToHospital());
    ASSERT_TRUE(walker->planFastHeal());
    EXPECT_EQ(taskTypes(*walker), (NeedsTypes{"TaskSetHint", "TaskWalkTo", "TaskPlayAnimation",
                                              "TaskRemoveResourceFromBuilding", "TaskHeal", "TaskResetHint"}));
    EXPECT_EQ(taskValue(*walker, 3, "u"), std::to_string(barn->getUID()));
}

TEST_F(CitizenNeedsTest, ToolsAndDressesWaitForAnImprovementPass) {
    auto house = building(10.0f, 10.0f, &houseKind);
    auto barn = building(20.0f, 10.0f, &barnKind);
    listBarns(*house, {barn.get()});
    barn->setResourceCount("axe", 2);
    barn->setResourceCount("coat", 2);
    stored("axe", 2);
    stored("coat", 2);
    auto walker = citizen();
    walker->setHouse(house.get());

    walker->setImproveCount(0);
    walker->surviveUpdate();
    EXPECT_EQ(walker->getImproveCount(), 1);
    EXPECT_EQ(walker->getTasksCount(), 0u);

    walker->setImproveCount(5);
    walker->surviveUpdate();
    EXPECT_EQ(walker->getImproveCount(), 0);
    EXPECT_EQ(taskTypes(*walker), (NeedsTypes{"TaskSetHint", "TaskWalkTo", "TaskPlayAnimation",
                                              "TaskRemoveResourceFromBuilding", "TaskWait", "TaskEquip",
                                              "TaskResetHint"}));
    EXPECT_EQ(taskText(*walker, 0), "TaskSetHint (@hint_get_tool@)");
    walker->clearAllTasks();

    walker->setToolType("axe");
    EXPECT_FALSE(walker->planGetTool());
    ASSERT_TRUE(walker->planGetDress());
    EXPECT_EQ(taskText(*walker, 0), "TaskSetHint (@hint_get_dress@)");
}

TEST_F(CitizenNeedsTest, AFullSchoolTakesOnlyTheCitizenThatVisitsIt) {
    kind.educationAgeStart = 6;
    kind.educationAgeEnd = 15;
    auto school = building(14.0f, 10.0f, &schoolKind);
    school->workerCount = 1;
    auto pupil = citizen(10);
    auto other = citizen(10);
    ASSERT_TRUE(pupil->setVisitHouse(school.get()));
    EXPECT_FALSE(other->planStudy());
    ASSERT_TRUE(pupil->planStudy());
    EXPECT_EQ(taskTypes(*pupil), (NeedsTypes{"TaskSetHint", "TaskApplyVisitor", "TaskWalkTo", "TaskPlayAnimation",
                                             "TaskWait", "TaskStudy", "TaskResetHint"}));
    pupil->clearAllTasks();
    // Too old to study: the school is left.
    pupil->setAge(16);
    EXPECT_FALSE(pupil->planStudy());
    EXPECT_EQ(pupil->getVisitHouse(), nullptr);
}

TEST_F(CitizenNeedsTest, OnlyGrownHuntersFightEnemyStrangers) {
    HumanConfig raiderKind = citizenKind("Walker");
    raiderKind.name = "Raider";
    raiderKind.isCitizen = false;
    raiderKind.isEnemy = true;
    auto raider = std::make_shared<Human>(true, 30, &raiderKind, "born");
    ASSERT_TRUE(raider->initFromConfig(D3DXVECTOR3(20.0f, 0.0f, 10.0f)));
    GameMap::getInstance()->insertHuman(raider);
    struct Row {
        const char* role;
        uint8_t age;
        bool fights;
    };
    const Row rows[] = {{"", 20, false}, {"hunter", 10, false}, {"hunter", 20, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.role) + " " + std::to_string(row.age));
        auto fighter = citizen(row.age);
        fighter->setWorkRole(row.role);
        EXPECT_EQ(fighter->planFight(), row.fights);
        EXPECT_EQ(raider->isReserved(), row.fights);
        if (row.fights) {
            EXPECT_EQ(taskTypes(*fighter), (NeedsTypes{"TaskSetHint", "TaskWalkToLiveObject", "TaskKill",
                                                       "TaskReserveLiveObject", "TaskResetHint"}));
            // A reserved enemy is nobody else's.
            auto second = citizen(row.age);
            second->setWorkRole(row.role);
            EXPECT_FALSE(second->planFight());
        }
    }
}

TEST_F(CitizenNeedsTest, ARiderFetchesItsAnimalFirst) {
    const AnimalConfig donkeyKind = livetest::makeKind("donkey", "Grazer", false);
    auto rider = citizen();
    EXPECT_FALSE(rider->planStableTransport());
    auto donkey = makeAnimal(donkeyKind, 15.0f, 10.0f);
    rider->setSaddleAnimal(donkey);
    ASSERT_TRUE(rider->planStableTransport());
    EXPECT_EQ(taskTypes(*rider), (NeedsTypes{"TaskSetHint", "TaskWalkToLiveObject", "TaskBindDonkey",
                                             "TaskPlayAnimation", "TaskResetHint"}));
    EXPECT_EQ(taskText(*rider, 0), "TaskSetHint (@hint_stable_transport@)");
}

TEST_F(CitizenNeedsTest, ARelaxationPlaceWithoutAResourceTakesNothing) {
    BuildingConfig tavernKind;
    tavernKind.name = "Tavern";
    tavernKind.relaxationBuff = "merry";
    tavernKind.visitorsMax = 4;
    auto tavern = building(14.0f, 10.0f, &tavernKind);
    auto guest = citizen();
    ASSERT_LT(guest->getHappiness(), static_cast<int32_t>(guest->getHappinessMax()));
    ASSERT_TRUE(guest->planRelax());
    EXPECT_EQ(taskTypes(*guest), (NeedsTypes{"TaskSetHint", "TaskApplyVisitor", "TaskWalkTo", "TaskPlayAnimation",
                                             "TaskWait", "TaskBuff", "TaskApplyVisitor", "TaskResetHint"}));
    guest->clearAllTasks();
    // With a resource the visit takes one.
    tavernKind.relaxationResource = "herbs";
    tavern->setResourceCount("herbs", 3);
    ASSERT_TRUE(guest->planRelax());
    EXPECT_EQ(taskTypes(*guest)[4], "TaskRemoveResourceFromBuilding");
}

TEST_F(CitizenNeedsTest, NoCitizenHasNoFoodOrder) {
    EXPECT_TRUE(getFoodPriority(nullptr).empty());
    runScript("assert(#getFoodPriority(nil) == 0)");
    auto eater = citizen();
    eater->foodTimes = {FoodTime{vitaminHash("oil"), 0}, FoodTime{vitaminHash("grain"), 1}};
    EXPECT_EQ(getFoodPriority(eater.get()), (NeedsTypes{"fish", "bread"}));
}

TEST_F(CitizenNeedsTest, AHeldPileFiveAwayIsResumedOnlyByTheLastStep) {
    runScript("transferAnswer = false Walker.transferResourceOut = function(self, pile) "
              "calls.transfer = (calls.transfer or 0) + 1 return transferAnswer end");
    GameMap* map = GameMap::getInstance();
    auto carrier = citizen();
    auto pile = std::make_shared<ResourceOut>(D3DXVECTOR2(15.0f, 10.0f), ResourceList{{"firewood", 2}});
    map->queueResourceOut(pile, 0);
    map->addQueuedResourceOuts();
    map->reserveHolderTransportStorage(pile->getUID(), carrier->getUID());

    // Refused by the script, the pile goes back to the free piles.
    EXPECT_FALSE(carrier->planTransferResourceOut(true));
    EXPECT_EQ(map->getHolderTransportStorage(carrier->getUID()), pile);
    EXPECT_FALSE(carrier->planTransferResourceOut(false));
    EXPECT_EQ(map->getHolderTransportStorage(carrier->getUID()), nullptr);
    EXPECT_TRUE(map->takeFreeResourceOut(pile->getUID()));

    // The script takes the job on: the whole pass ends with it.
    runScript("transferAnswer = true");
    map->reserveHolderTransportStorage(pile->getUID(), carrier->getUID());
    carrier->setImproveCount(0);
    carrier->surviveUpdate();
    EXPECT_EQ(calls("transfer"), 2);
    EXPECT_EQ(map->getHolderTransportStorage(carrier->getUID()), pile);
}

} // namespace
