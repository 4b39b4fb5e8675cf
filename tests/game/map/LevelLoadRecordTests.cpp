// Living records of a level that cannot be read are left out of the load with an error line,
// citizens and animals alike; the records after them load.
#include "tests/game/world/LiveWorldTestSupport.h"
#include "tests/support/LandscapeTestSupport.h"
#include "tests/support/LogMessages.h"

#include <game/config/GameConfig.h>
#include <game/world/BaseObject.h>

#include <pugixml.hpp>

#include <string>
#include <vector>

using namespace QNL;
using namespace QNL::livetest;

namespace levelloadrecord_test {

class LevelLoadRecordTest : public LiveWorldTest {
protected:
    LevelLoadRecordTest() {
        animalKinds["grazer"] = makeKind("grazer", "Grazer", false);
        savedAnimalCfgs = GameConfig::getInstance()->animalCfgs;
        GameConfig::getInstance()->animalCfgs = &animalKinds;
    }
    ~LevelLoadRecordTest() override {
        releaseWorld();
        GameConfig::getInstance()->animalCfgs = savedAnimalCfgs;
    }
    static GameMap& map() { return *GameMap::getInstance(); }

    void freshMap() {
        changeLevel();
        GameConfig::getInstance()->animalCfgs = &animalKinds;
        testsupport::setLandHeights(64, std::vector<float>(64 * 64, 0.0f));
        testsupport::buildOpenNavigation();
    }

    AnimalCfgs animalKinds;
    AnimalCfgs* savedAnimalCfgs = nullptr;
};

TEST_F(LevelLoadRecordTest, aRecordWithoutItsLiveNodeIsLeftOutWithAnErrorLine) {
    const HumanConfig& peasant = GameConfig::getInstance()->getHumanCfg("Peasant");
    for (int i = 0; i < 2; ++i) {
        std::shared_ptr<Human> citizen(new Human(true, 20, &peasant));
        citizen->initSkeleton("beast");
        ASSERT_TRUE(citizen->initFromConfig(D3DXVECTOR3(10.0f + i, 0.0f, 10.0f)));
        map().insertHuman(citizen);
        map().insertAnimal(makeAnimal(animalKinds["grazer"], 12.0f + i, 10.0f, 5, true));
    }
    pugi::xml_document doc;
    pugi::xml_node level = doc.append_child("level");
    map().saveLiveObjects(level);
    const ObjectUID keptCitizen = level.child("workers").last_child().child("l_o").attribute("u").as_uint();
    const ObjectUID keptAnimal = level.child("animals").last_child().child("l_o").attribute("u").as_uint();

    struct Case {
        const char* section;
        const char* record;
        const char* logged;
    };
    const std::vector<Case> cases = {
        {"workers", "w", "Error! citizen 1 of \"workers\" can't be loaded, skipped"},
        {"animals", "a", "Error! animal 1 of \"animals\" can't be loaded, skipped"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section);
        pugi::xml_document copy;
        const pugi::xml_node edited = copy.append_copy(level);
        edited.child(c.section).child(c.record).remove_child("l_o");
        freshMap();
        QNL::openLogFile();
        map().loadWorkers(edited, GameMap::currentSaveVersion);
        map().loadAnimals(edited, GameMap::currentSaveVersion, 64);
        const bool citizens = std::string(c.section) == "workers";
        // Only the readable record comes back, under its saved id; none is made up at the corner.
        ASSERT_EQ(map().getCitizens().size(), citizens ? 1u : 2u);
        ASSERT_EQ(map().getDomesticAnimals().size(), citizens ? 2u : 1u);
        if (citizens)
            EXPECT_EQ(map().getCitizens()[0]->getUID(), keptCitizen);
        else
            EXPECT_EQ(map().getDomesticAnimals()[0]->getUID(), keptAnimal);
        EXPECT_TRUE(testsupport::logHas(c.logged)) << c.logged;
    }
}

} // namespace levelloadrecord_test
