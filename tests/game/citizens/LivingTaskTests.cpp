// The tasks of a living object with another living object or with itself: walking up to a
// living object, following, reserving, dying, turning, binding a riding animal, attacking,
// healing, equipping, buffs, study and eating; and their save nodes read back by the factory.
#include "tests/game/world/LiveWorldTestSupport.h"

#include <game/citizens/TaskBindDonkey.h>
#include <game/citizens/TaskBuff.h>
#include <game/citizens/TaskDie.h>
#include <game/citizens/TaskEat.h>
#include <game/citizens/TaskEquip.h>
#include <game/citizens/TaskFactory.h>
#include <game/citizens/TaskFollow.h>
#include <game/citizens/TaskHeal.h>
#include <game/citizens/TaskKill.h>
#include <game/citizens/TaskReserveLiveObject.h>
#include <game/citizens/TaskRotate.h>
#include <game/citizens/TaskStudy.h>
#include <game/citizens/TaskWalkToLiveObject.h>
#include <game/config/ResourceConfig.h>

#include <pugixml.hpp>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

using namespace QNL;
using namespace QNL::livetest;

namespace {

std::string livingNodeText(const pugi::xml_node& node) {
    std::ostringstream out;
    node.print(out, "", pugi::format_raw);
    return out.str();
}

class LivingTaskTest : public LiveWorldTest {
protected:
    AnimalConfig grazer = makeKind("grazer", "Grazer", false);

    // A citizen in the map's lists (a target must be found there).
    std::shared_ptr<Human> livingCitizen(float x, float y, const HumanConfig* config = nullptr, uint8_t age = 20) {
        auto citizen = makeCitizen(config, x, y, age);
        GameMap::getInstance()->insertHuman(citizen);
        return citizen;
    }

    std::shared_ptr<Animal> livingAnimal(float x, float y, bool skeleton = false) {
        auto animal = makeAnimal(grazer, x, y, 5, skeleton);
        GameMap::getInstance()->insertAnimal(animal);
        return animal;
    }

    // The task queued alone on its owner.
    template <class T> std::shared_ptr<T> queueAlone(LiveObject& owner, T* task) {
        std::shared_ptr<T> shared(task);
        owner.clearAllTasks();
        owner.addTaskShared(shared);
        return shared;
    }
};

} // namespace

TEST_F(LivingTaskTest, aWalkAimsAtOnceLeavesItsBuildingAndArrivesWithinTheRadiiPlusOne) {
    auto house = makeHouse(10.0f, 10.0f);
    auto hunter = livingCitizen(10.0f, 10.0f);
    auto prey = livingAnimal(30.0f, 10.0f);
    hunter->setInsideBuilding(house.get());
    hunter->setVisible(false);
    auto walk = queueAlone(*hunter, new TaskWalkToLiveObject(hunter.get(), "", prey->getUID(), false));
    hunter->execCurrTask(0);
    EXPECT_FALSE(hunter->isInside());
    EXPECT_TRUE(hunter->isVisible());
    PathAgent* agent = hunter->getPathAgent();
    EXPECT_EQ(agent->state, PathAgent::WayRequested);
    EXPECT_FLOAT_EQ(agent->target.x, 30.0f);
    EXPECT_FLOAT_EQ(agent->target.y, 10.0f);
    EXPECT_EQ(walk->getReplanTimer(), 0u);
    // Within reach (the radii plus 1) the first step finishes; just outside it aims.
    const D3DXVECTOR2 at = hunter->getPos();
    const float reach = hunter->getRadius() + prey->getRadius() + 1.0f;
    const struct {
        float gap;
        bool arrives;
    } cases[] = {{reach - 0.01f, true}, {0.0f, true}, {reach + 0.01f, false}};
    for (const auto& c : cases) {
        prey->teleportTo(D3DXVECTOR2(at.x + c.gap, at.y));
        queueAlone(*hunter, new TaskWalkToLiveObject(hunter.get(), "", prey->getUID(), false));
        hunter->execCurrTask(16);
        EXPECT_EQ(hunter->getTasksCount(), c.arrives ? 0u : 1u) << c.gap;
        EXPECT_EQ(agent->state, c.arrives ? PathAgent::Idle : PathAgent::WayRequested) << c.gap;
    }
}

TEST_F(LivingTaskTest, aWalkAlongAWayShowsItsAnimationAndAbortsWhenTheTargetMovedSeven) {
    auto walker = livingCitizen(10.0f, 10.0f);
    queueAlone(*walker, new TaskWalkToLiveObject(walker.get(), "", 987654, false));
    walker->execCurrTask(10);
    EXPECT_EQ(walker->getTasksCount(), 0u);

    // Held (3) or followed (4), a way of any length is walked and watched; the agent's other
    // states wait for the next aim.
    const struct {
        PathAgent::State state;
        size_t wayPoints;
        float moved;
        bool aborts;
    } cases[] = {
        {PathAgent::Following, 3, 6.9f, false}, {PathAgent::Following, 3, 7.0f, true},
        {PathAgent::Following, 3, 7.5f, true},  {PathAgent::Following, 1, 7.5f, true},
        {PathAgent::WayUpdate, 3, 6.9f, false}, {PathAgent::WayUpdate, 3, 7.5f, true},
        {PathAgent::NoWay, 0, 20.0f, false},    {PathAgent::WayRequested, 0, 20.0f, false},
        {PathAgent::Idle, 0, 20.0f, false},
    };
    walker->initSkeleton("beast");
    auto target = livingAnimal(40.0f, 10.0f);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.state) + " " + std::to_string(c.moved));
        target->teleportTo(D3DXVECTOR2(40.0f, 10.0f));
        walker->playAnim("idle", true);
        queueAlone(*walker, new TaskWalkToLiveObject(walker.get(), "skip", target->getUID(), false));
        walker->execCurrTask(10);
        PathAgent* agent = walker->getPathAgent();
        ASSERT_EQ(agent->state, PathAgent::WayRequested);
        EXPECT_EQ(walker->getCurrentAnimationName(), "idle") << "aimed, not yet walking";
        agent->state = c.state;
        agent->way.points.assign(c.wayPoints, D3DXVECTOR2(20.0f, 10.0f));
        target->teleportTo(D3DXVECTOR2(40.0f, 10.0f + c.moved));
        walker->execCurrTask(100);
        EXPECT_EQ(walker->getTasksCount(), c.aborts ? 0u : 1u);
        const bool walks = c.state == PathAgent::WayUpdate || c.state == PathAgent::Following;
        EXPECT_EQ(walker->getCurrentAnimationName(), walks ? "skip" : "idle");
    }
}

TEST_F(LivingTaskTest, aHunterGivesUpPreyThatLeftItsHuntingArea) {
    BuildingConfig lodge;
    lodge.name = "lodge";
    lodge.actionRadius = 10.0f;
    auto building = makeHouse(30.0f, 30.0f, &lodge);
    building->maxWorkerCount = 1;
    const struct {
        bool correct;
        bool works;
        float preyX;
        float hunterX;
        bool aborts;
    } cases[] = {
        {true, true, 43.5f, 20.0f, true},   // 13.5 from the lodge: outside 10 + 3
        {true, true, 42.5f, 20.0f, false},  // inside
        {false, true, 43.5f, 20.0f, false}, // no correction asked
        {true, false, 43.5f, 20.0f, false}, // no work building
        {true, true, 43.5f, 39.5f, false},  // within 5 of its prey
    };
    for (const auto& c : cases) {
        auto hunter = livingCitizen(c.hunterX, 30.0f);
        if (c.works)
            hunter->setWorkHouse(building.get());
        auto prey = livingAnimal(c.preyX, 30.0f);
        ASSERT_FLOAT_EQ(prey->getPos().x, c.preyX);
        queueAlone(*hunter, new TaskWalkToLiveObject(hunter.get(), "", prey->getUID(), c.correct));
        hunter->execCurrTask(10);
        EXPECT_EQ(hunter->getTasksCount(), c.aborts ? 0u : 1u) << c.preyX << " " << c.hunterX;
        hunter->dropWorkHouse();
    }
}

TEST_F(LivingTaskTest, aFollowAbortsAndEmptiesTheQueueAtOnce) {
    auto citizen = livingCitizen(10.0f, 10.0f);
    citizen->addTaskFollow("walk");
    citizen->addTaskWait(100000);
    std::vector<OccupiedPoint> points;
    citizen->getOccupiedPoints(points);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_FLOAT_EQ(points[1].x, -10000.0f);
    citizen->execCurrTask(10);
    EXPECT_EQ(citizen->getTasksCount(), 0u);
}

TEST_F(LivingTaskTest, aReservationLastsFromTheReservingTaskToTheReleasingTasksEnd) {
    auto hunter = livingCitizen(10.0f, 10.0f);
    auto prey = livingAnimal(20.0f, 10.0f);
    hunter->addTaskReserveLiveObject(prey.get(), true);
    EXPECT_TRUE(prey->isReserved());
    hunter->addTaskWait(50);
    hunter->addTaskReserveLiveObject(prey.get(), false);
    hunter->execCurrTask(10);
    EXPECT_EQ(hunter->getTasksCount(), 2u);
    EXPECT_TRUE(prey->isReserved());
    hunter->execCurrTask(60);
    EXPECT_EQ(hunter->getTasksCount(), 0u);
    EXPECT_FALSE(prey->isReserved());
    // A releasing task dropped with its queue releases too; a missing target is no fault.
    prey->reserve();
    hunter->addTaskReserveLiveObject(prey->getUID(), false);
    hunter->addTaskReserveLiveObject(424242, true);
    hunter->clearAllTasks();
    EXPECT_FALSE(prey->isReserved());
}

TEST_F(LivingTaskTest, theDyingTaskWaitsForItsAnimationAndItsReleaseLeavesTheOwnerDead) {
    auto citizen = livingCitizen(10.0f, 10.0f);
    citizen->initSkeleton("beast");
    citizen->attachTool("axe");
    citizen->addTaskDie("@log_die_old@", "die");
    citizen->execCurrTask(0);
    EXPECT_EQ(citizen->toolModel, "axe");
    citizen->execCurrTask(10);
    EXPECT_EQ(citizen->toolModel, "");
    EXPECT_EQ(citizen->getCurrentAnimationName(), "die");
    EXPECT_TRUE(citizen->hasDyingTaskRun());
    EXPECT_FALSE(citizen->isDieStatus());
    citizen->getSkeleton()->update(0.5f);
    citizen->execCurrTask(10);
    EXPECT_EQ(citizen->getTasksCount(), 1u);
    citizen->getSkeleton()->update(0.6f);
    citizen->execCurrTask(10);
    EXPECT_EQ(citizen->getTasksCount(), 0u);
    EXPECT_TRUE(citizen->isDieStatus());
    EXPECT_EQ(citizen->getHealth(), 0u);

    // Without an animation the first real step finishes; never run, the release still kills.
    for (bool run : {true, false}) {
        auto animal = livingAnimal(20.0f, 10.0f);
        animal->addTaskDie("", "");
        if (run) {
            animal->execCurrTask(10);
            EXPECT_EQ(animal->getTasksCount(), 0u);
        } else {
            animal->clearAllTasks();
        }
        EXPECT_TRUE(animal->isDieStatus()) << run;
        EXPECT_EQ(animal->getHealth(), 0u) << run;
    }
}

TEST_F(LivingTaskTest, aRotationTurnsUntilTheDirectionIsReached) {
    auto animal = livingAnimal(10.0f, 10.0f);
    animal->setDir(D3DXVECTOR2(1.0f, 0.0f));
    animal->addTaskRotate(D3DXVECTOR2(0.0f, 1.0f));
    int steps = 0;
    while (animal->getTasksCount() != 0 && steps < 20) {
        animal->execCurrTask(100);
        ++steps;
    }
    EXPECT_EQ(steps, 6);
    EXPECT_NEAR(animal->getDir().y, 1.0f, 1e-4f);
}

TEST_F(LivingTaskTest, aRidingAnimalIsBoundWhenTheTaskGoesAndUnboundWhenItRuns) {
    HumanConfig carrier = walkerKind();
    carrier.carryingCapacity = 20;
    carrier.additionalCarryingCapacity = 30;
    auto rider = livingCitizen(10.0f, 10.0f, &carrier);
    auto donkey = livingAnimal(12.0f, 10.0f);
    donkey->reserve();
    donkey->addTaskWait(100000);
    auto bind = queueAlone(*rider, new TaskBindDonkey(rider.get(), donkey->getUID(), true));
    rider->execCurrTask(10);
    EXPECT_EQ(rider->getTasksCount(), 0u);
    // It ran, but the binding waits for the task's release.
    EXPECT_EQ(rider->getSaddleAnimal(), nullptr);
    EXPECT_EQ(donkey->getWorkerOwn(), nullptr);
    EXPECT_TRUE(donkey->isReserved());
    EXPECT_EQ(rider->getCarryingCapacity(), 20u);
    bind.reset();
    // Riding, the citizen carries the animal's bonus as well.
    EXPECT_TRUE(rider->haveAdditionWeight());
    EXPECT_EQ(rider->getCarryingCapacity(), 50u);
    EXPECT_EQ(rider->getSaddleAnimal(), donkey.get());
    EXPECT_EQ(donkey->getWorkerOwn(), rider.get());
    EXPECT_EQ(donkey->getTasksCount(), 0u);
    EXPECT_FALSE(donkey->isReserved());

    donkey->reserve();
    rider->addTaskBindDonkey(donkey.get(), false);
    rider->addTaskWait(100000);
    rider->execCurrTask(10);
    EXPECT_EQ(rider->getSaddleAnimal(), nullptr);
    EXPECT_EQ(donkey->getWorkerOwn(), nullptr);
    EXPECT_FALSE(donkey->isReserved());
    rider->clearAllTasks();
    EXPECT_FALSE(rider->haveAdditionWeight());
    EXPECT_EQ(rider->getCarryingCapacity(), 20u);
}

TEST_F(LivingTaskTest, anAttackChoosesItsWeaponByAttackerAndVictim) {
    HumanConfig raider = walkerKind();
    raider.isEnemy = true;
    const struct {
        const HumanConfig* config;
        uint8_t age;
        bool animalVictim;
        const char* tool;
    } cases[] = {
        {&raider, 10, false, "torch_throw"},
        {nullptr, 10, true, "tools-pike-01"},
        {nullptr, 20, false, "sword"},
        {nullptr, 10, false, nullptr},
    };
    for (const auto& c : cases) {
        auto attacker = livingCitizen(10.0f, 10.0f, c.config, c.age);
        std::shared_ptr<LiveObject> victim;
        if (c.animalVictim)
            victim = livingAnimal(12.0f, 10.0f);
        else
            victim = livingCitizen(12.0f, 10.0f);
        auto kill = queueAlone(*attacker, new TaskKill(attacker.get(), victim->getUID(), 0, 30, 0));
        attacker->execCurrTask(10);
        if (!c.tool) {
            EXPECT_EQ(attacker->getTasksCount(), 0u);
            continue;
        }
        EXPECT_EQ(attacker->toolModel, c.tool);
        EXPECT_EQ(kill->getStage(), 1u);
    }
}

TEST_F(LivingTaskTest, anAttackStrikesOnceAndWaitsWhileItsKilledAnimalLies) {
    auto hunter = livingCitizen(10.0f, 10.0f);
    auto prey = livingAnimal(12.0f, 10.0f);
    ASSERT_EQ(prey->getHealth(), 100u);
    hunter->addTaskKill(prey.get(), 60, nullptr);
    hunter->execCurrTask(10);
    hunter->execCurrTask(10);
    EXPECT_EQ(prey->getHealth(), 40u);
    hunter->execCurrTask(10);
    hunter->execCurrTask(10);
    EXPECT_EQ(hunter->getTasksCount(), 0u);
    EXPECT_EQ(prey->getHealth(), 40u);

    auto strike = queueAlone(*hunter, new TaskKill(hunter.get(), prey->getUID(), 1, 40, 0));
    hunter->execCurrTask(10);
    EXPECT_EQ(prey->getHealth(), 0u);
    EXPECT_EQ(hunter->toolModel, "");
    for (int i = 0; i < 3; ++i)
        hunter->execCurrTask(10);
    EXPECT_EQ(strike->getStage(), 2u);
    EXPECT_EQ(hunter->getTasksCount(), 1u);

    // A stage out of range, a gone victim, the attacker itself (a damaged save's target) and an
    // animal attacker abort.
    for (auto* task : {new TaskKill(hunter.get(), prey->getUID(), 4, 1, 0), new TaskKill(hunter.get(), 99999, 0, 1, 0),
                       new TaskKill(hunter.get(), hunter->getUID(), 0, 1, 0),
                       new TaskKill(hunter.get(), hunter->getUID(), 1, 1, 0)}) {
        const uint32_t health = hunter->getHealth();
        queueAlone(*hunter, task);
        hunter->execCurrTask(10);
        EXPECT_EQ(hunter->getTasksCount(), 0u);
        EXPECT_EQ(hunter->getHealth(), health);
    }
    queueAlone(*prey, new TaskKill(prey.get(), hunter->getUID(), 0, 1, 0));
    prey->execCurrTask(10);
    EXPECT_EQ(prey->getTasksCount(), 0u);
}

TEST_F(LivingTaskTest, healingKeepsTheNeedsFullForItsTimeThenCures) {
    auto patient = livingCitizen(10.0f, 10.0f);
    DiseaseConfig flu;
    flu.name = "flu";
    patient->setDisease(&flu);
    ASSERT_TRUE(patient->isDiseased());
    patient->addTaskHeal(250);
    for (uint64_t step : {100u, 100u}) {
        patient->setSatiety(1000);
        patient->setHeat(1000);
        patient->execCurrTask(step);
        EXPECT_EQ(patient->getSatiety(), patient->getSatietyMax());
        EXPECT_EQ(patient->getHeat(), patient->getHeatMax());
        EXPECT_TRUE(patient->isDiseased());
    }
    patient->execCurrTask(50);
    EXPECT_FALSE(patient->isDiseased());
    EXPECT_EQ(patient->getTasksCount(), 0u);
}

TEST_F(LivingTaskTest, equipmentStudyBuffsAndMealsOfCitizensAndAnimals) {
    ResourceCfgs* resources = GameConfig::getInstance()->resourceCfgs;
    ASSERT_NE(resources, nullptr);
    ResourceConfig tool, dress, plain;
    tool.equipDuration = dress.equipDuration = 1000;
    tool.name = "livingTestTool";
    dress.name = "livingTestDress";
    plain.name = "livingTestPlain";
    tool.workBonus = 0.2f;
    (*resources)["livingTestTool"] = tool;
    (*resources)["livingTestDress"] = dress;
    (*resources)["livingTestPlain"] = plain;
    HumanConfig student = walkerKind();
    student.educationTime = 100000;
    auto citizen = livingCitizen(10.0f, 10.0f, &student);
    auto animal = livingAnimal(20.0f, 10.0f);
    for (const char* name : {"livingTestTool", "livingTestDress", "livingTestPlain"}) {
        citizen->addTaskEquip(name);
        citizen->execCurrTask(10);
    }
    EXPECT_EQ(citizen->getToolType(), "livingTestTool");
    EXPECT_EQ(citizen->getDressType(), "livingTestDress");
    citizen->addTaskStudy(700);
    citizen->execCurrTask(10);
    EXPECT_EQ(citizen->getStudyTime(), 700u);
    citizen->setSatiety(1000);
    citizen->addTaskEat(5000, "bread");
    citizen->execCurrTask(10);
    EXPECT_EQ(citizen->getSatiety(), 6000u);
    EXPECT_EQ(citizen->getTasksCount(), 0u);
    for (auto& name : {"livingTestTool", "livingTestDress", "livingTestPlain"})
        resources->erase(name);

    // An animal can neither equip nor study; both abort and empty its queue.
    for (AiTask* task : std::initializer_list<AiTask*>{new TaskEquip(animal.get(), "livingTestTool"),
                                                       new TaskStudy(animal.get(), 5)}) {
        auto queued = queueAlone(*animal, task);
        animal->addTaskWait(100000);
        animal->execCurrTask(10);
        EXPECT_TRUE(queued->isFailed()) << queued->getTypeName();
        EXPECT_EQ(animal->getTasksCount(), 0u) << queued->getTypeName();
    }
}

TEST_F(LivingTaskTest, everyTaskSavesAndLoadsToAnIdenticalNode) {
    auto owner = livingCitizen(10.0f, 10.0f);
    auto other = livingAnimal(20.0f, 10.0f);
    const ObjectUID id = other->getUID();
    const std::vector<std::function<AiTask*()>> makers = {
        [&] { return new TaskWalkToLiveObject(owner.get(), "walk", id, true); },
        [&] { return new TaskWalkToLiveObject(owner.get(), "", id, false); },
        [&] { return new TaskFollow(owner.get(), "walk"); },
        [&] { return new TaskReserveLiveObject(owner.get(), id, false); },
        [&] { return new TaskDie(owner.get(), "@log_die_old@", "die"); },
        [&] { return new TaskRotate(owner.get(), D3DXVECTOR2(0.25f, -0.5f)); },
        [&] { return new TaskBindDonkey(owner.get(), id, true); },
        [&] { return new TaskBindDonkey(owner.get(), id, false); },
        [&] { return new TaskKill(owner.get(), id, 2, 35, 77); },
        [&] { return new TaskHeal(owner.get(), 1234); },
        [&] { return new TaskEquip(owner.get(), "axe"); },
        [&] { return new TaskBuff(owner.get(), "feast"); },
        [&] { return new TaskStudy(owner.get(), 321); },
        [&] { return new TaskEat(owner.get(), 5000, "bread"); },
    };
    for (const auto& make : makers) {
        std::shared_ptr<AiTask> task(make());
        pugi::xml_document document;
        pugi::xml_node saved = document.append_child("t0");
        task->save(saved);
        std::shared_ptr<AiTask> loaded = loadAiTask(saved, owner.get(), 8);
        ASSERT_NE(loaded, nullptr) << livingNodeText(saved);
        EXPECT_EQ(loaded->getTypeName(), task->getTypeName());
        EXPECT_EQ(loaded->getDescription(), task->getTypeName());
        pugi::xml_node again = document.append_child("t1");
        loaded->save(again);
        EXPECT_EQ(livingNodeText(again).substr(3), livingNodeText(saved).substr(3));
    }
}

TEST_F(LivingTaskTest, olderSavesKeepTheirDyingAnimationAndTheReservedAnimal) {
    auto owner = livingCitizen(10.0f, 10.0f);
    auto prey = livingAnimal(20.0f, 10.0f);
    pugi::xml_document document;
    pugi::xml_node old = document.append_child("t0");
    old.append_attribute("task_name") = "TaskDie";
    old.append_attribute("animation_name") = "die";
    old.append_attribute("log") = "@log_die_old@";
    std::shared_ptr<AiTask> die = loadAiTask(old, owner.get(), 7);
    ASSERT_NE(die, nullptr);
    EXPECT_EQ(static_cast<TaskDie*>(die.get())->getAnimation(), "die");
    EXPECT_EQ(static_cast<TaskDie*>(die.get())->getLogText(), "@log_die_old@");
    EXPECT_EQ(loadAiTask(old, owner.get(), 8), nullptr);
    EXPECT_TRUE(testsupport::logContains("ERROR! cant load task"));

    pugi::xml_node reserve = document.append_child("t1");
    reserve.append_attribute("name") = "TaskReserveAnimal";
    reserve.append_attribute("u") = prey->getUID();
    reserve.append_attribute("r") = "true";
    std::shared_ptr<AiTask> loaded = loadAiTask(reserve, owner.get(), 8);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->getTypeName(), "TaskReserveLiveObject");
    EXPECT_TRUE(prey->isReserved());

    pugi::xml_node bad = document.append_child("t2");
    bad.append_attribute("name") = "TaskKill";
    bad.append_attribute("tu") = "9999999999";
    EXPECT_EQ(loadAiTask(bad, owner.get(), 8), nullptr);
}

TEST_F(LivingTaskTest, scriptsQueueTheTasksAndAMissingTargetQueuesNothing) {
    auto citizen = livingCitizen(10.0f, 10.0f);
    auto prey = livingAnimal(20.0f, 10.0f);
    {
        lua_State* L = GameLuaMachine::getInstance()->getMainState();
        LuaMutexGuard lock(L);
        luaPush(L, citizen.get());
        lua_setglobal(L, "who");
        luaPush(L, prey.get());
        lua_setglobal(L, "prey");
    }
    runScript("who:addTaskKill(nil, 5, nil) who:addTaskWalkToLiveObject(nil, 'walk', false)");
    EXPECT_EQ(citizen->getTasksCount(), 0u);
    EXPECT_TRUE(testsupport::logContains("addTaskKill: no living object given"));
    runScript("who:addTaskWalkToLiveObject(prey, 'walk', true) who:addTaskFollow('walk') "
              "who:addTaskReserveLiveObject(prey, true) who:addTaskDie('@log_die_old@', 'die') "
              "who:addTaskRotate(D3DXVECTOR2:new_local(0, 1)) who:addTaskBindDonkey(prey:getUID(), false) who:addTaskKill(prey:getUID(), 5, nil) "
              "who:addTaskHeal(10) who:addTaskEquip('axe') who:addTaskBuff('feast') who:addTaskStudy(3) "
              "who:addTaskEat(10, 'bread')");
    EXPECT_EQ(citizen->getTasksCount(), 12u);
    EXPECT_TRUE(prey->isReserved());
    EXPECT_EQ(citizen->getTasksDescription(),
              "tasks:\n\tTaskWalkToLiveObject\n\tTaskFollow\n\tTaskReserveLiveObject\n\tTaskDie\n\tTaskRotate"
              "\n\tTaskBindDonkey\n\tTaskKill\n\tTaskHeal\n\tTaskEquip\n\tTaskBuff\n\tTaskStudy\n\tTaskEat");
}
