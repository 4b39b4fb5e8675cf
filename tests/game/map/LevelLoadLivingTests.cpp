// The level load's living half: citizens and animals written by the game come back by id with
// the same saved state, riding bonds are restored once each, wild animals stop at the land's
// limit, loot is kept only for animals that came back.
#include "tests/game/world/LiveWorldTestSupport.h"
#include "tests/support/LandscapeTestSupport.h"
#include "tests/support/LogMessages.h"

#include <game/config/GameConfig.h>
#include <game/map/LevelLoadProgress.h>
#include <game/save/LevelSections.h>
#include <game/world/BaseObject.h>

#include <pugixml.hpp>

#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace QNL;
using namespace QNL::livetest;

namespace levelloadliving_test {

std::string nodeText(const pugi::xml_node& node) {
    std::ostringstream out;
    node.print(out, "", pugi::format_raw);
    return out.str();
}

class LevelLoadLivingTest : public LiveWorldTest {
protected:
    LevelLoadLivingTest() {
        animalKinds["grazer"] = makeKind("grazer", "Grazer", false);
        animalKinds["deer"] = makeKind("deer", "Grazer", true);
        savedAnimalCfgs = GameConfig::getInstance()->animalCfgs;
        GameConfig::getInstance()->animalCfgs = &animalKinds;
    }
    ~LevelLoadLivingTest() override {
        releaseWorld();
        GameConfig::getInstance()->animalCfgs = savedAnimalCfgs;
    }
    static GameMap& map() { return *GameMap::getInstance(); }

    static std::shared_ptr<Human> peasant(float x, float y) {
        const HumanConfig& kind = GameConfig::getInstance()->getHumanCfg("Peasant");
        std::shared_ptr<Human> citizen(new Human(true, 20, &kind));
        citizen->initSkeleton("beast");
        EXPECT_TRUE(citizen->initFromConfig(D3DXVECTOR3(x, 0.0f, y)));
        map().insertHuman(citizen);
        return citizen;
    }
    std::shared_ptr<Animal> animal(const char* kind, float x, float y) {
        std::shared_ptr<Animal> a = makeAnimal(animalKinds[kind], x, y, 5, true);
        map().insertAnimal(a);
        return a;
    }

    // Every living object's saved node by id.
    static std::map<ObjectUID, std::string> savedById() {
        std::map<ObjectUID, std::string> out;
        pugi::xml_document doc;
        pugi::xml_node level = doc.append_child("level");
        map().saveLiveObjects(level);
        for (const pugi::xml_node w : level.child("workers").children("w"))
            out[w.child("l_o").attribute("u").as_uint()] = nodeText(w);
        for (const pugi::xml_node a : level.child("animals").children("a"))
            out[a.child("l_o").attribute("u").as_uint()] = nodeText(a);
        return out;
    }

    // The map emptied and made again on the same open land.
    void freshMap() {
        changeLevel();
        // The new session filled the configuration again.
        GameConfig::getInstance()->animalCfgs = &animalKinds;
        testsupport::setLandHeights(64, std::vector<float>(64 * 64, 0.0f));
        testsupport::buildOpenNavigation();
    }

    void loadLiving(const pugi::xml_node& level) {
        map().loadWorkers(level, GameMap::currentSaveVersion);
        map().loadAnimals(level, GameMap::currentSaveVersion, 64);
        map().finishLoadedLiveObjects();
        map().loadSaddleAnimals(level);
        map().loadLoots(level);
    }

    AnimalCfgs animalKinds;
    AnimalCfgs* savedAnimalCfgs = nullptr;
};

TEST_F(LevelLoadLivingTest, citizensAnimalsRidersAndLootComeBackById) {
    const auto rider = peasant(10.0f, 10.0f);
    const auto walkerOnFoot = peasant(20.0f, 12.0f);
    const auto horse = animal("grazer", 11.0f, 10.0f);
    const auto deer = animal("deer", 30.0f, 30.0f);
    rider->setSaddleAnimal(horse);
    horse->setWorkerOwn(rider.get());
    walkerOnFoot->addTaskWait(2500);
    map().addLootDesc(deer->getUID(), walkerOnFoot->getUID(), 7);
    map().addLootDesc(999999, walkerOnFoot->getUID(), 8); // an animal that is gone
    const std::map<ObjectUID, std::string> before = savedById();
    const ObjectUID riderId = rider->getUID(), horseId = horse->getUID(), deerId = deer->getUID();
    pugi::xml_document doc;
    pugi::xml_node level = doc.append_child("level");
    map().saveLiveObjects(level);
    saveSaddleAnimals(map(), level);
    saveLoots(map(), level);
    ASSERT_EQ(before.size(), 4u);

    freshMap();
    loadLiving(level);

    EXPECT_EQ(map().getCitizens().size(), 2u);
    EXPECT_EQ(map().getDomesticAnimals().size(), 1u);
    EXPECT_EQ(map().getWildAnimals().size(), 1u);
    EXPECT_EQ(savedById(), before) << "every object saves the same node again";
    Human* loadedRider = map().getWorker(riderId);
    ASSERT_NE(loadedRider, nullptr);
    ASSERT_NE(loadedRider->getSaddleAnimal(), nullptr);
    EXPECT_EQ(loadedRider->getSaddleAnimal()->getUID(), horseId);
    EXPECT_EQ(map().getAnimal(horseId)->getWorkerOwn(), loadedRider);
    ASSERT_EQ(map().getLootDescs().size(), 1u) << "loot of an animal that is gone is dropped";
    EXPECT_EQ(map().getLootDescs()[0].objectId, deerId);
    EXPECT_EQ(map().getLootDescs()[0].value, 7u);
    pugi::xml_document again;
    pugi::xml_node againLevel = again.append_child("level");
    saveSaddleAnimals(map(), againLevel);
    EXPECT_EQ(nodeText(againLevel.child("saddle_animals")), nodeText(level.child("saddle_animals")));
}

TEST_F(LevelLoadLivingTest, eachCitizenAndEachAnimalTakesOneBondTheRestClearTheCitizensTasks) {
    const auto c1 = peasant(10.0f, 10.0f);
    const auto c2 = peasant(14.0f, 10.0f);
    const auto a1 = animal("grazer", 11.0f, 12.0f);
    const auto a2 = animal("grazer", 15.0f, 12.0f);
    const auto wild = animal("deer", 20.0f, 20.0f);
    const ObjectUID C1 = c1->getUID(), C2 = c2->getUID(), A1 = a1->getUID(), A2 = a2->getUID(), W = wild->getUID();
    using Bonds = std::vector<std::pair<ObjectUID, ObjectUID>>;
    const struct {
        const char* name;
        Bonds bonds;
        ObjectUID c1Rides, c2Rides; // 0: none
        bool c1TasksKept, c2TasksKept;
    } cases[] = {
        {"one bond", {{C1, A1}}, A1, 0, true, true},
        {"a wild animal can be ridden", {{C2, W}}, 0, W, true, true},
        {"second animal for a rider", {{C1, A1}, {C1, A2}}, A1, 0, false, true},
        {"second rider for an animal", {{C1, A1}, {C2, A1}}, A1, 0, true, false},
        {"the same bond twice", {{C1, A1}, {C1, A1}}, A1, 0, false, true},
        {"unknown ids", {{C1, 999999}, {999999, A1}, {0, 0}}, 0, 0, true, true},
        {"an animal is no rider", {{A2, A1}}, 0, 0, true, true},
    };
    for (const auto& c : cases) {
        for (const auto& h : {c1, c2}) {
            h->resetSaddleAnimal();
            h->clearAllTasks();
            h->addTaskWait(2500);
        }
        for (const auto& a : {a1, a2, wild})
            a->setWorkerOwn(nullptr);
        pugi::xml_document doc;
        pugi::xml_node section = doc.append_child("level").append_child("saddle_animals");
        for (const auto& [citizen, ridden] : c.bonds) {
            pugi::xml_node w = section.append_child("w");
            w.append_attribute("uid") = citizen;
            w.append_attribute("a_uid") = ridden;
        }
        map().loadSaddleAnimals(doc.child("level"));
        const auto rides = [](const std::shared_ptr<Human>& h) {
            return h->getSaddleAnimal() ? h->getSaddleAnimal()->getUID() : 0u;
        };
        EXPECT_EQ(rides(c1), c.c1Rides) << c.name;
        EXPECT_EQ(rides(c2), c.c2Rides) << c.name;
        EXPECT_EQ(c1->haveTasks(), c.c1TasksKept) << c.name;
        EXPECT_EQ(c2->haveTasks(), c.c2TasksKept) << c.name;
        for (const auto& a : {a1, a2, wild}) {
            const Human* owner = a->getWorkerOwn();
            const ObjectUID expected = a->getUID() == c.c1Rides ? C1 : a->getUID() == c.c2Rides ? C2 : 0u;
            EXPECT_EQ(owner ? owner->getUID() : 0u, expected) << c.name << " animal " << a->getUID();
        }
    }
    for (const auto& h : {c1, c2}) {
        h->resetSaddleAnimal();
        h->clearAllTasks();
    }
}

TEST_F(LevelLoadLivingTest, ridersAndLootsWithIdsBeyond32BitsAreSkippedWithAWarning) {
    QNL::openLogFile();
    const auto rider = peasant(10.0f, 10.0f);
    const auto horse = animal("grazer", 11.0f, 12.0f);
    const std::string c = std::to_string(rider->getUID()), a = std::to_string(horse->getUID());
    const std::string text = "<level><saddle_animals><w uid=\"9999999999\" a_uid=\"" + a + "\"/><w uid=\"" +
                             c + "\" a_uid=\"9999999999\"/></saddle_animals><loots><l o=\"9999999999\" a=\"" +
                             c + "\" b=\"5\"/><l o=\"" + a + "\" a=\"9999999999\" b=\"3\"/><l o=\"" + a +
                             "\" a=\"" + c + "\" b=\"4294967296\"/></loots></level>";
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(text.c_str()));
    map().loadSaddleAnimals(doc.child("level"));
    map().loadLoots(doc.child("level"));
    EXPECT_EQ(rider->getSaddleAnimal(), nullptr);
    EXPECT_EQ(horse->getWorkerOwn(), nullptr);
    EXPECT_TRUE(map().getLootDescs().empty());
    EXPECT_TRUE(
        testsupport::logHas("WARNING! bad id [9999999999] in save entry [saddle_animals/w]: skipped"));
    EXPECT_TRUE(testsupport::logHas("WARNING! bad id [9999999999] in save entry [loots/l]: skipped"));
    EXPECT_TRUE(testsupport::logHas("WARNING! bad id [4294967296] in save entry [loots/l]: skipped"));

    // Readable entries after them still load.
    const std::string good = "<level><saddle_animals><w uid=\"" + c + "\" a_uid=\"" + a +
                             "\"/></saddle_animals><loots><l o=\"" + a + "\" a=\"" + c +
                             "\" b=\"6\"/></loots></level>";
    ASSERT_TRUE(doc.load_string(good.c_str()));
    map().loadSaddleAnimals(doc.child("level"));
    map().loadLoots(doc.child("level"));
    EXPECT_EQ(rider->getSaddleAnimal(), horse.get());
    ASSERT_EQ(map().getLootDescs().size(), 1u);
    EXPECT_EQ(map().getLootDescs()[0].value, 6u);
    rider->resetSaddleAnimal();
    horse->setWorkerOwn(nullptr);
}

// Creations queued when the game was saved are queued again; one the load cannot place is
// skipped with a line, the others are queued.
TEST_F(LevelLoadLivingTest, queuedCreationsThatCannotBeReadAreSkippedWithALine) {
    QNL::openLogFile();
    const std::string text =
        "<level><workers>"
        "<q n=\"Peasant\" m=\"true\" a=\"0\" x=\"12.5\" h=\"0\" y=\"20\" home=\"0\" s=\"false\"/>"
        "<q n=\"Peasant\" x=\"nan\" y=\"20\"/>"
        "<q n=\"Peasant\" x=\"12\" y=\"64.5\"/>"
        "<q n=\"Peasant\" x=\"12\" y=\"20\" home=\"9999999999\"/>"
        "</workers><animals>"
        "<q n=\"grazer\" a=\"3\" x=\"30\" y=\"31\"/>"
        "<q n=\"grazer\" y=\"31\"/>"
        "</animals></level>";
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(text.c_str()));
    loadLiving(doc.child("level"));
    EXPECT_EQ(map().pendingLiveObjectCount(), 2u);
    EXPECT_TRUE(testsupport::logHas("Error! queued creation 2 of \"workers\" off the land [nan, 20], skipped"));
    EXPECT_TRUE(testsupport::logHas("Error! queued creation 3 of \"workers\" off the land [12, 64.5], skipped"));
    EXPECT_TRUE(testsupport::logHas("WARNING! bad id [9999999999] in save entry [workers/q]: skipped"));
    EXPECT_TRUE(testsupport::logHas("Error! queued creation 2 of \"animals\" off the land [, 31], skipped"));
    map().addNewLiveObjects();
    ASSERT_EQ(map().getCitizens().size(), 1u);
    EXPECT_EQ(map().getCitizens()[0]->getAge(), 0u);
    EXPECT_TRUE(map().getCitizens()[0]->isMale());
    ASSERT_EQ(map().getDomesticAnimals().size(), 1u);
    EXPECT_EQ(map().getDomesticAnimals()[0]->getAge(), 3u);
}

TEST_F(LevelLoadLivingTest, wildAnimalsStopAtTheLandsLimitDomesticOnesAllLoad) {
    const auto deer = animal("deer", 30.0f, 30.0f);
    const auto grazer = animal("grazer", 31.0f, 30.0f);
    pugi::xml_document doc;
    pugi::xml_node level = doc.append_child("level");
    map().saveLiveObjects(level);
    pugi::xml_node animals = level.child("animals");
    const pugi::xml_node savedDeer = animals.find_child_by_attribute("a", "n", "deer");
    const pugi::xml_node savedGrazer = animals.find_child_by_attribute("a", "n", "grazer");
    ASSERT_TRUE(savedDeer && savedGrazer);
    // Ten wild and two domestic in all; a land of 64 takes 64 * 64 >> 9 = 8 wild ones.
    for (int i = 0; i < 9; ++i)
        animals.append_copy(savedDeer);
    animals.append_copy(savedGrazer);
    freshMap();
    LevelLoadProgress progress;
    progress.setTotal(100);
    std::vector<uint32_t> bar;
    progress.onChange = [&bar](uint32_t done, uint32_t) { bar.push_back(done); };
    EXPECT_EQ(map().loadAnimals(level, GameMap::currentSaveVersion, 64, &progress), 10u)
        << "a skipped one counts nothing";
    // The bar moves by one as each record is read, not once at the end.
    EXPECT_EQ(bar, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(map().getWildAnimals().size(), 8u);
    EXPECT_EQ(map().getDomesticAnimals().size(), 2u);
}

} // namespace levelloadliving_test
