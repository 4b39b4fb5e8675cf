// Citizens and animals that the spawn functions made in the step before a save still wait for the
// next merge into the map's lists: the save writes them in their lists, and the load brings them
// back.
#include "tests/game/world/LiveWorldTestSupport.h"
#include "tests/support/LandscapeTestSupport.h"

#include <game/config/GameConfig.h>
#include <game/world/BaseObject.h>

#include <pugixml.hpp>

#include <string>
#include <vector>

using namespace QNL;
using namespace QNL::livetest;

namespace queuedlivingsave_test {

class QueuedLivingSaveTest : public LiveWorldTest {
protected:
    QueuedLivingSaveTest() {
        stranger = walkerKind("Traveller");
        stranger.luaClass = "Walker";
        stranger.isCitizen = false;
        humans["Walker"] = walker;
        humans["Traveller"] = stranger;
        animals["grazer"] = makeKind("grazer", "Grazer", false);
        animals["deer"] = makeKind("deer", "Grazer", true);
        useKinds();
    }
    ~QueuedLivingSaveTest() override {
        releaseWorld();
        GameConfig::getInstance()->humanCfgs = savedHumans;
        GameConfig::getInstance()->animalCfgs = savedAnimals;
    }
    void useKinds() {
        GameConfig::getInstance()->humanCfgs = &humans;
        GameConfig::getInstance()->animalCfgs = &animals;
    }
    static GameMap& map() { return *GameMap::getInstance(); }

    // The ids of a section's entries, in document order.
    static std::vector<ObjectUID> ids(const pugi::xml_document& level, const char* section) {
        std::vector<ObjectUID> out;
        for (const pugi::xml_node entry : level.child(section).children())
            out.push_back(entry.child("l_o").attribute("u").as_uint());
        return out;
    }

    HumanConfig stranger;
    HumanCfgs humans;
    AnimalCfgs animals;
    HumanCfgs* savedHumans = GameConfig::getInstance()->humanCfgs;
    AnimalCfgs* savedAnimals = GameConfig::getInstance()->animalCfgs;
};

TEST_F(QueuedLivingSaveTest, objectsWaitingForTheNextMergeAreSavedInTheirListsAndComeBack) {
    // Made in turn, so their ids ascend in this order; every other one waits in the queues.
    const auto queuedCitizen = makeCitizen(&walker, 10.0f, 10.0f);
    const auto listedCitizen = makeCitizen(&walker, 12.0f, 10.0f);
    const auto listedStranger = makeCitizen(&stranger, 14.0f, 10.0f);
    const auto queuedStranger = makeCitizen(&stranger, 16.0f, 10.0f);
    const auto listedGrazer = makeAnimal(animals["grazer"], 20.0f, 20.0f);
    const auto queuedDeer = makeAnimal(animals["deer"], 22.0f, 20.0f);
    const auto queuedGrazer = makeAnimal(animals["grazer"], 24.0f, 20.0f);
    map().insertHuman(listedCitizen);
    map().insertHuman(listedStranger);
    map().insertAnimal(listedGrazer);
    map().queueNewHuman(queuedCitizen);
    map().queueNewHuman(queuedStranger);
    map().queueNewAnimal(queuedDeer);
    map().queueNewAnimal(queuedGrazer);

    pugi::xml_document level;
    map().getLevelData(&level, nullptr);
    // Citizens before strangers and tame animals before wild ones, each group by id, as the
    // lists hold them once merged.
    const std::vector<ObjectUID> workers{queuedCitizen->getUID(), listedCitizen->getUID(),
                                         listedStranger->getUID(), queuedStranger->getUID()};
    const std::vector<ObjectUID> living{listedGrazer->getUID(), queuedGrazer->getUID(), queuedDeer->getUID()};
    EXPECT_EQ(ids(level, "workers"), workers);
    EXPECT_EQ(ids(level, "animals"), living);

    changeLevel();
    useKinds();
    testsupport::setLandHeights(64, std::vector<float>(64 * 64, 0.0f));
    testsupport::buildOpenNavigation();
    map().loadWorkers(level, GameMap::currentSaveVersion);
    map().loadAnimals(level, GameMap::currentSaveVersion, 64);
    map().finishLoadedLiveObjects();
    EXPECT_EQ(map().getCitizens().size(), 2u);
    EXPECT_EQ(map().getStrangers().size(), 2u);
    EXPECT_EQ(map().getDomesticAnimals().size(), 2u);
    EXPECT_EQ(map().getWildAnimals().size(), 1u);
    pugi::xml_document again;
    map().getLevelData(&again, nullptr);
    EXPECT_EQ(ids(again, "workers"), workers);
    EXPECT_EQ(ids(again, "animals"), living);
}

} // namespace queuedlivingsave_test
