// Animals with the real script host: the callback mask decides which script callbacks run,
// the native plans of wild and domestic animals, thirst, cold and production over simulated
// time, feeding and drinking from the house, slaughter, riding, death and loot, and the
// map's object jobs over many animals.
#include "LiveWorldTestSupport.h"

#include <game/citizens/TaskWait.h>
#include <game/config/ConfigDifficult.h>
#include <game/config/DiseaseConfig.h>
#include <game/config/ResourceConfig.h>
#include <game/world/ResourceOut.h>
#include <game/ui/WindowLogs.h>

#include <engine/core/RandomScope.h>
#include <engine/core/RandomStream.h>

#include <cmath>

using namespace QNL;
using namespace QNL::livetest;

namespace {

class AnimalTest : public LiveWorldTest {
protected:
    AnimalConfig grazer = makeKind("grazer", "Grazer", false);
    AnimalConfig deer = makeKind("deer", "Grazer", true);
    AnimalConfig planner = makeKind("planner", "Planner", false);
    AnimalConfig actor = makeKind("actor", "Actor", false);

    // Moves the agents, updates and runs the animal slice by slice until its queue is empty,
    // at most limit slices of ms.
    void runQueue(Animal& animal, uint64_t ms, int limit = 200) {
        for (int i = 0; i < limit && animal.getTasksCount() != 0; ++i) {
            runAgentsSlice(ms);
            animal.update(ms, ms);
            animal.execTasks(ms);
        }
    }
};

} // namespace

TEST_F(AnimalTest, constructionAsksTheMaskAndRunsInitWithItsData) {
    auto animal = makeAnimal(planner, 5.0f, 5.0f);
    EXPECT_EQ(calls("Planner:getFuncBitMask"), 1);
    EXPECT_EQ(calls("Planner:init"), 1);
    EXPECT_EQ(animal->getFuncBitMask(), 1u);
    lua_State* L = GameLuaMachine::getInstance()->getMainState();
    lua_getglobal(L, "lastInit");
    EXPECT_STREQ(lua_tostring(L, -1), "born");
    lua_pop(L, 1);
}

TEST_F(AnimalTest, deathAgesOfReversedOrWholeRangesAreDrawnWithoutAFault) {
    // A last age below the first dies at the first; a range of every age draws without a
    // span that wraps to 0.
    AnimalConfig reversed = makeKind("reversed", "Grazer", false);
    reversed.ageDieFrom = 9;
    reversed.ageDieTo = 8;
    EXPECT_EQ(makeAnimal(reversed, 5.0f, 5.0f)->getDeadAge(), 9);
    AnimalConfig whole = makeKind("whole", "Grazer", false);
    whole.ageDieFrom = 0;
    whole.ageDieTo = UINT32_MAX;
    EXPECT_TRUE(makeAnimal(whole, 6.0f, 5.0f));
    HumanConfig ageless = walkerKind();
    ageless.dieRangeBegin = 0;
    ageless.dieRangeEnd = UINT32_MAX;
    EXPECT_TRUE(makeCitizen(&ageless, 7.0f, 5.0f));
}

TEST_F(AnimalTest, onlyCallbacksWhoseBitIsSetAreCalled) {
    // "update" plans alone, every slice in which the queue is empty.
    auto alone = makeAnimal(planner, 5.0f, 5.0f);
    alone->planTasks();
    alone->planTasks();
    EXPECT_EQ(calls("Planner:update"), 2);
    EXPECT_EQ(alone->getTasksCount(), 0u);
    // A class that defines both callbacks but sets no bit: the native plan, no script call.
    auto plain = makeAnimal(grazer, 6.0f, 6.0f);
    plain->planTasks();
    EXPECT_EQ(calls("Grazer:update"), 0);
    EXPECT_EQ(calls("Grazer:action"), 0);
    EXPECT_GT(plain->getTasksCount(), 0u);
    const uint32_t queued = plain->getTasksCount();
    plain->planTasks();
    EXPECT_EQ(plain->getTasksCount(), queued) << "a full queue is not planned";
}

TEST_F(AnimalTest, anActionThatAnswersTrueEndsThePlan) {
    actor.actionPercent = 100;
    auto animal = makeAnimal(actor, 5.0f, 5.0f);
    int tried = 0;
    for (int i = 0; i < 20; ++i) {
        runScript("actionAnswer = true");
        animal->clearAllTasks();
        animal->planTasks();
        // Tried unless rand() % 101 was 0.
        tried = calls("Actor:action");
    }
    EXPECT_GE(tried, 18);
    EXPECT_EQ(calls("Actor:update"), 0);
    runScript("actionAnswer = false");
    animal->clearAllTasks();
    animal->planTasks();
    EXPECT_GT(animal->getTasksCount(), 0u);
    actor.actionPercent = 0;
    const int before = calls("Actor:action");
    for (int i = 0; i < 20; ++i) {
        animal->clearAllTasks();
        animal->planTasks();
    }
    EXPECT_EQ(calls("Actor:action"), before);
}

TEST_F(AnimalTest, aWildPlanWalksGrazesStaysAndWaitsBySpeedStage) {
    const struct {
        int stage;
        bool food;
        std::vector<std::string> tasks;
        uint64_t wait;
    } cases[] = {
        {1, true, {"TaskWalkTo", "TaskPlayAnimationOnce", "TaskPlayAnimation", "TaskWait"}, 1000},
        {3, false, {"TaskWalkTo", "TaskPlayAnimation", "TaskWait"}, 5000},
        {0, false, {"TaskWalkTo", "TaskPlayAnimation", "TaskWait"}, 0},
    };
    for (const auto& c : cases) {
        GameTime::getInstance()->speedStage = c.stage;
        deer.eatResource = c.food ? "hay" : "";
        auto animal = makeAnimal(deer, 30.0f, 30.0f, 5, true);
        animal->planTasks();
        pugi::xml_document doc;
        pugi::xml_node node = doc.append_child("a");
        animal->save(node);
        std::vector<std::string> names;
        for (pugi::xml_node t : doc.child("a").child("l_o").child("tsks").children())
            names.push_back(t.attribute("name").as_string());
        EXPECT_EQ(names, c.tasks) << c.stage;
        EXPECT_EQ(doc.child("a").child("l_o").child("tsks").last_child().attribute("time").as_ullong(), c.wait);
        // The walk leads 10 units away.
        std::vector<OccupiedPoint> points;
        animal->getOccupiedPoints(points);
        ASSERT_EQ(points.size(), 2u);
        EXPECT_NEAR(std::hypot(points[1].x - 30.0f, points[1].y - 30.0f), 10.0f, 1e-3f);
        // The whole plan runs out and the animal plans anew.
        runQueue(*animal, 500);
        EXPECT_EQ(animal->getTasksCount(), 0u);
    }
}

// The wild plan draws its walk's target before the walk's animation, whichever order the
// compiler gives a call's arguments: one seed plays alike in every build.
TEST_F(AnimalTest, aWildWalkDrawsItsTargetBeforeItsAnimation) {
    auto animal = makeAnimal(deer, 30.0f, 30.0f, 5, true);
    RandomStream alone(1234);
    D3DXVECTOR3 expected;
    {
        const RandomScope scope(alone);
        expected = animal->findRandomWalkPos(10.0f, 5.0f, 30.0f);
    }
    RandomStream planned(1234);
    {
        const RandomScope scope(planned);
        animal->planTasks();
    }
    std::vector<OccupiedPoint> points;
    animal->getOccupiedPoints(points);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_FLOAT_EQ(points[1].x, expected.x);
    EXPECT_FLOAT_EQ(points[1].y, expected.z);
}

TEST_F(AnimalTest, aFearfulWildAnimalFleesFromTheMeanOfThePeopleItSees) {
    deer.fearPeople = true;
    deer.visionRadius = 25.0f;
    auto animal = makeAnimal(deer, 5.0f, 10.0f, 5, true);
    HumanConfig enemyKind = walkerKind();
    enemyKind.isEnemy = true;
    auto enemy = makeCitizen(&enemyKind, 5.0f, 12.0f);
    auto hunter = makeCitizen(nullptr, 6.0f, 12.0f);
    hunter->setWorkRole("hunter");
    // The animal sees the objects of the agent grid's last refresh.
    PathAgentManager* agents = GameMap::getInstance()->getPathAgentManager();
    agents->updateGrid();
    animal->planTasks();
    std::vector<OccupiedPoint> points;
    animal->getOccupiedPoints(points);
    EXPECT_GT(animal->getTasksCount(), 2u) << "hunters and enemies do not scare it";
    animal->clearAllTasks();
    auto a = makeCitizen(nullptr, 0.0f, 0.0f);
    auto b = makeCitizen(nullptr, 10.0f, 0.0f);
    agents->updateGrid();
    animal->planTasks();
    EXPECT_EQ(animal->getTasksCount(), 2u) << "a flight queues the walk and the stay";
    points.clear();
    animal->getOccupiedPoints(points);
    ASSERT_EQ(points.size(), 2u);
    // Away from the people's mean (5, 0): farther from it than the animal at (5, 10), and on
    // the land.
    EXPECT_GT(std::hypot(points[1].x - 5.0f, points[1].y), 15.0f);
    EXPECT_GT(points[1].y, 10.0f);
    EXPECT_TRUE(animal->canWalk(D3DXVECTOR2(points[1].x, points[1].y)));
}

TEST_F(AnimalTest, domesticNeedsFallWithTimeAndProductionFillsTheHouse) {
    grazer.satietyReduceTemperatureMax = 5;
    grazer.productionTimer = 3000;
    grazer.production = {{"milk", 2}};
    auto house = makeHouse(20.0f, 20.0f);
    auto animal = makeAnimal(grazer, 20.0f, 20.0f);
    animal->setHouse(house.get());
    GameTime::getInstance()->scriptTemperature = 10.0f;
    animal->update(2000);
    EXPECT_EQ(animal->getWaterSatiety(), 98000u);
    EXPECT_EQ(animal->getSatiety(), 100000u) << "above the temperature limit no satiety is lost";
    EXPECT_EQ(house->getResourceCount("milk"), 0u);
    GameTime::getInstance()->scriptTemperature = 0.0f;
    animal->update(2000);
    EXPECT_EQ(animal->getSatiety(), 98000u);
    EXPECT_EQ(house->getResourceCount("milk"), 2u);
    EXPECT_EQ(animal->getProductionTimer(), 1000u);
    animal->update(500000);
    EXPECT_EQ(animal->getWaterSatiety(), 0u);
    // A wild animal has no needs to lose.
    auto wild = makeAnimal(deer, 5.0f, 5.0f);
    wild->update(5000);
    EXPECT_EQ(wild->getWaterSatiety(), deer.waterSatietyMax);
}

TEST_F(AnimalTest, aDiseaseScalesTheSatietyLossUpToAllOfIt) {
    grazer.satietyReduceTemperatureMax = 5;
    GameTime::getInstance()->scriptTemperature = 0.0f;
    const struct {
        float factor;
        uint32_t satiety;
    } cases[] = {{0.0f, 100000u}, {2.5f, 95000u}, {50.0f, 0u}, {1.0e30f, 0u}, {3.4e38f, 0u}};
    for (const auto& c : cases) {
        DiseaseConfig sickness;
        sickness.name = "sickness";
        sickness.decreaseWalk = sickness.decreaseWork = 1.0f;
        sickness.increaseSatiety = c.factor;
        auto animal = makeAnimal(grazer, 20.0f, 20.0f);
        animal->setDisease(&sickness);
        animal->update(2000);
        EXPECT_EQ(animal->getSatiety(), c.satiety) << c.factor;
        animal->setDisease(nullptr);
    }
}

TEST_F(AnimalTest, feedingTakesWhatTheHouseHasUpToTheNeed) {
    grazer.eatResource = "hay";
    grazer.satietyCritical = 200000; // always hungry, above the maximum too (a mod's)
    const struct {
        uint32_t satiety;
        uint32_t stored;
        uint32_t satietyAfter;
        uint32_t left;
        uint32_t foodSatiety = 1000;
    } cases[] = {
        {29900, 5, 34900, 0},    // wants 70, takes all 5
        {97000, 3, 100000, 0},   // wants 3, takes 3
        {97000, 2, 99000, 0},    // wants 3, gets 2
        {99900, 3, 100000, 2},   // wants less than one unit: asks for 1, capped at the maximum
        {29000, 0, 29000, 0},    // nothing there
        {29000, 5, 29000, 5, 0}, // a kind (a mod's) whose food gives nothing takes none
        {100000, 5, 100000, 4},  // at the maximum: asks for 1 all the same
        {100500, 5, 100500, 5},  // above the maximum (a save's): takes none and keeps it
    };
    for (const auto& c : cases) {
        grazer.foodSatiety = c.foodSatiety;
        auto house = makeHouse(20.0f, 20.0f);
        if (c.stored)
            house->deposit({{"hay", static_cast<int32_t>(c.stored)}});
        auto animal = makeAnimal(grazer, 20.0f, 20.0f);
        animal->setHouse(house.get());
        animal->setSatiety(c.satiety);
        animal->planTasks();
        EXPECT_EQ(animal->getSatiety(), c.satietyAfter) << c.satiety << " with " << c.stored;
        EXPECT_EQ(house->getResourceCount("hay"), c.left) << c.satiety << " with " << c.stored;
        animal->dropHouse();
    }
}

TEST_F(AnimalTest, aThirstyAnimalDrinksTheHousesWater) {
    auto house = makeHouse(20.0f, 20.0f);
    house->deposit({{"water", 10}});
    house->appendPickReservation("water", -7);
    auto animal = makeAnimal(grazer, 20.0f, 20.0f);
    animal->setHouse(house.get());
    animal->setWaterSatiety(20000);
    animal->planTasks();
    EXPECT_EQ(animal->getWaterSatiety(), 23000u) << "only the unreserved three units";
    EXPECT_EQ(house->getResourceCount("water"), 7u);

    // A kind (a mod's) whose water gives nothing drinks none.
    grazer.waterSatietyPerWater = 0;
    house->deposit({{"water", 5}});
    auto dry = makeAnimal(grazer, 20.0f, 20.0f);
    dry->setHouse(house.get());
    dry->setWaterSatiety(20000);
    dry->planTasks();
    EXPECT_EQ(dry->getWaterSatiety(), 20000u);
    EXPECT_EQ(house->getResourceCount("water"), 12u);
    dry->dropHouse();
    animal->dropHouse();
}

TEST_F(AnimalTest, slaughterNeedsAWorkerCompanyAgeAndAnUnreachedLimit) {
    grazer.slaughteringAge = 3;
    const struct {
        size_t workers;
        int companions;
        uint8_t age;
        bool limitReached;
        uint32_t slaughteringAge;
        bool killed;
        const char* workResource = "meat";
    } cases[] = {
        {1, 1, 5, false, 3, true},
        {0, 1, 5, false, 3, false},
        {1, 0, 5, false, 3, false},
        {1, 1, 2, false, 3, false},
        {1, 1, 5, true, 3, false},
        {1, 1, 5, false, 0, false},
        // A house without a work resource (a pasture) has no limit to reach.
        {1, 1, 5, true, 3, true, ""},
    };
    for (const auto& c : cases) {
        grazer.slaughteringAge = c.slaughteringAge;
        auto house = makeHouse(20.0f, 20.0f);
        house->workerCount = c.workers;
        if (*c.workResource)
            house->setWorkMode("work_res", c.workResource);
        // Meat counts towards the food limit: a full store of it reaches the limit.
        GameInfo& info = Game::instance().getGameInfo();
        info.setCategoryLimit("food", 100);
        info.storedAmounts.clear();
        if (c.limitReached)
            info.storedAmounts["meat"] = 100;
        std::vector<std::shared_ptr<Animal>> herd;
        for (int i = 0; i < c.companions; ++i) {
            herd.push_back(makeAnimal(grazer, 20.0f, 20.0f, 1));
            herd.back()->setHouse(house.get());
        }
        auto animal = makeAnimal(grazer, 20.0f, 20.0f, c.age);
        animal->setHouse(house.get());
        animal->planTasks();
        EXPECT_EQ(animal->getHealth() == 0, c.killed)
            << c.workers << " " << c.companions << " " << int(c.age) << " " << c.limitReached << " ["
            << c.workResource << "]";
    }
    Game::instance().getGameInfo().storedAmounts.clear();
}

TEST_F(AnimalTest, slaughterLeavesALivingAnimalAndTheSlaughteredOneStopsPlanning) {
    grazer.slaughteringAge = 3;
    grazer.eatResource = "hay";
    Game::instance().getGameInfo().storedAmounts.clear();
    // The first animal is slaughtered in the same slice before the second is planned, or it
    // is dying of age: either way the second is the last living one and is kept.
    for (const bool firstDiesOfAge : {false, true}) {
        auto house = makeHouse(20.0f, 20.0f);
        house->workerCount = 1;
        house->deposit({{"hay", 5}});
        auto first = makeAnimal(grazer, 20.0f, 20.0f, 5);
        first->setHouse(house.get());
        auto second = makeAnimal(grazer, 20.0f, 20.0f, 5);
        second->setHouse(house.get());
        if (firstDiesOfAge) {
            first->die("die", "@log_die_old@");
        } else {
            first->setSatiety(1000);
            first->planTasks();
            EXPECT_EQ(first->getHealth(), 0u);
            EXPECT_EQ(first->getTasksCount(), 0u) << "a slaughtered animal plans nothing more";
            EXPECT_EQ(first->getSatiety(), 1000u) << "nor eats";
            EXPECT_EQ(house->getResourceCount("hay"), 5u);
        }
        EXPECT_EQ(house->getAnimalCount(), 2u);
        EXPECT_EQ(house->getLivingAnimalCount(), 1u);
        second->planTasks();
        EXPECT_NE(second->getHealth(), 0u) << "dies of age " << firstDiesOfAge;
        EXPECT_GT(second->getTasksCount(), 0u);
        first->dropHouse();
        second->dropHouse();
    }
}

TEST_F(AnimalTest, theMapsSliceSlaughtersAHousesAnimalsInListOrderAndKeepsTheLast) {
    grazer.slaughteringAge = 3;
    Game::instance().getGameInfo().storedAmounts.clear();
    GameMap* map = GameMap::getInstance();
    auto house = makeHouse(20.0f, 20.0f);
    house->workerCount = 1;
    std::vector<std::shared_ptr<Animal>> herd;
    for (int i = 0; i < 3; ++i) {
        herd.push_back(makeAnimal(grazer, 20.0f + static_cast<float>(i), 20.0f, 5));
        herd.back()->setHouse(house.get());
        map->insertAnimal(herd.back());
    }
    map->updateObjectsSlice(100, 100);
    const ObjectList<Animal>& listed = map->getDomesticAnimals();
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0]->getHealth(), 0u);
    EXPECT_EQ(listed[1]->getHealth(), 0u);
    EXPECT_NE(listed[2]->getHealth(), 0u) << "the last living animal of the house is kept";
    for (const auto& animal : herd)
        animal->dropHouse();
}

TEST_F(AnimalTest, aPenWalkStaysWithinTheHouseAroundItsCentre) {
    auto house = makeHouse(30.0f, 30.0f);
    house->widthCells = 10;
    house->lengthCells = 10;
    auto animal = makeAnimal(grazer, 30.0f, 30.0f);
    animal->setHouse(house.get());
    for (int i = 0; i < 50; ++i) {
        animal->clearAllTasks();
        animal->planTasks();
        std::vector<OccupiedPoint> points;
        animal->getOccupiedPoints(points);
        ASSERT_EQ(points.size(), 2u);
        EXPECT_GE(points[1].x, 27.0f);
        EXPECT_LE(points[1].x, 33.0f);
        EXPECT_GE(points[1].y, 27.0f);
        EXPECT_LE(points[1].y, 33.0f);
    }
}

// In a house the pregnancy's step is scaled by the technology bonus in single precision: a
// step of 100 with a bonus of 0.7 is 70, where the product in double (69.99999) is 69.
TEST_F(AnimalTest, aHousedPregnancyStepIsScaledByTheBonusInSinglePrecision) {
    auto house = makeHouse(20.0f, 20.0f);
    auto mother = makeAnimal(grazer, 20.0f, 20.0f);
    mother->setHouse(house.get());
    const struct {
        float technology;
        uint32_t ms;
        uint32_t left;
    } cases[] = {{0.7f, 100, 4930}, {1.3f, 100, 4870}, {1.1f, 100, 4890}, {0.5f, 1000, 4500}};
    for (const auto& c : cases) {
        GameMap::getInstance()->setTechnologyValue(0, c.technology);
        mother->setChildbearingTimer(5000);
        EXPECT_EQ(mother->updateChildbearingTimer(c.ms), c.left) << c.technology;
    }
    GameMap::getInstance()->setTechnologyValue(0, 1.0f);
    mother->dropHouse();
}

TEST_F(AnimalTest, aRiddenAnimalIsDrawnAtItsOwnerAndDyingFreesTheOwner) {
    auto donkey = makeAnimal(grazer, 40.0f, 40.0f, 5, true);
    auto owner = makeCitizen(nullptr, 10.0f, 12.0f);
    owner->setDir(D3DXVECTOR2(0.0f, 1.0f));
    owner->setSaddleAnimal(donkey);
    donkey->setWorkerOwn(owner.get());
    donkey->setVisible(false);
    donkey->updateMesh();
    const D3DXMATRIX& m = donkey->getSkeleton()->getWorldMatrix();
    EXPECT_FLOAT_EQ(m._41, 10.0f);
    EXPECT_FLOAT_EQ(m._42, 0.0f) << "a ridden animal is always visible";
    EXPECT_FLOAT_EQ(m._43, 12.0f);
    owner->addTaskWait(1000);
    donkey->die("die", "");
    EXPECT_EQ(donkey->getWorkerOwn(), nullptr);
    EXPECT_EQ(owner->getSaddleAnimal(), nullptr);
    EXPECT_EQ(owner->getTasksCount(), 0u);
    EXPECT_FLOAT_EQ(donkey->getPos().x, 10.0f);
    donkey->updateMesh();
    EXPECT_FLOAT_EQ(donkey->getSkeleton()->getWorldMatrix()._42, -1000.0f);
}

TEST_F(AnimalTest, lootGoesToTheHouseOrTheHunterButNotToAWildKiller) {
    grazer.slaughteringAge = 4;
    grazer.resourceOut = {{"meat", 4}};
    AnimalCfgs kinds{{"grazer", grazer}};
    ResourceConfig meat;
    meat.name = "meat";
    ResourceCfgs resources{{"meat", meat}};
    GameConfig* config = GameConfig::getInstance();
    config->animalCfgs = &kinds;
    config->resourceCfgs = &resources;
    std::vector<float>& heights = GameMap::getInstance()->getHeightMap().getHeights();
    std::fill(heights.begin(), heights.end(), 5.0f);
    auto wolf = makeAnimal(deer, 1.0f, 1.0f);
    GameMap::getInstance()->insertAnimal(wolf);
    auto hunter = makeCitizen(nullptr, 2.0f, 2.0f);
    GameMap::getInstance()->insertHuman(hunter);
    auto house = makeHouse(20.0f, 20.0f);
    const struct {
        bool housed;
        uint8_t age;
        uint32_t killer;
        unsigned inHouse;
        size_t piles;
    } cases[] = {
        {true, 2, 0, 2, 0},
        {true, 5, hunter->getUID(), 4, 0},
        {false, 5, hunter->getUID(), 0, 1},
        {false, 5, 0, 0, 0},
        {true, 5, wolf->getUID(), 0, 0},
    };
    GameMap* map = GameMap::getInstance();
    for (const auto& c : cases) {
        auto animal = makeAnimal(grazer, 25.0f, 25.0f, c.age);
        if (c.housed)
            animal->setHouse(house.get());
        const size_t before = map->getResourceOuts().size();
        animal->damage(1000, c.killer, 3);
        animal->leaveLoot();
        map->addQueuedResourceOuts();
        EXPECT_EQ(house->getResourceCount("meat"), c.inHouse) << "housed " << c.housed << " age " << int(c.age);
        ASSERT_EQ(map->getResourceOuts().size(), before + c.piles);
        if (c.piles) {
            EXPECT_EQ(map->getResourceOuts().back()->getResourceCount("meat"), 4u);
            EXPECT_EQ(map->getHolderTransportStorage(hunter->getUID()), map->getResourceOuts().back())
                << "the first pile goes to the hunter";
        }
        house->clearStorage();
        LootDesc desc;
        EXPECT_FALSE(map->takeLootDesc(animal->getUID(), desc, false)) << "taken once";
        animal->dropHouse();
    }
    config->animalCfgs = nullptr;
    config->resourceCfgs = nullptr;
}

TEST_F(AnimalTest, aDomesticDeathIsLoggedInTheGameLogAndAWildOneIsNot) {
    WindowLogs logs;
    grazer.kind = true;
    auto cow = makeAnimal(grazer, 3.0f, 4.0f);
    cow->logDeath(L"@log_die_strav@", D3DXVECTOR2(3.0f, 4.0f));
    auto wild = makeAnimal(deer, 5.0f, 5.0f);
    wild->logDeath(L"@log_die_strav@", D3DXVECTOR2(5.0f, 5.0f));
    const auto entries = logs.entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].kind, 16);
    EXPECT_EQ(entries[0].colour, 2);
    ASSERT_TRUE(entries[0].position.has_value());
    EXPECT_FLOAT_EQ(entries[0].position->x, 3.0f);
    EXPECT_FALSE(entries[0].text.empty());
    EXPECT_EQ(entries[0].text.find(u"%TYPE%"), std::u16string::npos);
}

TEST_F(AnimalTest, theMapsJobsPlanAndRunEveryAnimalOncePerSlice) {
    std::vector<std::shared_ptr<Animal>> herd;
    // A domestic animal without a home dies of it.
    auto pen = makeHouse(20.0f, 20.0f);
    for (int i = 0; i < 200; ++i) {
        herd.push_back(makeAnimal(i % 2 ? deer : grazer, 5.0f + static_cast<float>(i % 40),
                                  5.0f + static_cast<float>(i / 40)));
        if (i % 2 == 0)
            herd.back()->setHouse(pen.get());
        GameMap::getInstance()->insertAnimal(herd.back());
    }
    GameMap::getInstance()->updateObjectsSlice(100, 100);
    for (const auto& animal : herd) {
        EXPECT_GT(animal->getTasksCount(), 0u);
        EXPECT_NE(animal->getWaterSatiety(), 0u);
    }
    for (int i = 0; i < 100; ++i)
        GameMap::getInstance()->updateObjectsSlice(100, 100);
    EXPECT_EQ(GameMap::getInstance()->getDomesticAnimals().size() + GameMap::getInstance()->getWildAnimals().size(),
              200u);
    for (const auto& animal : herd) {
        if (!animal->getConfig()->isWild()) {
            EXPECT_EQ(animal->getWaterSatiety(), 100000u - 101u * 100u);
        }
    }
}

TEST_F(AnimalTest, anEmptyAnimationListStopsWithItsStateAndKind) {
    grazer.sleepAnimation.clear();
    auto animal = makeAnimal(grazer, 5.0f, 5.0f);
    EXPECT_EXIT(
        {
            openLogFile();
            animal->getAnimations("sleep");
        },
        ::testing::KilledBySignal(SIGABRT), "");
    EXPECT_TRUE(testsupport::logHas("ERROR! No animations [sleep grazer]"));
}

// An animal's disease passes on at the same time after a load: its countdown comes back.
TEST_F(AnimalTest, theInfectionCountdownComesBackThroughASave) {
    auto animal = makeAnimal(grazer, 5.0f, 5.0f);
    pugi::xml_document doc;
    pugi::xml_node node = doc.append_child("a");
    animal->save(node);
    pugi::xml_attribute countdown = node.child("l_o").attribute("infection_t");
    ASSERT_TRUE(countdown);
    EXPECT_LT(countdown.as_uint(), 10000u);
    countdown.set_value(4321u);
    auto twin = makeAnimal(grazer, 5.0f, 5.0f);
    ASSERT_TRUE(twin->load(node, 10));
    pugi::xml_document again;
    pugi::xml_node saved = again.append_child("a");
    twin->save(saved);
    EXPECT_EQ(saved.child("l_o").attribute("infection_t").as_uint(), 4321u);
}
