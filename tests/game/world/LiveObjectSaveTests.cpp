// Saving and loading living objects and animals: a loaded object writes the identical node
// again, optional keys are left out, old saves read visibility their way, and damaged nodes
// are reported without a crash (an unknown disease is the configuration's stop).
#include "LiveWorldTestSupport.h"
#include "tests/support/LandscapeTestSupport.h"
#include "tests/support/LevelDocuments.h"
#include "tests/support/LogMessages.h"

#include <game/citizens/TaskWait.h>
#include <game/world/BaseObject.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>

using namespace QNL;
using namespace QNL::livetest;

namespace {

std::string saveTestText(pugi::xml_node node) {
    std::ostringstream out;
    node.print(out, "", pugi::format_raw);
    return out.str();
}

class LiveSaveTest : public LiveWorldTest {
protected:
    AnimalConfig grazer = makeKind("grazer", "Grazer", false);
    AnimalConfig deer = makeKind("deer", "Grazer", true);

    // A grown "Peasant" of the shipped configuration at (x, y), on the map.
    static std::shared_ptr<Human> peasantOnMap(float x, float y) {
        const HumanConfig& peasant = GameConfig::getInstance()->getHumanCfg("Peasant");
        std::shared_ptr<Human> citizen(new Human(true, 20, &peasant));
        citizen->initSkeleton("beast");
        EXPECT_TRUE(citizen->initFromConfig(D3DXVECTOR3(x, 0.0f, y)));
        GameMap::getInstance()->insertHuman(citizen);
        return citizen;
    }

    // The level loaded into a new map on open flat ground.
    GameMap* loadIntoNewMap(const testsupport::SavedLevel& saved) {
        changeLevel();
        GameMap* map = GameMap::getInstance();
        testsupport::setLandHeights(64, std::vector<float>(64 * 64, 0.0f));
        testsupport::buildOpenNavigation();
        testsupport::loadSavedSections(*map, saved);
        return map;
    }

    // Saves the object into a fresh "a" node and answers the document's text.
    std::string saveOf(LiveObject& object, pugi::xml_document& doc) {
        pugi::xml_node node = doc.append_child("a");
        object.save(node);
        return saveTestText(node);
    }
};

} // namespace

TEST_F(LiveSaveTest, aLoadedObjectWritesTheIdenticalNodeAgain) {
    auto house = makeHouse(8.0f, 8.0f);
    auto barn = makeHouse(9.0f, 9.0f);
    const DiseaseConfig& flu = GameConfig::getInstance()->getDiseaseCfg("flu");
    const struct {
        const char* name;
        bool animal;
        std::function<void(LiveObject&)> shape;
    } cases[] = {
        {"defaults", true, [](LiveObject&) {}},
        {"citizen defaults", false, [](LiveObject&) {}},
        {"busy animal", true,
         [&](LiveObject& o) {
             o.setHouse(house.get());
             o.setInsideBuilding(barn.get());
             o.setChildbearingChance(100);
             o.setChildbearingTimer(1234);
             o.setSurvivalMode(true);
             o.reserve();
             o.setSatiety(50000);
             o.setWaterSatiety(40000);
             o.setHeat(30000);
             o.setHealth(42);
             o.setDir(D3DXVECTOR2(0.6f, -0.8f));
             o.setVisible(false);
             o.setTextHint("looking for hay");
             o.setDisease(&flu);
             o.addTaskWait(2500);
             queueWalkForward(o, D3DXVECTOR3(12.5f, 0.0f, 13.25f));
             o.addTaskPlayAnimation("idle", true);
             static_cast<Animal&>(o).setProductionTimer(777);
         }},
        {"cured citizen", false,
         [&](LiveObject& o) {
             o.setDisease(&flu);
             o.setDisease(nullptr);
             o.playAnimOnce("eat");
             o.setTextHint("x");
         }},
    };
    for (const auto& c : cases) {
        std::shared_ptr<LiveObject> original =
            c.animal ? std::shared_ptr<LiveObject>(makeAnimal(grazer, 4.0f, 5.0f, 5, true))
                     : std::shared_ptr<LiveObject>(makeCitizen(nullptr, 4.0f, 5.0f));
        if (!c.animal)
            original->initSkeleton("beast");
        c.shape(*original);
        pugi::xml_document first;
        const std::string written = saveOf(*original, first);
        std::shared_ptr<LiveObject> loaded =
            c.animal ? std::shared_ptr<LiveObject>(makeAnimal(grazer, 4.0f, 5.0f, 1, true))
                     : std::shared_ptr<LiveObject>(makeCitizen(nullptr, 4.0f, 5.0f, 1));
        if (!c.animal)
            loaded->initSkeleton("beast");
        ASSERT_TRUE(loaded->load(first.child("a"), 10)) << c.name;
        pugi::xml_document second;
        EXPECT_EQ(saveOf(*loaded, second), written) << c.name;
        EXPECT_EQ(loaded->getUID(), original->getUID()) << c.name;
        loaded->dropHouse();
        original->dropHouse();
    }
}

TEST_F(LiveSaveTest, defaultsAndFalseFlagsAreLeftOut) {
    auto animal = makeAnimal(grazer, 4.0f, 5.0f);
    animal->setChildbearingTimer(0);
    pugi::xml_document doc;
    saveOf(*animal, doc);
    const pugi::xml_node live = doc.child("a").child("l_o");
    for (const char* key : {"house_uid", "birthCh", "birthT", "male", "surmode", "reserv", "vsbl", "aniO",
                            "house_inside_uid", "immunity_time", "disease", "hint"})
        EXPECT_FALSE(live.attribute(key)) << key;
    for (const char* key : {"x", "y", "u", "skeleton", "thi", "w", "sat", "health", "dir_x", "dir_y", "h", "aniN",
                            "dage", "birth"})
        EXPECT_TRUE(live.attribute(key)) << key;
    EXPECT_TRUE(live.child("tsks"));
    EXPECT_FALSE(doc.child("a").child("hb"));
    EXPECT_STREQ(doc.child("a").attribute("n").value(), "grazer");
    EXPECT_FALSE(doc.child("a").attribute("production_timer"));
}

TEST_F(LiveSaveTest, aWildAnimalSavesNoNeedsAndLoadsThemFull) {
    auto animal = makeAnimal(deer, 4.0f, 5.0f);
    animal->setSatiety(10);
    pugi::xml_document doc;
    saveOf(*animal, doc);
    const pugi::xml_node live = doc.child("a").child("l_o");
    EXPECT_FALSE(live.attribute("thi") || live.attribute("w") || live.attribute("sat"));
    auto loaded = makeAnimal(deer, 4.0f, 5.0f);
    loaded->setSatiety(10);
    ASSERT_TRUE(loaded->load(doc.child("a"), 10));
    EXPECT_EQ(loaded->getSatiety(), 1000000u);
    EXPECT_EQ(loaded->getWaterSatiety(), 1000000u);
    EXPECT_EQ(loaded->getHeat(), 1000000u);
}

TEST_F(LiveSaveTest, attributesReadByTheirOwnRules) {
    // The houses of the id rows: the one an older save's identifier maps to, and building 1,
    // where a number beyond 32 bits would wrap to.
    const char* const oldHouseId = "00112233445566778899AABBCCDDEEFF";
    pugi::xml_document idDoc;
    idDoc.append_child("n").append_attribute("u").set_value(oldHouseId);
    const uint32_t master = getMasterUid();
    const ObjectUID oldUid = readObjectUID(idDoc.child("n"), "u");
    setMasterUid(oldUid - 1);
    auto oldHouse = makeHouse(20.0f, 20.0f);
    setMasterUid(0);
    auto firstHouse = makeHouse(22.0f, 22.0f);
    ASSERT_EQ(oldHouse->getUID(), oldUid);
    ASSERT_EQ(firstHouse->getUID(), 1u);
    setMasterUid(std::max(master, oldUid));
    const std::string byOldId =
        std::string("house_uid='") + oldHouseId + "' house_inside_uid='" + oldHouseId + "'";
    const struct {
        const char* name;
        int version;
        const char* attributes;
        std::function<void(LiveObject&)> check;
    } cases[] = {
        {"old save without vsbl is hidden", 7, "", [](LiveObject& o) { EXPECT_FALSE(o.isVisible()); }},
        {"new save without vsbl is visible", 8, "", [](LiveObject& o) { EXPECT_TRUE(o.isVisible()); }},
        {"vsbl 0 is hidden", 8, "vsbl='0'",
         [](LiveObject& o) {
             EXPECT_FALSE(o.isVisible());
             EXPECT_EQ(o.getPathAgent()->placement, PathAgent::Hidden);
         }},
        {"surmode yes", 10, "surmode='yes'", [](LiveObject& o) { EXPECT_TRUE(o.getSurvivalMode()); }},
        {"surmode Y", 10, "surmode='Y'", [](LiveObject& o) { EXPECT_TRUE(o.getSurvivalMode()); }},
        {"surmode false", 10, "surmode='false'", [](LiveObject& o) { EXPECT_FALSE(o.getSurvivalMode()); }},
        {"surmode 0", 10, "surmode='0'", [](LiveObject& o) { EXPECT_FALSE(o.getSurvivalMode()); }},
        {"dir not a number", 10, "dir_x='nan' dir_y='0'",
         [](LiveObject& o) {
             const D3DXVECTOR2 d = o.getDir();
             EXPECT_FALSE(std::isnan(d.x));
             EXPECT_NEAR(d.x * d.x + d.y * d.y, 1.0f, 1e-4f);
         }},
        {"needs missing are full", 10, "health='7'",
         [](LiveObject& o) {
             EXPECT_EQ(o.getSatiety(), 1000000u);
             EXPECT_EQ(o.getHealth(), 7u);
         }},
        {"dage without text", 10, "dage=''", [](LiveObject& o) { EXPECT_EQ(o.getDeadAge(), 0); }},
        {"reserved", 10, "reserv='true'", [](LiveObject& o) { EXPECT_TRUE(o.isReserved()); }},
        {"unknown house", 10, "house_uid='999999'", [](LiveObject& o) { EXPECT_EQ(o.getHouse(), nullptr); }},
        {"house by an older identifier", 10, byOldId.c_str(),
         [&](LiveObject& o) {
             EXPECT_EQ(o.getHouse(), oldHouse.get());
             EXPECT_EQ(o.getInsideBuilding(), oldHouse.get());
         }},
        {"house id beyond 32 bits", 10, "house_uid='4294967297' house_inside_uid='4294967297'",
         [](LiveObject& o) {
             EXPECT_EQ(o.getHouse(), nullptr);
             EXPECT_EQ(o.getInsideBuilding(), nullptr);
             EXPECT_TRUE(testsupport::logContains("bad object id [house_uid=4294967297]"));
         }},
    };
    for (const auto& c : cases) {
        pugi::xml_document doc;
        const std::string text = std::string("<a><l_o ") + c.attributes + "/></a>";
        ASSERT_TRUE(doc.load_string(text.c_str())) << c.name;
        auto animal = makeAnimal(grazer, 4.0f, 5.0f);
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(animal->load(doc.child("a"), c.version));
        c.check(*animal);
    }
}

TEST_F(LiveSaveTest, tasksAreReadUntilTheFirstGapAndUnknownOnesAreSkipped) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string("<a><l_o><tsks>"
                                "<t0 name='TaskWait' ms='100'/><t1 name='NoSuchTask'/>"
                                "<t2 name='TaskPlayAnimation' anim='idle'/><t4 name='TaskWait' ms='5'/>"
                                "</tsks></l_o></a>"));
    auto animal = makeAnimal(grazer, 4.0f, 5.0f);
    ASSERT_TRUE(animal->load(doc.child("a"), 10));
    EXPECT_EQ(animal->getTasksCount(), 2u);
}

TEST_F(LiveSaveTest, aYoungCitizenSavedWhileBeatenGetsNoAnimationBack) {
    for (uint8_t age : {10, 20}) {
        auto citizen = makeCitizen(nullptr, 4.0f, 5.0f, age);
        citizen->initSkeleton("beast");
        citizen->playAnim("idle", true);
        citizen->playAnim("beat", true);
        pugi::xml_document doc;
        saveOf(*citizen, doc);
        auto loaded = makeCitizen(nullptr, 4.0f, 5.0f, age);
        loaded->initSkeleton("beast");
        loaded->playAnim("idle", true);
        ASSERT_TRUE(loaded->load(doc.child("a"), 10));
        EXPECT_EQ(loaded->getSkeleton()->getCurrentLine()->name, age < 16 ? "idle" : "beat") << int(age);
    }
}

TEST_F(LiveSaveTest, damagedNodesAreReportedAndDoNotCrash) {
    auto animal = makeAnimal(grazer, 4.0f, 5.0f);
    animal->setSatiety(55555);
    pugi::xml_document doc;
    // No "l_o": reported, nothing changed.
    ASSERT_TRUE(doc.load_string("<a><other/></a>"));
    EXPECT_FALSE(animal->load(doc.child("a"), 10));
    EXPECT_EQ(animal->getSatiety(), 55555u);
    EXPECT_TRUE(testsupport::logContains("no \"l_o\" node"));
    // A number that is not one: reported, the default used.
    ASSERT_TRUE(doc.load_string("<a><l_o sat='lots' health='-3' birthT='12x'/></a>"));
    EXPECT_TRUE(animal->load(doc.child("a"), 10));
    EXPECT_EQ(animal->getSatiety(), 1000000u);
    EXPECT_EQ(animal->getHealth(), 0u);
    EXPECT_EQ(animal->getChildbearingTimer(), 0u);
    EXPECT_TRUE(testsupport::logContains("LiveObject.load: bad number [sat=lots]"));
    // A truncated document: what was parsed loads, the rest takes the defaults.
    const char* truncated = "<a n='grazer'><l_o x='4' y='5' sat='1234' health='80' dir_x='1' dir_y='0'><tsks><t0 name='Task";
    pugi::xml_document cut;
    EXPECT_FALSE(cut.load_string(truncated));
    if (cut.child("a")) {
        EXPECT_TRUE(animal->load(cut.child("a"), 10));
    }
}

TEST_F(LiveSaveTest, anUnknownDiseaseIsTheConfigurationsStop) {
    auto animal = makeAnimal(grazer, 4.0f, 5.0f);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string("<a><l_o disease='dragonpox'/></a>"));
    EXPECT_EXIT(
        {
            openLogFile();
            animal->load(doc.child("a"), 10);
        },
        ::testing::KilledBySignal(SIGABRT), "");
    EXPECT_TRUE(testsupport::logHas("disease not found [dragonpox]"));
}

TEST_F(LiveSaveTest, anAnimalNodeCarriesItsKindAndProductionTimer) {
    auto animal = makeAnimal(grazer, 4.0f, 5.0f);
    animal->setProductionTimer(4321);
    pugi::xml_document doc;
    saveOf(*animal, doc);
    EXPECT_EQ(doc.child("a").attribute("production_timer").as_uint(), 4321u);
    auto loaded = makeAnimal(grazer, 4.0f, 5.0f);
    ASSERT_TRUE(loaded->load(doc.child("a"), 10));
    EXPECT_EQ(loaded->getProductionTimer(), 4321u);
    pugi::xml_document bare;
    bare.load_string("<a><l_o/></a>");
    ASSERT_TRUE(loaded->load(bare.child("a"), 10));
    EXPECT_EQ(loaded->getProductionTimer(), 0u);
}

TEST_F(LiveSaveTest, theLevelDocumentCarriesTheCitizensAndAnimalsThroughALoad) {
    GameMap* map = GameMap::getInstance();
    std::shared_ptr<Human> citizen = peasantOnMap(6.0f, 7.0f);
    citizen->setSatiety(123456);
    auto sheep = map->createAnimal("sheep", false, 3, D3DXVECTOR3(10.0f, 0.0f, 11.0f), "", "beast");
    auto deer = map->createAnimal("deer", true, 4, D3DXVECTOR3(20.0f, 0.0f, 21.0f), "", "beast");
    ASSERT_TRUE(sheep && deer);
    sheep->addTaskWait(700);
    sheep->setProductionTimer(55);
    map->insertAnimal(sheep);
    map->insertAnimal(deer);
    const auto levelText = [](GameMap& m) {
        testsupport::SavedLevel saved;
        testsupport::saveLevelDocuments(m, saved);
        return saveTestText(saved.level.child("workers")) + saveTestText(saved.level.child("animals"));
    };
    const std::string written = levelText(*map);
    for (const auto& c : {std::make_pair(64u, 3u), std::make_pair(16u, 2u)}) {
        testsupport::SavedLevel saved;
        testsupport::saveLevelDocuments(*map, saved);
        saved.main().attribute("land_size") = c.first;
        citizen.reset();
        sheep.reset();
        deer.reset();
        map = loadIntoNewMap(saved);
        EXPECT_EQ(map->getHumans().size() + map->getDomesticAnimals().size() + map->getWildAnimals().size(), c.second)
            << "land size " << c.first;
        if (c.second == 3) {
            EXPECT_EQ(levelText(*map), written);
            EXPECT_EQ(map->getHumans().front()->getSatiety(), 123456u);
            EXPECT_EQ(map->getDomesticAnimals().front()->getTasksCount(), 1u);
            citizen = map->getHumans().front();
            sheep = map->getDomesticAnimals().front();
            deer = map->getWildAnimals().front();
        }
    }
}

TEST_F(LiveSaveTest, aCitizensQueueFindsTheAnimalThatLoadsAfterIt) {
    GameMap* map = GameMap::getInstance();
    std::shared_ptr<Human> rider = peasantOnMap(6.0f, 7.0f);
    auto donkey = map->createAnimal("sheep", false, 3, D3DXVECTOR3(10.0f, 0.0f, 11.0f), "", "beast");
    ASSERT_TRUE(donkey);
    map->insertAnimal(donkey);
    const ObjectUID donkeyUid = donkey->getUID();
    rider->addTaskReserveLiveObject(donkeyUid, true);
    rider->addTaskWait(100000);
    rider->addTaskBindDonkey(donkey.get(), true);
    testsupport::SavedLevel saved;
    testsupport::saveLevelDocuments(*map, saved);
    const pugi::xml_node level = saved.level;
    ASSERT_TRUE(level.child("workers").next_sibling("animals")) << "the citizen comes first";
    // The animal's element says it is free: only the loaded queue can reserve it.
    ASSERT_TRUE(level.child("animals").child("a").child("l_o").remove_attribute("reserv"));
    rider.reset();
    donkey.reset();
    map = loadIntoNewMap(saved);

    Animal* loaded = map->getAnimal(donkeyUid);
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->isReserved());
    ASSERT_EQ(map->getHumans().size(), 1u);
    const std::shared_ptr<Human> loadedRider = map->getHumans().front();
    EXPECT_EQ(loadedRider->getTasksCount(), 3u);
    // The binding finds the animal when its task goes, and gives the reservation back.
    loadedRider->clearAllTasks();
    EXPECT_EQ(loadedRider->getSaddleAnimal(), loaded);
    EXPECT_EQ(loaded->getWorkerOwn(), loadedRider.get());
    EXPECT_FALSE(loaded->isReserved());
}
