// The citizen's element "w": a saved citizen loads into one that saves the same element;
// the keys written only when set; the older and the odd forms of the study and the food
// times; a damaged element is reported and the level's other citizens still load.
#include "tests/game/citizens/CitizenTestSupport.h"
#include "tests/support/LogMessages.h"

#include <game/buildings/Building.h>
#include <game/config/BuildingConfig.h>

#include <pugixml.hpp>

#include <sstream>
#include <string>

using namespace QNL;
using namespace QNL::citizentest;

namespace {

std::string citizenNodeText(const pugi::xml_node& node) {
    std::ostringstream out;
    node.print(out, "", pugi::format_raw);
    return out.str();
}

std::vector<std::string> citizenAttributeNames(const pugi::xml_node& node) {
    std::vector<std::string> names;
    for (const pugi::xml_attribute a : node.attributes())
        names.push_back(a.name());
    for (const pugi::xml_node child : node.children())
        names.push_back(std::string("<") + child.name() + ">");
    return names;
}

class CitizenSaveTest : public CitizenWorldTest {
protected:
    ~CitizenSaveTest() override { releaseWorld(); }

    // A citizen made as the level load makes it, then loaded from the element.
    std::shared_ptr<Human> loaded(const pugi::xml_node& w, bool* ok = nullptr) {
        const pugi::xml_node live = w.child("l_o");
        auto human = std::make_shared<Human>(live.attribute("male").as_bool(false), 0, &kind, "skeleton");
        EXPECT_TRUE(human->initFromConfig(D3DXVECTOR3(live.attribute("x").as_float(1.0f),
                                                      live.attribute("h").as_float(0.0f),
                                                      live.attribute("y").as_float(1.0f))));
        const bool result = human->load(w, GameMap::currentSaveVersion);
        if (ok)
            *ok = result;
        return human;
    }
    // Outlives the map's citizens.
    HumanCfgs kinds;
};

TEST_F(CitizenSaveTest, aSavedCitizenLoadsIntoOneThatSavesTheSameElement) {
    auto work = makeHouse(20.0f, 20.0f);
    work->maxWorkerCount = 3;
    BuildingConfig inn;
    inn.name = "inn";
    inn.visitorsMax = 5;
    auto visited = makeHouse(30.0f, 20.0f, &inn);
    auto human = citizen();
    human->name = "Ada";
    human->setWorkRole("smith");
    human->setWorkHouse(work.get());
    human->setVisitHouse(visited.get());
    human->setToolType("axe");
    human->setDressType("coat");
    HumanTestAccess::setDressDuration(*human, 1234);
    HumanTestAccess::setStudyTime(*human, 1500);
    HumanTestAccess::setCart(*human, true);
    human->setIgnoreNextSurviveUpdate(true);
    human->attachTool("hammer");
    human->setTargetUID(77);
    GameTime::getInstance()->time += 5000;
    human->eat(10, "bread");
    human->addTaskWait(300);

    pugi::xml_document first;
    pugi::xml_node w = first.append_child("w");
    human->save(w);
    EXPECT_EQ(std::string(w.attribute("cn").value()), "Peasant");
    EXPECT_EQ(std::string(w.attribute("study_s").value()), "0.5");

    auto copy = loaded(w);
    EXPECT_EQ(copy->getWorkHouse(), work.get());
    EXPECT_EQ(copy->getVisitHouse(), visited.get());
    pugi::xml_document second;
    pugi::xml_node again = second.append_child("w");
    copy->save(again);
    EXPECT_EQ(citizenNodeText(again), citizenNodeText(w));
}

// A house keeps its inhabitants in its worker set: a damaged save naming the citizen's own
// house as its work house must not let the end of that work take the citizen out of it.
TEST_F(CitizenSaveTest, aWorkHouseThatIsTheCitizensOwnHouseIsNotTaken) {
    auto house = makeHouse(20.0f, 20.0f);
    house->maxWorkerCount = 3;
    auto human = citizen();
    human->setHouse(house.get());
    pugi::xml_document doc;
    pugi::xml_node w = doc.append_child("w");
    human->save(w);
    w.append_attribute("work_house_uid").set_value(house->getUID());
    human->dropHouse();

    auto copy = loaded(w);
    ASSERT_EQ(copy->getHouse(), house.get());
    EXPECT_EQ(copy->getWorkHouse(), nullptr);
    EXPECT_TRUE(testsupport::logContains("is its own house, not taken"));
    copy->setWorkHouse(nullptr);
    EXPECT_EQ(house->getWorkerCount(), 1u) << "the citizen still lives in its house";
    EXPECT_EQ(house->getWorker(0).get(), copy.get());
}

// The pasture's profession was once "shepherd": a citizen saved with it works there again.
TEST_F(CitizenSaveTest, aShepherdOfAnOlderSaveKeepsThePasturesProfession) {
    auto human = citizen();
    human->setWorkRole("shepherd");
    pugi::xml_document doc;
    pugi::xml_node w = doc.append_child("w");
    human->save(w);
    ASSERT_EQ(std::string(w.attribute("work_role").value()), "shepherd");
    EXPECT_EQ(loaded(w)->getWorkRole(), "pasture");
    w.attribute("work_role").set_value("smith");
    EXPECT_EQ(loaded(w)->getWorkRole(), "smith");
}

TEST_F(CitizenSaveTest, aPlainCitizenWritesOnlyTheKeysThatAlwaysGo) {
    auto human = citizen();
    pugi::xml_document doc;
    pugi::xml_node w = doc.append_child("w");
    human->save(w);
    EXPECT_EQ(citizenAttributeNames(w), (std::vector<std::string>{"cn", "n", "tool", "dress", "d_d", "t_d",
                                                                  "tu", "<l_o>", "<strg>", "<foodT>"}));
}

TEST_F(CitizenSaveTest, theInfectionCountdownComesBackAndAnOlderSaveDrawsOne) {
    auto human = citizen();
    HumanTestAccess::setInfectionCountdown(*human, 4321);
    pugi::xml_document doc;
    pugi::xml_node w = doc.append_child("w");
    human->save(w);
    EXPECT_EQ(HumanTestAccess::infectionCountdown(*loaded(w)), 4321u);

    // A damaged value: no countdown is longer than the step's period.
    w.child("l_o").attribute("infection_t").set_value(4000000000u);
    EXPECT_EQ(HumanTestAccess::infectionCountdown(*loaded(w)), 10000u);

    w.child("l_o").remove_attribute("infection_t");
    EXPECT_LT(HumanTestAccess::infectionCountdown(*loaded(w)), 10000u);
}

TEST_F(CitizenSaveTest, olderAndOddFormsOfStudyAndFoodTimesLoad) {
    kind.educationTime = 3;
    pugi::xml_document doc;
    pugi::xml_node w = doc.append_child("w");
    citizen()->save(w);
    w.append_attribute("study_s").set_value("0.5");
    pugi::xml_node food = w.child("foodT");
    food.remove_children();
    pugi::xml_node byName = food.append_child("f");
    byName.append_attribute("n").set_value("oil");
    byName.append_attribute("v").set_value(42);
    byName.append_attribute("t").set_value(900);
    pugi::xml_node early = food.append_child("f");
    early.append_attribute("v").set_value(7);
    early.append_attribute("t").set_value(800);
    pugi::xml_node later = food.append_child("f");
    later.append_attribute("v").set_value(7);
    later.append_attribute("t").set_value(100);
    auto human = loaded(w);
    EXPECT_EQ(human->getStudyTime(), 2u) << "1.5 rounded";
    ASSERT_EQ(human->foodTimes.size(), 2u);
    EXPECT_EQ(human->foodTimes[0].type, 7u) << "the later element's time, oldest first";
    EXPECT_EQ(human->foodTimes[0].lastEaten, 100u);
    EXPECT_EQ(human->foodTimes[1].type, vitaminHash("oil")) << "the name before the number";

    w.remove_attribute("study_s");
    w.append_attribute("study_time").set_value(2);
    w.remove_attribute("d_d");
    auto old = loaded(w);
    EXPECT_EQ(old->getStudyTime(), 2u) << "milliseconds as saved";
    EXPECT_EQ(old->getDressDuration(), 0u);
}

TEST_F(CitizenSaveTest, aToolModelNamedAsAPathIsNotAttached) {
    pugi::xml_document doc;
    pugi::xml_node w = doc.append_child("w");
    citizen()->save(w);
    w.remove_attribute("t_m");
    w.append_attribute("t_m").set_value("../../../../tmp/x");
    auto human = loaded(w);
    EXPECT_TRUE(human->getToolModel().empty());
    EXPECT_FALSE(human->toolBrush.isValid());
    EXPECT_TRUE(testsupport::logContains("bad model name [../../../../tmp/x]"));
}

TEST_F(CitizenSaveTest, aDamagedElementIsReportedAndTheOtherCitizensLoad) {
    pugi::xml_document doc;
    pugi::xml_node level = doc.append_child("level");
    pugi::xml_node workers = level.append_child("workers");
    auto a = citizen();
    a->name = "First";
    pugi::xml_node w1 = workers.append_child("w");
    a->save(w1);
    pugi::xml_node broken = workers.append_child("w");
    broken.append_attribute("cn").set_value("Peasant");
    broken.append_attribute("n").set_value("Broken");
    broken.append_attribute("work_house_uid").set_value("9999999999");
    auto b = citizen();
    b->name = "Third";
    pugi::xml_node w3 = workers.append_child("w");
    b->save(w3);
    w3.append_attribute("vhu").set_value("9999999999");

    kinds = {{"Peasant", kind}};
    GameConfig* config = GameConfig::getInstance();
    HumanCfgs* savedKinds = config->humanCfgs;
    config->humanCfgs = &kinds;
    GameMap* map = GameMap::getInstance();
    map->loadWorkers(level, GameMap::currentSaveVersion);
    config->humanCfgs = savedKinds;

    std::vector<std::string> names;
    for (const auto& human : map->getCitizens())
        names.push_back(human->getName());
    EXPECT_EQ(names, (std::vector<std::string>{"First", "Third"}));
    EXPECT_TRUE(testsupport::logContains("Error! citizen 2 of \"workers\" can't be loaded, skipped"));
    EXPECT_TRUE(testsupport::logContains("Human.load: bad object id [9999999999]"))
        << "a bad id only loses itself";
    EXPECT_EQ(map->getCitizens().back()->getVisitHouse(), nullptr);
}

} // namespace
