// The queued skeleton changes, dress refreshes and building model rebuilds: applied in
// arrival order, a human's new skeleton brings a dress refresh, duplicates of a building are
// filtered, gone buildings are skipped; and the simulation step applies them.
#include "tests/game/world/LiveWorldTestSupport.h"

#include <game/config/GameConfig.h>
#include <game/config/ConfigDifficult.h>
#include <game/config/ResourceConfig.h>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <future>
#include <memory>
#include <string>

using namespace QNL;
using namespace QNL::livetest;

namespace {

class MapVisualQueuesTest : public LiveWorldTest {
protected:
    MapVisualQueuesTest() {
        testsupport::writeCharacter("beast2", "animals/test2.prefab", {{"root"}},
                                    testsupport::namedClips({{"walk", 1.0f}, {"idle", 1.0f}}));
        runScript("function Walker:updateDress() calls.dress = (calls.dress or 0) + 1 end");
    }

    GameMap& map() { return *GameMap::getInstance(); }

    AnimalConfig grazer = makeKind("grazer", "Grazer", false);
};

TEST_F(MapVisualQueuesTest, skeletonChangesApplyInOrderAndOnlyHumansGetADressRefresh) {
    auto animal = makeAnimal(grazer, 5.0f, 5.0f);
    auto citizen = makeCitizen(nullptr, 6.0f, 6.0f);
    animal->setSkeleton("beast");
    animal->setSkeleton("beast2");
    citizen->setSkeleton("beast");
    map().queueSkeletonChange(nullptr, "beast");
    EXPECT_EQ(animal->getSkeleton(), nullptr) << "nothing before the step";
    map().realChangeSkeletons();
    // Models on the new body, which the dress refresh rebuilds.
    citizen->professionKitBrush = citizen->addBrush("models/objects/kit.prefab");
    citizen->resourceBrush = citizen->addBrush("models/objects/load.prefab");
    ASSERT_NE(animal->getSkeleton(), nullptr);
    EXPECT_EQ(animal->getSkeletonName(), "beast2") << "the last change wins";
    ASSERT_NE(citizen->getSkeleton(), nullptr);
    EXPECT_EQ(calls("Walker:updateDress"), 0);
    EXPECT_EQ(calls("dress"), 0) << "the dress follows in its own application";
    map().realUpdateDresses();
    EXPECT_EQ(calls("dress"), 1) << "one refresh: the citizen's, not the animal's";
    EXPECT_EQ(citizen->professionKitBrush, 0u) << "the kit comes back with the next brush update";
    EXPECT_EQ(citizen->resourceBrush, 0u) << "empty hands: no carried model after the rebuild";
    EXPECT_EQ(citizen->getBrushesCount(), 0u);
    map().realChangeSkeletons();
    map().realUpdateDresses();
    EXPECT_EQ(calls("dress"), 1) << "the queues are empty after their application";
}

// A script names the skeleton: one whose description does not load is refused when it is
// asked for, instead of stopping the game at the step; the body stays as it was.
TEST_F(MapVisualQueuesTest, aSkeletonWhoseDescriptionDoesNotLoadIsRefusedWithALogLine) {
    test::writeFile("anim/broken.xml", "<skeleton>no end");
    auto animal = makeAnimal(grazer, 5.0f, 5.0f);
    animal->setSkeleton("beast2");
    map().realChangeSkeletons();
    ASSERT_EQ(animal->getSkeletonName(), "beast2");
    const SkeletalCharacter* body = animal->getSkeleton();
    for (const char* name : {"nosuchbeast", "", "broken", "../anim/nosuchbeast"}) {
        animal->setSkeleton(name);
        EXPECT_TRUE(testsupport::logHas("WARNING! skeleton [" + std::string(name) + "] of object " +
                                        std::to_string(animal->getUID()) + " does not load: not changed"))
            << name;
    }
    map().realChangeSkeletons();
    EXPECT_EQ(animal->getSkeletonName(), "beast2");
    EXPECT_EQ(animal->getSkeleton(), body);
    animal->setSkeleton("beast");
    map().realChangeSkeletons();
    EXPECT_EQ(animal->getSkeletonName(), "beast") << "a skeleton that loads is still changed";
}

TEST_F(MapVisualQueuesTest, dressRefreshesKeepDuplicates) {
    auto citizen = makeCitizen(nullptr, 6.0f, 6.0f);
    citizen->resourceBrush = citizen->addBrush("models/objects/load.prefab");
    citizen->updateVisualDress();
    citizen->updateVisualDress();
    map().updateDress(nullptr);
    map().realUpdateDresses();
    EXPECT_EQ(calls("dress"), 2);
    EXPECT_EQ(citizen->resourceBrush, 0u);
    EXPECT_EQ(citizen->getBrushesCount(), 0u);
}

TEST_F(MapVisualQueuesTest, anObjectTakenOutByTheDeathPassTakesItsQueuedChangesAlong) {
    auto stable = makeHouse(10.0f, 10.0f);
    auto goat = makeAnimal(grazer, 5.0f, 5.0f, 5, true);
    goat->setHouse(stable.get());
    auto citizen = makeCitizen(nullptr, 8.0f, 5.0f);
    auto survivor = makeCitizen(nullptr, 9.0f, 5.0f);
    map().insertAnimal(goat);
    map().insertHuman(citizen);
    map().insertHuman(survivor);
    // Queued after the step applied the changes, before the death pass took the objects out.
    goat->setSkeleton("beast2");
    citizen->setSkeleton("beast");
    citizen->updateVisualDress();
    survivor->updateVisualDress();
    for (LiveObject* dead : std::initializer_list<LiveObject*>{goat.get(), citizen.get()}) {
        dead->setHealth(0);
        dead->initDieStatus();
    }
    const std::weak_ptr<Animal> goatGone = goat;
    const std::weak_ptr<Human> citizenGone = citizen;
    goat.reset();
    citizen.reset();
    map().removeLiveObjects();
    ASSERT_TRUE(goatGone.expired());
    ASSERT_TRUE(citizenGone.expired());
    map().realChangeSkeletons();
    map().realUpdateDresses();
    EXPECT_EQ(calls("dress"), 1) << "only the survivor's refresh is left";
    EXPECT_EQ(map().getCitizens().size(), 1u);
}

TEST_F(MapVisualQueuesTest, aBuildingQueuedTwiceIsRebuiltOnceAndAGoneOneIsSkipped) {
    auto house = makeHouse(3.0f, 3.0f);
    auto gone = makeHouse(4.0f, 4.0f);
    map().addVisualUpdateBuilding(house->getUID());
    map().addVisualUpdateBuilding(gone->getUID());
    map().addVisualUpdateBuilding(house->getUID());
    map().removeBuilding(gone.get());
    map().updateVisualBuildings();
    EXPECT_EQ(house->modelUpdates.load(), 1u);
    EXPECT_EQ(gone->modelUpdates.load(), 0u);
    map().updateVisualBuildings();
    EXPECT_EQ(house->modelUpdates.load(), 1u);
    runScript("getGameMap():addVisualUpdateBuilding(" + std::to_string(house->getUID()) + ")");
    map().update(0, 16, false);
    EXPECT_EQ(house->modelUpdates.load(), 2u) << "the step rebuilds what the scripts queued";
}

// A house whose model rebuild runs a hook, as a building's pivot script runs in it.
class HookedHouse : public LiveTestBuilding {
public:
    void updateModel() override {
        LiveTestBuilding::updateModel();
        if (hook)
            hook();
    }
    std::function<void()> hook;
};

// A rebuild whose script asks for another one, on its own thread or on another, is not held up
// by the queue it is drained from; the new request waits for the next drain.
TEST_F(MapVisualQueuesTest, aRebuildQueuedWhileModelsAreRebuiltWaitsForTheNextUpdate) {
    auto hooked = std::make_shared<HookedHouse>();
    hooked->setPos(D3DXVECTOR2(3.5f, 3.5f));
    hooked->setCellArea(3, 3, 3, 3);
    hooked->setCurrentState(BUILDING_BUILT);
    map().addBuilding(hooked);
    auto other = makeHouse(5.0f, 5.0f);
    auto third = makeHouse(7.0f, 7.0f);
    bool queuedElsewhere = false;
    // Kept out here: a held-up request ends once the drain does.
    std::future<void> elsewhere;
    hooked->hook = [&] {
        elsewhere = std::async(std::launch::async, [&] { third->setModelDirty(); });
        queuedElsewhere = elsewhere.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        // Held up there, this thread would wait on itself.
        if (queuedElsewhere)
            other->setModelDirty();
    };
    hooked->setModelDirty();
    map().updateVisualBuildings();
    EXPECT_TRUE(queuedElsewhere) << "another thread queued a rebuild while one ran";
    EXPECT_EQ(hooked->modelUpdates.load(), 1u);
    EXPECT_EQ(other->modelUpdates.load(), 0u);
    EXPECT_EQ(third->modelUpdates.load(), 0u);
    hooked->hook = nullptr;
    map().updateVisualBuildings();
    EXPECT_EQ(other->modelUpdates.load(), 1u);
    EXPECT_EQ(third->modelUpdates.load(), 1u);
    EXPECT_EQ(hooked->modelUpdates.load(), 1u);
}

// A refresh whose script changes the dress asks for another one, which comes with the next
// application rather than waiting on the one it is part of.
TEST_F(MapVisualQueuesTest, aDressChangedByItsRefreshScriptIsRefreshedAtTheNextApplication) {
    ResourceCfgs resources;
    resources["cloth"].name = "cloth";
    GameConfig* config = GameConfig::getInstance();
    ResourceCfgs* const saved = config->resourceCfgs;
    config->resourceCfgs = &resources;
    runScript("function Walker:updateDress() calls.dress = (calls.dress or 0) + 1 "
              "if calls.dress == 1 then self:setDressType('cloth') end end");
    auto citizen = makeCitizen(nullptr, 6.0f, 6.0f);
    citizen->updateVisualDress();
    for (const int want : {1, 2, 2}) {
        map().realUpdateDresses();
        EXPECT_EQ(calls("dress"), want);
    }
    EXPECT_EQ(citizen->getDressType(), "cloth");
    config->resourceCfgs = saved;
}

TEST_F(MapVisualQueuesTest, theStepAppliesSkeletonsThenDresses) {
    auto citizen = makeCitizen(nullptr, 6.0f, 6.0f);
    map().insertHuman(citizen);
    citizen->setSkeleton("beast");
    map().update(100, 16, false);
    EXPECT_NE(citizen->getSkeleton(), nullptr);
    EXPECT_EQ(calls("dress"), 1) << "the skeleton's dress refresh lands in the same step";
}

} // namespace
