// Living objects over simulated time with the real script host: needs and survival mode,
// damage and its loot and events, disease, infection and immunity, age and its script
// callback, childbearing, what a living object may carry, the task queue's step, the mesh
// placement and turning.
#include "LiveWorldTestSupport.h"
#include "tests/support/ScenePrefabs.h"

#include <game/citizens/AiTask.h>
#include <game/citizens/AiTaskQueue.h>
#include <game/citizens/TaskDie.h>
#include <game/world/ResourceOut.h>

#include <engine/core/RefPtr.h>
#include <engine/scene/PrefabManager.h>
#include <engine/scene/TriMesh.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

using namespace QNL;
using namespace QNL::livetest;

namespace {

// A task that records the elapsed times of its steps and sets its flags as told.
class LiveProbeTask : public AiTask {
public:
    LiveProbeTask(LiveObject* owner, std::vector<uint64_t>* steps, bool finish, bool fail)
        : AiTask(owner, std::string()), steps_(steps), finish_(finish), fail_(fail) {}
    std::string getTypeName() const override { return "LiveProbeTask"; }
    void doTask(uint64_t elapsedMs) override {
        steps_->push_back(elapsedMs);
        finished = finish_;
        if (fail_)
            fail();
    }

private:
    std::vector<uint64_t>* steps_;
    bool finish_;
    bool fail_;
};

// A task that ends at once and queues another like it as it ends (a script's loop).
class LiveRequeueingTask : public AiTask {
public:
    LiveRequeueingTask(LiveObject* owner, uint32_t* steps) : AiTask(owner, std::string()), steps_(steps) {}
    std::string getTypeName() const override { return "LiveRequeueingTask"; }
    void doTask(uint64_t) override {
        ++*steps_;
        finished = true;
        owner->addTask(new LiveRequeueingTask(owner, steps_));
    }

private:
    uint32_t* steps_;
};

// A task that describes itself with its label and throws in its step.
class LiveThrowingTask : public AiTask {
public:
    LiveThrowingTask(LiveObject* owner, int label) : AiTask(owner, std::string()), label_(label) {}
    std::string getTypeName() const override { return "LiveThrowingTask"; }
    std::string getDescription() const override { return getTypeName() + " (" + std::to_string(label_) + ")"; }
    void doTask(uint64_t) override { throw std::runtime_error("step refused"); }

private:
    int label_;
};

class LiveObjectTest : public LiveWorldTest {
protected:
    AnimalConfig grazer = makeKind("grazer", "Grazer", false);
    AnimalConfig wild = makeKind("deer", "Grazer", true);
};

} // namespace

TEST_F(LiveObjectTest, survivalModeKeepsANeedBelowThirtyPercentFromFalling) {
    const struct {
        bool survival;
        uint32_t start;
        uint32_t set;
        uint32_t expected;
    } cases[] = {
        {true, 250000, 100000, 250000}, {true, 250000, 400000, 400000}, {true, 300000, 100000, 100000},
        {false, 250000, 0, 0},          {true, 0, 0, 0},
    };
    auto citizen = makeCitizen(nullptr, 10.0f, 10.0f);
    for (const auto& c : cases) {
        citizen->setSurvivalMode(false);
        citizen->setSatiety(c.start);
        citizen->setWaterSatiety(c.start);
        citizen->setHeat(c.start);
        citizen->setSurvivalMode(c.survival);
        citizen->setSatiety(c.set);
        citizen->setWaterSatiety(c.set);
        citizen->setHeat(c.set);
        EXPECT_EQ(citizen->getSatiety(), c.expected) << c.start << " -> " << c.set;
        EXPECT_EQ(citizen->getWaterSatiety(), c.expected) << c.start << " -> " << c.set;
        EXPECT_EQ(citizen->getHeat(), c.expected) << c.start << " -> " << c.set;
    }
}

TEST_F(LiveObjectTest, hungerChangesSpeedAndEfficiencyOnlyWhenItsThresholdIsCrossed) {
    auto citizen = makeCitizen(nullptr, 10.0f, 10.0f);
    const float fullSpeed = citizen->getSpeedWalk();
    const float fullWork = citizen->getCachedWorkEfficiency();
    citizen->setSatiety(300000);
    EXPECT_FALSE(citizen->isHungry());
    EXPECT_FLOAT_EQ(citizen->getSpeedWalk(), fullSpeed);
    EXPECT_TRUE(citizen->setSatiety(299999));
    EXPECT_FLOAT_EQ(citizen->getSpeedWalk(), fullSpeed * params().getFloat("walkDecreaseByHungry"));
    EXPECT_FLOAT_EQ(citizen->getCachedWorkEfficiency(), fullWork * params().getFloat("workDecreaseByHungry"));
    citizen->eat(5000000, "bread");
    EXPECT_EQ(citizen->getSatiety(), LiveObject::needsMax);
    EXPECT_FLOAT_EQ(citizen->getSpeedWalk(), fullSpeed);
}

TEST_F(LiveObjectTest, aKillingDamageRecordsLootAndPostsTheKindsEventOnce) {
    const struct {
        AnimalConfig* kind;
        uint32_t source;
        int event;
        std::string text;
    } cases[] = {{&grazer, 77, 38, "77"}, {&wild, 0, 39, ""}};
    for (const auto& c : cases) {
        auto animal = makeAnimal(*c.kind, 5.0f, 5.0f);
        animal->damage(40, c.source, 9);
        EXPECT_EQ(animal->getHealth(), 60u);
        EXPECT_TRUE(EventSystem::getInstance()->takeAll().empty());
        animal->damage(60, c.source, 9);
        animal->damage(60, c.source, 9);
        EXPECT_EQ(animal->getHealth(), 0u);
        const auto events = EventSystem::getInstance()->takeAll();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].id, c.event);
        EXPECT_EQ(events[0].text, c.text);
        EXPECT_EQ(events[0].uid, animal->getUID());
        LootDesc desc;
        ASSERT_TRUE(GameMap::getInstance()->takeLootDesc(animal->getUID(), desc, false));
        EXPECT_EQ(desc.collectorId, c.source);
        EXPECT_EQ(desc.value, 9u);
    }
    auto citizen = makeCitizen(nullptr, 3.0f, 3.0f);
    citizen->damage(500, 1, 1);
    EXPECT_EQ(citizen->getHealth(), 0u);
    EXPECT_TRUE(EventSystem::getInstance()->takeAll().empty());
}

TEST_F(LiveObjectTest, heavyDiseasesWaitForTheirSeasonsAndACureLeavesImmunity) {
    const DiseaseConfig& heavy = GameConfig::getInstance()->getDiseaseCfg("pneumonia");
    const uint32_t seasons = params().getUint("seasonsWithoutHavyDiseases");
    auto citizen = makeCitizen(nullptr, 10.0f, 10.0f);
    GameTime::getInstance()->time = static_cast<uint64_t>(seasons) * LiveObject::seasonMs;
    citizen->setDisease(&heavy);
    EXPECT_FALSE(citizen->isDiseased());
    GameTime::getInstance()->time = static_cast<uint64_t>(seasons + 1) * LiveObject::seasonMs;
    const float speed = citizen->getSpeedWalk();
    citizen->setDisease(&heavy);
    EXPECT_EQ(citizen->getDisease(), &heavy);
    EXPECT_FLOAT_EQ(citizen->getSpeedWalk(), speed * heavy.getWalkDecrease());
    citizen->setDisease(nullptr);
    EXPECT_FALSE(citizen->isDiseased());
    EXPECT_EQ(citizen->getImmunityTime(), heavy.getImmunityTime());
    EXPECT_FLOAT_EQ(citizen->getSpeedWalk(), speed);
    // The update counts the immunity down with the simulated time.
    citizen->update(heavy.getImmunityTime() - 1, 0);
    EXPECT_TRUE(citizen->isDiseaseImmunity());
    citizen->update(1, 0);
    EXPECT_FALSE(citizen->isDiseaseImmunity());
}

TEST_F(LiveObjectTest, infectionReachesOnlyTheKindsItInfectsWithinItsRadius) {
    DiseaseConfig plague;
    plague.name = "plague";
    plague.infectionRadius = 5.0f;
    plague.infectionChance = 100.0f;
    plague.infectionAnimals = true;
    plague.infectionsCitizens = true;
    plague.decreaseWalk = plague.decreaseWork = 1.0f;
    plague.immunityTime = 50000;
    auto source = makeAnimal(wild, 20.0f, 20.0f);
    auto nearAnimal = makeAnimal(grazer, 22.0f, 20.0f);
    auto farAnimal = makeAnimal(grazer, 40.0f, 20.0f);
    auto immune = makeAnimal(grazer, 21.0f, 21.0f);
    HumanConfig kind = walkerKind();
    auto hunter = makeCitizen(&kind, 19.0f, 20.0f);
    hunter->setWorkRole("hunter");
    auto farmer = makeCitizen(&kind, 20.0f, 18.0f);
    immune->setDisease(&plague);
    immune->setDisease(nullptr);
    ASSERT_TRUE(immune->isDiseaseImmunity());
    source->setDisease(&plague);
    // The source finds the others in the agent grid.
    GameMap::getInstance()->getPathAgentManager()->updateGrid();
    // The first attempt comes within 10 s; later ones every 10 s.
    source->update(10000, 0);
    EXPECT_TRUE(nearAnimal->isDiseased());
    EXPECT_TRUE(farmer->isDiseased());
    EXPECT_FALSE(farAnimal->isDiseased());
    EXPECT_FALSE(hunter->isDiseased()) << "hunters catch nothing from wild animals";
    EXPECT_FALSE(immune->isDiseased());
}

TEST_F(LiveObjectTest, ageFollowsTheClockAndANewAgeCallsTheScript) {
    auto animal = makeAnimal(grazer, 5.0f, 5.0f, 3);
    const uint64_t now = GameTime::getInstance()->time;
    EXPECT_LE(animal->getBirthTime(), now - 9000000);
    EXPECT_GE(animal->getBirthTime(), now - 11999000);
    EXPECT_EQ(animal->updateAge(), 3);
    const int before = calls("Grazer:onNewAge");
    const uint64_t toNextSeason = LiveObject::seasonMs - (now - animal->getBirthTime()) % LiveObject::seasonMs;
    GameTime::getInstance()->time += toNextSeason - 1;
    animal->update(1, 0);
    EXPECT_EQ(calls("Grazer:onNewAge"), before);
    GameTime::getInstance()->time += 1;
    animal->update(1, 0);
    EXPECT_EQ(animal->getAge(), 4);
    EXPECT_EQ(calls("Grazer:onNewAge"), before + 1);
}

TEST_F(LiveObjectTest, childbearingTimerCountsDownAndABirthComesDueOnce) {
    auto citizen = makeCitizen(nullptr, 5.0f, 5.0f);
    const struct {
        uint32_t timer;
        uint32_t ms;
        uint32_t answer;
        uint32_t left;
    } cases[] = {{3000, 5000, 3000, 0}, {8000, 5000, 3000, 3000}, {0, 10, 0, 0}};
    for (const auto& c : cases) {
        citizen->setChildbearingTimer(c.timer);
        EXPECT_EQ(citizen->updateChildbearingTimer(c.ms), c.answer);
        EXPECT_EQ(citizen->getChildbearingTimer(), c.left);
    }
    // A pending birth in a house with room: the young comes once, the chance goes back to 0.
    auto house = makeHouse(30.0f, 30.0f);
    house->maxAnimals = 5;
    house->animalCfg = &GameConfig::getInstance()->getAnimalCfg("sheep");
    auto mother = makeAnimal(grazer, 30.0f, 30.0f);
    mother->setHouse(house.get());
    // In a house the technology bonus scales the step, held to its range.
    const struct {
        float technology;
        uint32_t left;
    } bonuses[] = {{2.0f, 4980}, {1e30f, 0}, {std::numeric_limits<float>::quiet_NaN(), 5000}};
    for (const auto& bonus : bonuses) {
        GameMap::getInstance()->setTechnologyValue(0, bonus.technology);
        mother->setChildbearingTimer(5000);
        EXPECT_EQ(mother->updateChildbearingTimer(10), bonus.left) << bonus.technology;
    }
    GameMap::getInstance()->setTechnologyValue(0, 1.0f);
    mother->setChildbearingTimer(2000);
    mother->setChildbearingChance(100);
    while (house->getAnimalCount() == 1 && mother->getChildbearingChance() != 0)
        mother->update(1000, 0);
    const size_t afterBirth = house->getAnimalCount();
    EXPECT_EQ(mother->getChildbearingChance(), 0);
    mother->update(100000, 0);
    EXPECT_EQ(house->getAnimalCount(), afterBirth);
    EXPECT_LE(afterBirth, 2u);
}

TEST_F(LiveObjectTest, aLivingObjectCarriesOneKindAtATime) {
    auto citizen = makeCitizen(nullptr, 5.0f, 5.0f);
    const std::string wood = GameConfig::getInstance()->resourceCfgs->begin()->first;
    const std::string other = std::next(GameConfig::getInstance()->resourceCfgs->begin())->first;
    EXPECT_FALSE(citizen->canDeposit({{wood, 1}, {other, 1}}));
    EXPECT_TRUE(citizen->deposit({{wood, 2}}));
    EXPECT_FALSE(citizen->canDeposit({{other, 1}}));
    EXPECT_TRUE(citizen->canDeposit({{wood, 1}}));
    EXPECT_EQ(citizen->getResourceCount(wood), 2u);
    EXPECT_TRUE(citizen->retrieve({{wood, 2}}));
    EXPECT_TRUE(citizen->isStorageEmpty());
    EXPECT_TRUE(citizen->canDeposit({{other, 1}}));
}

TEST_F(LiveObjectTest, theQueueRunsFinishedTasksOnInTheSameSliceAndDropsAllOnFailure) {
    const struct {
        const char* name;
        std::vector<std::pair<bool, bool>> tasks; // finish, fail
        std::vector<uint64_t> steps;
        uint32_t left;
    } cases[] = {
        {"empty", {}, {}, 0},
        {"running", {{false, false}, {true, false}}, {40}, 2},
        {"chain", {{true, false}, {true, false}, {false, false}}, {40, 0, 0}, 1},
        {"failure", {{false, true}, {true, false}}, {40}, 0},
        {"both flags", {{true, true}, {true, false}}, {40}, 0},
        {"all finish", {{true, false}, {true, false}}, {40, 0}, 0},
    };
    auto animal = makeAnimal(grazer, 5.0f, 5.0f);
    for (const auto& c : cases) {
        std::vector<uint64_t> steps;
        animal->clearAllTasks();
        for (const auto& flags : c.tasks)
            animal->addTask(new LiveProbeTask(animal.get(), &steps, flags.first, flags.second));
        animal->execCurrTask(40);
        EXPECT_EQ(steps, c.steps) << c.name;
        EXPECT_EQ(animal->getTasksCount(), c.left) << c.name;
    }
}

TEST_F(LiveObjectTest, tasksThatQueueTheirNextAsTheyEndRunAQueuesWorthATurn) {
    auto animal = makeAnimal(grazer, 5.0f, 5.0f);
    uint32_t steps = 0;
    animal->addTask(new LiveRequeueingTask(animal.get(), &steps));
    animal->execCurrTask(40);
    EXPECT_EQ(steps, AiTaskQueue::slots);
    EXPECT_EQ(animal->getTasksCount(), 1u) << "the next one waits for the next turn";
    animal->execCurrTask(40);
    EXPECT_EQ(steps, 2 * AiTaskQueue::slots);
    animal->clearAllTasks();
}

TEST_F(LiveObjectTest, dyingQueuesTheDyingTaskOnceAndTheMapRemovesTheDead) {
    auto animal = makeAnimal(grazer, 5.0f, 5.0f, 5, true);
    GameMap::getInstance()->insertAnimal(animal);
    animal->addTaskWait(100000);
    animal->die("die", "");
    animal->die("die", "");
    EXPECT_EQ(animal->getTasksCount(), 1u);
    EXPECT_TRUE(animal->isDieingTask());
    EXPECT_FALSE(animal->haveImportantTask() && animal->getTasksCount() > 1);
    // The dying task lasts as long as its animation; its end leaves the animal dead.
    for (int i = 0; i < 20 && !GameMap::getInstance()->getDomesticAnimals().empty(); ++i)
        GameMap::getInstance()->updateObjectsSlice(100, 100);
    EXPECT_EQ(animal->getHealth(), 0u);
    EXPECT_TRUE(GameMap::getInstance()->getDomesticAnimals().empty());
}

TEST_F(LiveObjectTest, deathLogKeysNameTheFirstMissingNeedOrAWildKiller) {
    auto wolf = makeAnimal(wild, 1.0f, 1.0f);
    GameMap::getInstance()->insertAnimal(wolf);
    auto prey = makeAnimal(grazer, 2.0f, 2.0f);
    EXPECT_EQ(prey->getDieLogKey(), "");
    prey->setSatiety(0);
    prey->setWaterSatiety(0);
    EXPECT_EQ(prey->getDieLogKey(), "@log_die_strav@");
    prey->setSatiety(100);
    EXPECT_EQ(prey->getDieLogKey(), "@log_die_thirst@");
    prey->setWaterSatiety(100);
    prey->setHeat(0);
    EXPECT_EQ(prey->getDieLogKey(), "@log_die_frozen@");
    prey->setHeat(100);
    prey->damage(100, wolf->getUID(), 0);
    EXPECT_EQ(prey->getDieLogKey(), "@log_die_by_animal@");
    auto killedByNobody = makeAnimal(grazer, 3.0f, 3.0f);
    killedByNobody->damage(100, 0, 0);
    EXPECT_EQ(killedByNobody->getDieLogKey(), "");
}

TEST_F(LiveObjectTest, aStarvedCitizensDeathLogListsItsHousesStockAndPutReservations) {
    auto house = makeHouse(10.0f, 10.0f);
    house->setResourceCount("bread", 2);
    house->appendPutReservation("bread", 3);
    house->appendPutReservation("wood", 1);
    auto citizen = makeCitizen(nullptr, 5.0f, 5.0f);
    citizen->setHouse(house.get());
    citizen->setSatiety(0);
    citizen->die("", "");
    const std::string tail = "\n\tbread 2/2\n\tput reserve bread 3\n\tput reserve wood 1";
    bool found = false;
    for (const std::string& message : testsupport::logMessages())
        if (message.compare(0, 8, "worker [") == 0) {
            found = true;
            EXPECT_EQ(message.find("] die [satiety]"), message.find(']')) << message;
            ASSERT_GE(message.size(), tail.size());
            EXPECT_EQ(message.substr(message.size() - tail.size()), tail);
        }
    EXPECT_TRUE(found);
}

TEST_F(LiveObjectTest, theMeshStandsOnThePositionTurnedByTheFacingAndHidesFarBelow) {
    auto animal = makeAnimal(grazer, 12.0f, 7.0f, 5, true);
    const struct {
        D3DXVECTOR2 facing;
        bool visible;
        float yaw;
        float y;
    } cases[] = {{{1.0f, 0.0f}, true, 1.57f, 0.0f},
                 {{0.0f, 1.0f}, true, 1.57f - 1.5707964f, 0.0f},
                 {{1.0f, 0.0f}, false, 1.57f, -1000.0f}};
    for (const auto& c : cases) {
        animal->setDir(c.facing);
        animal->setVisible(c.visible);
        animal->LiveObject::updateMesh();
        const D3DXMATRIX& m = animal->getSkeleton()->getWorldMatrix();
        EXPECT_FLOAT_EQ(m._41, 12.0f);
        EXPECT_FLOAT_EQ(m._42, c.y);
        EXPECT_FLOAT_EQ(m._43, 7.0f);
        // Model x turned by the yaw about the vertical axis.
        EXPECT_NEAR(m._11, std::cos(c.yaw), 1e-5f);
        EXPECT_NEAR(m._13, -std::sin(c.yaw), 1e-5f);
        EXPECT_EQ(animal->getPathAgent()->placement, c.visible ? PathAgent::OnMap : PathAgent::Hidden);
    }
}

TEST_F(LiveObjectTest, aRiderSitsOnTheSaddleOffsetOfItsSexInItsTurnedFrame) {
    auto donkey = makeAnimal(grazer, 20.0f, 20.0f, 5, true);
    HumanConfig kind = walkerKind();
    for (bool male : {true, false}) {
        auto rider = std::make_shared<Human>(male, 20, &kind);
        ASSERT_TRUE(rider->initFromConfig(D3DXVECTOR3(20.0f, 0.0f, 20.0f)));
        rider->initSkeleton("beast");
        rider->setDir(D3DXVECTOR2(0.0f, 1.0f));
        rider->setSaddleAnimal(donkey);
        rider->updateMesh();
        const D3DXVECTOR3 offset = male ? grazer.saddleManHeight : grazer.saddleWomanHeight;
        const float yaw = 1.57f - 1.5707964f;
        const D3DXMATRIX& m = rider->getSkeleton()->getWorldMatrix();
        EXPECT_NEAR(m._41, 20.0f + offset.x * std::cos(yaw) + offset.z * std::sin(yaw), 1e-4f);
        EXPECT_NEAR(m._42, offset.y, 1e-5f);
        EXPECT_NEAR(m._43, 20.0f - offset.x * std::sin(yaw) + offset.z * std::cos(yaw), 1e-4f);
        // Without the animal the rider walks again.
        rider->resetSaddleAnimal();
        rider->updateMesh();
        EXPECT_NEAR(rider->getSkeleton()->getWorldMatrix()._42, 0.0f, 1e-6f);
    }
}

TEST_F(LiveObjectTest, turningTakesEighteenDegreesPerHundredMillisecondsTheShortWay) {
    auto animal = makeAnimal(grazer, 5.0f, 5.0f);
    animal->setDir(D3DXVECTOR2(1.0f, 0.0f));
    EXPECT_TRUE(animal->rotateTo(D3DXVECTOR2(1.0f, 0.0f), 100));
    int calls = 0;
    while (!animal->rotateTo(D3DXVECTOR2(0.0f, 1.0f), 100))
        ++calls;
    EXPECT_EQ(calls, 5);
    // 270 degrees to the left is 90 to the right.
    animal->setDir(D3DXVECTOR2(1.0f, 0.0f));
    animal->rotateTo(D3DXVECTOR2(0.0f, -1.0f), 100);
    EXPECT_NEAR(std::atan2(animal->getDir().y, animal->getDir().x), -18.0f * 0.017453292f, 1e-4f);
    // Facing west, the two directions' angles may lie on either side of the half turn.
    animal->setDir(D3DXVECTOR2(-1.0f, 1e-7f));
    EXPECT_TRUE(animal->rotateTo(D3DXVECTOR2(-1.0f, -1e-7f), 100));
    animal->setDir(D3DXVECTOR2(-1.0f, -1e-7f));
    EXPECT_TRUE(animal->rotateTo(D3DXVECTOR2(-1.0f, 0.0f), 100));
}

TEST_F(LiveObjectTest, aStrandedAgentCostsItsObjectItsHealth) {
    // East of x = 20 nothing is walkable.
    testsupport::setNavigationRect(20, 0, 62, 62, false);
    auto animal = makeAnimal(grazer, 10.0f, 5.0f);
    animal->teleportTo(D3DXVECTOR2(50.0f, 5.0f));
    EXPECT_EQ(animal->getPathAgent()->placement, PathAgent::Lost);
    animal->update(10, 0);
    EXPECT_EQ(animal->getHealth(), 0u);
    // A lost agent stays lost when its object shows again.
    animal->setVisible(false);
    animal->setVisible(true);
    EXPECT_EQ(animal->getPathAgent()->placement, PathAgent::Lost);
    auto nowhere = std::make_shared<Animal>(false, 1, &grazer, "");
    EXPECT_FALSE(nowhere->createPathAgent(D3DXVECTOR3(50.0f, 0.0f, 5.0f)));
    EXPECT_EQ(nowhere->getPathAgent(), nullptr);
    // Within 10 units of walkable ground the agent is put onto it.
    auto edge = std::make_shared<Animal>(false, 1, &grazer, "");
    ASSERT_TRUE(edge->createPathAgent(D3DXVECTOR3(25.0f, 0.0f, 5.0f)));
    EXPECT_LE(edge->getPos().x, 20.0f);
    EXPECT_EQ(edge->getPathAgent()->placement, PathAgent::OnMap);
}

TEST_F(LiveObjectTest, occupiedPointsAreThePositionAndTheQueuedWalkTargets) {
    auto animal = makeAnimal(grazer, 5.0f, 6.0f);
    queueWalkForward(*animal, D3DXVECTOR3(9.0f, 0.0f, 10.0f));
    animal->addTaskWait(10);
    queueWalkForward(*animal, D3DXVECTOR3(1.0f, 0.0f, 2.0f));
    std::vector<OccupiedPoint> points;
    animal->getOccupiedPoints(points);
    ASSERT_EQ(points.size(), 3u);
    EXPECT_FLOAT_EQ(points[0].x, 5.0f);
    EXPECT_FLOAT_EQ(points[1].y, 10.0f);
    EXPECT_FLOAT_EQ(points[2].x, 1.0f);
    EXPECT_EQ(points[2].uid, animal->getUID());
}

TEST_F(LiveObjectTest, goingToABuildingEntersItOnlyWhenItHasADoorAndMayBeEntered) {
    BuildingConfig withDoor;
    withDoor.haveDoor = true;
    const struct {
        bool door;
        uint32_t state;
        bool upgrading;
        uint32_t tasks;
    } cases[] = {{true, 4, false, 2}, {false, 4, false, 1}, {true, 6, false, 1}, {true, 6, true, 2}, {true, 2, true, 1}};
    auto citizen = makeCitizen(nullptr, 5.0f, 5.0f);
    for (const auto& c : cases) {
        auto building = makeHouse(15.0f, 5.0f, c.door ? &withDoor : nullptr);
        building->setCurrentState(c.state);
        if (c.upgrading)
            building->setFlag(DEMOLISH_ORDERED);
        citizen->clearAllTasks();
        queueGoToBuilding(*citizen, *building);
        EXPECT_EQ(citizen->getTasksCount(), c.tasks) << c.door << " " << c.state << " " << c.upgrading;
    }
    // Walking there and entering.
    auto house = makeHouse(8.0f, 5.0f, &withDoor);
    citizen->clearAllTasks();
    queueGoToBuilding(*citizen, *house);
    for (int i = 0; i < 50 && citizen->haveTasks(); ++i) {
        runAgentsSlice(500);
        citizen->execCurrTask(500);
    }
    EXPECT_EQ(citizen->getInsideBuilding(), house.get());
    citizen->clearAllTasks();
    queueGoToBuildingIfOutside(*citizen, *house);
    EXPECT_EQ(citizen->getTasksCount(), 0u);
}

TEST_F(LiveObjectTest, sittingDownToTakeQueuesThreeTasksThatMoveTheResource) {
    auto house = makeHouse(5.0f, 5.0f);
    const std::string resource = GameConfig::getInstance()->resourceCfgs->begin()->first;
    house->deposit({{resource, 5}});
    auto citizen = makeCitizen(nullptr, 5.0f, 5.0f);
    citizen->initSkeleton("beast");
    queueSitDownRetrieve(*citizen, *house, resource, 3);
    EXPECT_EQ(citizen->getTasksCount(), 3u);
    for (int i = 0; i < 50 && citizen->haveTasks(); ++i) {
        citizen->update(100, 100);
        citizen->execCurrTask(100);
    }
    EXPECT_EQ(citizen->getResourceCount(resource), 3u);
    EXPECT_EQ(house->getResourceCount(resource), 2u);
    queueSitDownDeposit(*citizen, *house, resource, 3);
    for (int i = 0; i < 50 && citizen->haveTasks(); ++i) {
        citizen->update(100, 100);
        citizen->execCurrTask(100);
    }
    EXPECT_TRUE(citizen->isStorageEmpty());
    EXPECT_EQ(house->getResourceCount(resource), 5u);
}

TEST_F(LiveObjectTest, aTakeFromAStorageThatGoesAwayDropsTheWholeQueue) {
    auto house = makeHouse(5.0f, 5.0f);
    auto other = makeHouse(9.0f, 5.0f);
    auto citizen = makeCitizen(nullptr, 5.0f, 5.0f);
    citizen->addTaskWait(1000);
    citizen->addTaskRetrieveFromStorage(*house, "hay", 1);
    EXPECT_FALSE(citizen->hasTaskWithTarget(other->getUID()));
    EXPECT_TRUE(citizen->hasTaskWithTarget(house->getUID()));
    citizen->execCurrTask(10);
    EXPECT_EQ(citizen->getTasksCount(), 0u);
}

TEST_F(LiveObjectTest, steeringMovesInShortStepsAndStopsAtTheEdgeOfTheWalkableGround) {
    testsupport::setNavigationRect(12, 0, 62, 62, false);
    auto citizen = makeCitizen(nullptr, 10.0f, 10.0f);
    citizen->initSkeleton("beast");
    const float speed = citizen->getSpeedWalk();
    citizen->moveByInput(D3DXVECTOR3(0.0f, 0.0f, 1.0f), 40);
    EXPECT_NEAR(citizen->getPos().y, 10.0f + speed * 0.04f, 1e-4f);
    EXPECT_EQ(citizen->getSkeleton()->getCurrentLine()->name, "forward");
    citizen->moveByInput(D3DXVECTOR3(0.0f, 0.0f, 0.0f), 40);
    EXPECT_EQ(citizen->getSkeleton()->getCurrentLine()->name, "stay");
    // Eastwards the ground ends at x = 12: the steps snap back onto it.
    citizen->moveByInput(D3DXVECTOR3(100.0f, 0.0f, 0.0f), 1000);
    EXPECT_LE(citizen->getPos().x, 12.0f);
    EXPECT_GT(citizen->getPos().x, 11.0f);
    // A queued task or an animal: nothing moves.
    const D3DXVECTOR2 before = citizen->getPos();
    citizen->addTaskWait(10);
    citizen->moveByInput(D3DXVECTOR3(0.0f, 0.0f, -1.0f), 100);
    EXPECT_FLOAT_EQ(citizen->getPos().y, before.y);
    auto animal = makeAnimal(grazer, 5.0f, 5.0f);
    animal->moveByInput(D3DXVECTOR3(1.0f, 0.0f, 0.0f), 100);
    EXPECT_FLOAT_EQ(animal->getPos().x, 5.0f);
}

TEST_F(LiveObjectTest, theFirstPersonWalkFacesItsWayAndPlaysTheWalkOrStandAnimation) {
    auto citizen = makeCitizen(nullptr, 20.0f, 20.0f);
    citizen->initSkeleton("beast");
    citizen->setDir(D3DXVECTOR2(1.0f, 0.0f));
    const float speed = citizen->getSpeedWalk();
    const struct {
        D3DXVECTOR3 dir;
        uint32_t step;
        D3DXVECTOR2 facing;
        const char* animation;
    } cases[] = {
        {{0.0f, 0.0f, 1.0f}, 40, {0.0f, 1.0f}, "forward"},
        {{0.0f, 0.0f, 0.0f}, 40, {0.0f, 1.0f}, "stay"},        // standing keeps the facing
        {{-4.0f, 0.0f, 0.0f}, 30, {-1.0f, 0.0f}, "forward"},   // running
        {{0.006f, 0.0f, 0.006f}, 40, {-1.0f, 0.0f}, "stay"},   // 7.2e-5: standing, not turned
        {{3.0f, 0.0f, -4.0f}, 0, {0.6f, -0.8f}, "forward"},    // turned, no time to step
    };
    for (const auto& c : cases) {
        citizen->teleportTo(D3DXVECTOR2(20.0f, 20.0f));
        citizen->updateMoveAnimation(c.dir, c.step);
        const float scale = speed * static_cast<float>(c.step) * 0.001f;
        EXPECT_NEAR(citizen->getPos().x, 20.0f + c.dir.x * scale, 1e-4f) << c.dir.x << "," << c.dir.z;
        EXPECT_NEAR(citizen->getPos().y, 20.0f + c.dir.z * scale, 1e-4f) << c.dir.x << "," << c.dir.z;
        EXPECT_NEAR(citizen->getDir().x, c.facing.x, 1e-6f) << c.dir.x << "," << c.dir.z;
        EXPECT_NEAR(citizen->getDir().y, c.facing.y, 1e-6f) << c.dir.x << "," << c.dir.z;
        EXPECT_EQ(citizen->getCurrentAnimationName(), c.animation) << c.dir.x << "," << c.dir.z;
    }

    // A rider skips; its animal runs only while they move.
    auto donkey = makeAnimal(grazer, 30.0f, 30.0f, 5, true);
    donkey->playAnim("walk", true);
    citizen->setSaddleAnimal(donkey);
    citizen->updateMoveAnimation(D3DXVECTOR3(1.0f, 0.0f, 0.0f), 20);
    EXPECT_EQ(citizen->getCurrentAnimationName(), "skip");
    EXPECT_EQ(citizen->getDir(), D3DXVECTOR2(1.0f, 0.0f));
    EXPECT_TRUE(donkey->getSkeleton()->getCurrentLine()->playing);
    citizen->updateMoveAnimation(D3DXVECTOR3(0.0f, 0.0f, 0.0f), 20);
    EXPECT_FALSE(donkey->getSkeleton()->getCurrentLine()->playing);
    citizen->resetSaddleAnimal();

    // Busy, dead or dying: nothing turns, walks or changes its animation.
    citizen->playAnim("idle", true);
    const D3DXVECTOR2 at = citizen->getPos();
    const D3DXVECTOR2 facing = citizen->getDir();
    const auto expectUnmoved = [&](const char* why) {
        citizen->updateMoveAnimation(D3DXVECTOR3(0.0f, 0.0f, -1.0f), 100);
        EXPECT_EQ(citizen->getPos(), at) << why;
        EXPECT_EQ(citizen->getDir(), facing) << why;
        EXPECT_EQ(citizen->getCurrentAnimationName(), "idle") << why;
    };
    citizen->addTaskWait(10);
    expectUnmoved("a queued task");
    citizen->clearAllTasks();
    citizen->setHealth(0);
    expectUnmoved("no health");
    citizen->setHealth(50);
    citizen->initDieStatus();
    expectUnmoved("dead");

    // Without a skeleton or without a path agent it does not fail.
    auto bare = makeCitizen(nullptr, 5.0f, 5.0f);
    bare->updateMoveAnimation(D3DXVECTOR3(1.0f, 0.0f, 0.0f), 100);
    EXPECT_NEAR(bare->getPos().x, 5.0f + bare->getSpeedWalk() * 0.1f, 1e-4f);
    Human placeless;
    placeless.updateMoveAnimation(D3DXVECTOR3(1.0f, 0.0f, 0.0f), 100);
    EXPECT_EQ(placeless.getPathAgent(), nullptr);
}

TEST_F(LiveObjectTest, nearbyPilesBecomeTheAgentsObstaclesNearestFirst) {
    PathfinderInfo* settings = GameMap::getInstance()->getPathfinderInfo();
    settings->obstacleAvoidanceFlag = false;
    auto animal = makeAnimal(grazer, 20.0f, 20.0f);
    for (const D3DXVECTOR2& at : {D3DXVECTOR2(23.0f, 20.0f), D3DXVECTOR2(21.0f, 20.0f), D3DXVECTOR2(20.1f, 20.0f),
                                  D3DXVECTOR2(40.0f, 20.0f)})
        GameMap::getInstance()->insertResourceOut(ResourceOut::create(at, {}));
    animal->getPathAgent()->addStaticObstacle(D3DXVECTOR2(1.0f, 1.0f), 1.0f);
    animal->refreshObstacles(5000);
    EXPECT_EQ(animal->getPathAgent()->staticObstacleCount, 1u) << "avoidance off: the agent is left alone";
    settings->obstacleAvoidanceFlag = true;
    settings->obstacleStaticUpdateTimer = 1000;
    settings->obstacleStaticFindRadius = 5.0f;
    animal->refreshObstacles(1000);
    ASSERT_EQ(animal->getObstacles().size(), 3u);
    const PathAgent* agent = animal->getPathAgent();
    // The pile the animal stands in is no obstacle for it.
    ASSERT_EQ(agent->staticObstacleCount, 2u);
    EXPECT_FLOAT_EQ(agent->staticObstacles[0].position.x, 21.0f);
    EXPECT_FLOAT_EQ(agent->staticObstacles[1].position.x, 23.0f);
    EXPECT_FLOAT_EQ(agent->staticObstacles[0].radius, 0.4f);
    settings->obstacleStaticMax = 2;
    animal->refreshObstacles(1);
    EXPECT_EQ(agent->staticObstacleCount, 1u);
}

TEST_F(LiveObjectTest, anObjectOnABuildingsCellsIsPushedToTheNearestOtherGround) {
    // Building cells walled off from the ground: an island of their own.
    testsupport::setNavigationCellTypes(0, 0, 9, 62, PathfindingA::cellBuildingState2);
    testsupport::setNavigationRect(10, 0, 10, 62, false);
    auto citizen = makeCitizen(nullptr, 8.0f, 5.0f);
    citizen->leaveEnclosedIsland();
    EXPECT_GE(citizen->getPos().x, 11.0f);
    EXPECT_LT(citizen->getPos().x, 11.1f);
    auto outside = makeCitizen(nullptr, 15.0f, 5.0f);
    outside->leaveEnclosedIsland();
    EXPECT_FLOAT_EQ(outside->getPos().x, 15.0f);
    // Building cells joined to the ground share its island: the object stays.
    testsupport::setNavigationRect(10, 0, 10, 62, true);
    auto joined = makeCitizen(nullptr, 8.0f, 5.0f);
    joined->leaveEnclosedIsland();
    EXPECT_FLOAT_EQ(joined->getPos().x, 8.0f);
}

TEST_F(LiveObjectTest, brushesFollowTheirBonesAndHideWithTheObject) {
    test::writeFile("prefabs/bell.prefab", "bell");
    auto animal = makeAnimal(grazer, 12.0f, 7.0f, 5, true);
    const uint32_t first = animal->addBrush("prefabs/bell.prefab");
    const uint32_t second = animal->addBrush("prefabs/bell.prefab");
    const uint32_t third = animal->addBrush("prefabs/bell.prefab");
    EXPECT_NE(first, second);
    EXPECT_EQ(animal->getBrushBone(first), -1);
    animal->attachBrush(999999, "head");
    animal->attachBrush(first, "head");
    animal->attachBrush(third, "root");
    EXPECT_EQ(animal->getBrushBone(first), 1);
    animal->removeBrush(second);
    ASSERT_EQ(animal->getBrushesCount(), 2u);
    EXPECT_EQ(animal->getBrushBone(third), 0) << "the later brushes keep their order";
    const BrushHandle bell = animal->getBrushHandle(first);
    const BrushHandle gone = animal->getBrushHandle(second);
    EXPECT_FALSE(gone.isValid());
    EXPECT_TRUE(testsupport::holdsBrush(bell));
    animal->LiveObject::updateMesh();
    // Posed as the frame's posing job does; the head rests one unit above the root.
    animal->getSkeleton()->update(0.0f);
    animal->getSkeleton()->updatePose();
    animal->updateBrushes();
    EXPECT_FLOAT_EQ(bell.getWorldMatrix()._41, 12.0f);
    animal->setVisible(false);
    animal->updateBrushes();
    EXPECT_FLOAT_EQ(bell.getWorldMatrix()._42, -1000.0f);
    animal->cleanupBrushes();
    EXPECT_FALSE(testsupport::holdsBrush(bell));
    EXPECT_EQ(animal->getBrushesCount(), 0u);
}

TEST_F(LiveObjectTest, aMissingPrefabOrBoneIsLoggedAndChangesNothing) {
    openLogFile();
    test::writeFile("prefabs/bell.prefab", "bell");
    auto animal = makeAnimal(grazer, 12.0f, 7.0f, 5, true);
    EXPECT_EQ(animal->addBrush(""), 0u);
    EXPECT_EQ(animal->getBrushesCount(), 0u);
    EXPECT_TRUE(testsupport::logHas("ERROR! Can't load prefab [] in live object"));
    const uint32_t id = animal->addBrush("prefabs/bell.prefab");
    ASSERT_NE(id, 0u);
    animal->attachBrush(id, "tail");
    EXPECT_EQ(animal->getBrushesCount(), 1u);
    EXPECT_TRUE(testsupport::logHas("ERROR! Can't load bone [tail] in live object"));
    // The character's body and attached models take no prefab that is not there (no file,
    // and without the tests' maker of models).
    const int models = animal->getModelsCount();
    PrefabManager::getInstance()->setMeshMaker(nullptr);
    animal->changePrefab("prefabs/none.prefab");
    animal->attachModel("hat", "prefabs/none2.prefab");
    EXPECT_EQ(animal->getModelsCount(), models);
    EXPECT_TRUE(testsupport::logHas("ERROR! Can't load prefab [prefabs/none.prefab] in live object"));
    EXPECT_TRUE(testsupport::logHas("ERROR! Can't load prefab [prefabs/none2.prefab] in live object"));
    PrefabManager::getInstance()->setMeshMaker([](const std::wstring& name) {
        RefPtr<TriMesh> mesh(new TriMesh());
        mesh->setName(name);
        return mesh;
    });
    animal->attachModel("hat", "prefabs/none2.prefab");
    EXPECT_EQ(animal->getModelsCount(), models + 1);
}

TEST_F(LiveObjectTest, aNewSkeletonReplaysTheAnimationThatPlayedOnce) {
    auto animal = makeAnimal(grazer, 5.0f, 5.0f, 5, true);
    animal->playAnimOnce("eat");
    const SkeletalCharacter* before = animal->getSkeleton();
    animal->initSkeleton("beast");
    ASSERT_NE(animal->getSkeleton(), before);
    EXPECT_EQ(animal->getSkeleton()->getCurrentLine()->name, "eat");
    auto* line = const_cast<SkeletalCharacter*>(animal->getSkeleton())->getCurrentLine();
    EXPECT_TRUE(line->clampAtEnd);
    EXPECT_EQ(animal->getSkeletonName(), "beast");
    // The character culls and is picked with its kind's sphere, not its body mesh's.
    EXPECT_FLOAT_EQ(animal->getSkeleton()->getBoundsRadius(), grazer.sphereRadius);
    animal->changePrefab("models/test/lamp.prefab");
    EXPECT_FLOAT_EQ(animal->getSkeleton()->getBoundsRadius(), grazer.sphereRadius);
}

// A script may change the skeleton between frames or while the game is paused: the frame
// poses the new character before the object's next update.
TEST_F(LiveObjectTest, aNewSkeletonCanBePosedBeforeTheObjectsNextUpdate) {
    auto animal = makeAnimal(grazer, 5.0f, 5.0f, 5, true);
    animal->initSkeleton("beast");
    auto* character = const_cast<SkeletalCharacter*>(animal->getSkeleton());
    ASSERT_NE(character, nullptr);
    ASSERT_TRUE(character->isUpdated());
    EXPECT_TRUE(character->updatePose());
}

using LiveObjectStopTest = LiveObjectTest;

TEST_F(LiveObjectStopTest, aMissingCharacterDescriptionStops) {
    auto animal = makeAnimal(grazer, 5.0f, 5.0f);
    EXPECT_EXIT(
        {
            openLogFile();
            animal->initSkeleton("x");
        },
        ::testing::KilledBySignal(SIGABRT), "");
    EXPECT_TRUE(testsupport::logHas("Failed to open skeleton file anim/x.xml."));
    EXPECT_TRUE(testsupport::logHas("Can't create new skeletal x"));
}

TEST_F(LiveObjectTest, theFortiethTaskIsLoggedAndRefused) {
    openLogFile();
    auto animal = makeAnimal(grazer, 5.0f, 5.0f);
    for (int i = 0; i < 39; ++i)
        animal->addTaskWait(1);
    EXPECT_EQ(animal->getTasksCount(), 39u);
    animal->addTaskWait(1);
    EXPECT_EQ(animal->getTasksCount(), 39u);
    EXPECT_TRUE(testsupport::logHas("Too many AI tasks"));
    // The queue still works: a task leaves, one more fits.
    animal->clearAllTasks();
    animal->addTaskWait(1);
    EXPECT_EQ(animal->getTasksCount(), 1u);
}

TEST_F(LiveObjectStopTest, aTaskThatThrowsInItsStepIsReportedWithItsClassName) {
    // The first task finishes and hands the turn on with 0 ms to the one that throws.
    auto animal = makeAnimal(grazer, 5.0f, 5.0f);
    std::vector<uint64_t> steps;
    animal->addTask(new LiveProbeTask(animal.get(), &steps, true, false));
    animal->addTask(new LiveThrowingTask(animal.get(), 7));
    EXPECT_EXIT(
        {
            openLogFile();
            animal->execCurrTask(40);
        },
        ::testing::KilledBySignal(SIGABRT), "");
    EXPECT_TRUE(testsupport::logHas(
        "Exception at [LiveObject.execCurrTask(LiveThrowingTask update)=>runtime_error] reason:[step refused]"));
}

TEST_F(LiveObjectTest, aHouseOrBuildingThatIsGoneOrNotSharedIsNotAnswered) {
    auto citizen = makeCitizen(nullptr, 5.0f, 5.0f);
    auto house = makeHouse(15.0f, 5.0f);
    citizen->setHouse(house.get());
    citizen->setInsideBuilding(house.get());
    EXPECT_EQ(citizen->getHouse(), house.get());
    EXPECT_EQ(citizen->getInsideBuilding(), house.get());
    // The map lets go of the house: the last owner ends it.
    const std::weak_ptr<Building> watch = house;
    GameMap::getInstance()->removeBuilding(house.get());
    house.reset();
    ASSERT_TRUE(watch.expired());
    EXPECT_EQ(citizen->getHouse(), nullptr);
    EXPECT_EQ(citizen->getInsideBuilding(), nullptr);
    // A building that no shared pointer holds is never answered.
    Building unshared(nullptr);
    citizen->setHouse(&unshared);
    citizen->setInsideBuilding(&unshared);
    EXPECT_EQ(citizen->getHouse(), nullptr);
    EXPECT_EQ(citizen->getInsideBuilding(), nullptr);
    citizen->resetHouse();
}
