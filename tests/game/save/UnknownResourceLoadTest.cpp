// A save whose barn, a citizen and an animal hold a resource kind that the configuration lacks at
// the load (a mod removed since the save): the load leaves the kind out of each storage with a
// line, keeps every other good, and the settlement plays on through the steps that weigh,
// feed, count and show the storages.
#include "tests/game/save/LevelLoadTestSupport.h"
#include "tests/game/save/ModKindTestSupport.h"
#include "tests/game/world/LiveWorldTestSupport.h"
#include "tests/support/LogMessages.h"
#include "tests/support/NewGameTestSupport.h"

#include <game/buildings/Building.h>
#include <game/citizens/Human.h>
#include <game/world/Animal.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>

using namespace QNL;

namespace levelloadsavetest {

class UnknownResourceLoadTest : public livetest::LiveWorldTest {
protected:
    UnknownResourceLoadTest() {
        testsupport::useLevelStartMap();
        std::srand(2);
    }
    ~UnknownResourceLoadTest() override { std::srand(1); }

    static GameMap& map() { return *GameMap::getInstance(); }

    // The object's stock, without the counts of 0.
    static std::map<std::string, unsigned> stock(const ResourceStorage& storage) {
        std::map<std::string, unsigned> held;
        for (const auto& [name, count] : storage.getResources())
            if (count != 0)
                held[name] = count;
        return held;
    }

    SaveFolder folder;
};

TEST_F(UnknownResourceLoadTest, AKindTheConfigurationLacksIsDroppedFromEachStorageWithALineAndTheGamePlaysOn) {
    // A mod's food, known while the game is saved.
    startSettlementWithModKind("zz_gone");
    if (HasFatalFailure())
        return;
    std::shared_ptr<Building> barn = testsupport::findBuilding("Barn");
    ASSERT_NE(barn, nullptr);
    // The settlement's citizens come in with the first update.
    map().addNewLiveObjects();
    ASSERT_FALSE(map().getCitizens().empty());
    std::shared_ptr<Human> citizen = map().getCitizens().front();
    std::shared_ptr<Animal> animal = map().createAnimal("sheep", false, 5, citizen->getPos3D(), "", "");
    ASSERT_NE(animal, nullptr);
    map().insertAnimal(animal);
    barn->setResourceCount("zz_gone", 30);
    citizen->setResourceCount("logs", 1);
    citizen->setResourceCount("zz_gone", 2);
    animal->setResourceCount("zz_gone", 1);
    const ObjectUID barnId = barn->getUID(), citizenId = citizen->getUID(), animalId = animal->getUID();
    const std::map<std::string, unsigned> barnKept = stock(*barn);
    // No object of the saved map outlives its release.
    barn.reset();
    citizen.reset();
    animal.reset();
    saveAndLoadWithoutKind("gone", "zz_gone");
    if (HasFatalFailure())
        return;
    // An animal's storage is not saved.
    for (const auto& [uid, count] : std::map<ObjectUID, unsigned>{{barnId, 30u}, {citizenId, 2u}}) {
        const std::string line = "Error! unknown resource [zz_gone] x " + std::to_string(count) +
                                 " in the storage of object " + std::to_string(uid) + ", dropped";
        EXPECT_TRUE(testsupport::logContains(line)) << line;
    }
    Building* loadedBarn = map().getBuilding(barnId);
    Human* loadedCitizen = map().getWorker(citizenId);
    Animal* loadedAnimal = map().getAnimal(animalId);
    ASSERT_TRUE(loadedBarn && loadedCitizen && loadedAnimal);
    // The other goods stay; the dropped kind has no entry left, not even one of 0.
    std::map<std::string, unsigned> barnWithout = barnKept;
    barnWithout.erase("zz_gone");
    EXPECT_EQ(stock(*loadedBarn), barnWithout);
    EXPECT_EQ(stock(*loadedCitizen), (std::map<std::string, unsigned>{{"logs", 1u}}));
    EXPECT_EQ(stock(*loadedAnimal), (std::map<std::string, unsigned>{}));
    for (const ResourceStorage* storage :
         {static_cast<const ResourceStorage*>(loadedBarn), static_cast<const ResourceStorage*>(loadedCitizen),
          static_cast<const ResourceStorage*>(loadedAnimal)})
        EXPECT_EQ(storage->getResources().count("zz_gone"), 0u);
    // What the load weight, the food count and the storage windows ask of each storage.
    int food = 0, warm = 0;
    loadedBarn->getFoodAndWarm(food, warm);
    EXPECT_GE(loadedCitizen->getResourcesWeight(), 0);
    EXPECT_GE(loadedAnimal->getResourcesWeight(), 0);
    // Three game minutes with the scripts, the village's stock, transport and the citizens'
    // meals.
    testsupport::playMildWeather(360, [](int) { return false; });
    EXPECT_FALSE(testsupport::logContains("resource not found [zz_gone]"));
}

} // namespace levelloadsavetest
