// A citizen's life: the survival step (satiety, heat, the dress's wear), age categories and
// happiness, study, food and immunity, tool wear, the work building's limit and the hand-over
// of a dead citizen's work role.
#include "tests/game/citizens/CitizenTestSupport.h"

#include <game/buildings/Building.h>
#include <game/config/BuildingConfig.h>
#include <game/config/BuildingType.h>
#include <game/config/DiseaseConfig.h>
#include <game/config/LanguageManager.h>
#include <game/frame/EventSystem.h>
#include <game/ui/WindowLogs.h>
#include <game/world/IconsObject.h>
#include <game/world/StatusIcons.h>

#include <engine/core/StringUtils.h>

#include <algorithm>
#include <cstdint>
#include <limits>

using namespace QNL;
using namespace QNL::citizentest;

namespace {

void citizenSetIntParam(const std::string& name, int32_t value) {
    GameParams& params = GameConfig::getInstance()->params;
    const auto& names = GameParams::intNames;
    const auto at = std::find(names.begin(), names.end(), name);
    ASSERT_NE(at, names.end()) << name;
    params.intValues[static_cast<size_t>(at - names.begin())] = value;
}

int citizenEventCount(uint32_t id) {
    int n = 0;
    for (const GameEvent& event : EventSystem::getInstance()->takeAll())
        n += event.id == id;
    return n;
}

class CitizenLifeTest : public CitizenWorldTest {
protected:
    CitizenLifeTest() {
        citizenSetIntParam("workerWarmMinTemperature", 10);
        citizenSetIntParam("houseAdditionTemperature", 5);
        citizenSetIntParam("houseWarmMinTemperature", -50);
        livetest::setGameParam("workerHeatRecovery", 2);
        houseKind.name = "hut";
        houseKind.type = House;
    }
    BuildingConfig houseKind;
};

TEST_F(CitizenLifeTest, aSurvivalStepHeatsCoolsAndWearsTheDress) {
    struct Case {
        const char* what;
        float temperature;
        bool inHeatedHouse;
        const char* dress;
        uint32_t dressLeft;
        uint32_t heatAfter;
        const char* dressAfter;
        uint32_t dressLeftAfter;
    };
    const Case cases[] = {
        {"warm air recovers", 20.0f, false, "default_dress", 0, 52000, "default_dress", 0},
        {"cold air cools by the dress's coldness", 0.0f, false, "default_dress", 0, 40000, "default_dress",
         0},
        {"a coat keeps the cold off and wears", 0.0f, false, "coat", 5000, 50000, "coat", 4000},
        {"a coat worn out in the step", 0.0f, false, "coat", 1000, 50000, "default_dress", 0},
        {"a loss beyond the heat leaves 0", -100.0f, false, "default_dress", 0, 0, "default_dress", 0},
        {"a heated house warms, the dress rests", 0.0f, true, "coat", 5000, 53000, "coat", 5000},
        {"a heated house and warm air both warm", 20.0f, true, "coat", 5000, 55000, "coat", 5000},
    };
    auto hut = makeHouse(20.0f, 20.0f, &houseKind);
    hut->heatTransfer = 3;
    for (const Case& c : cases) {
        GameTime::getInstance()->scriptTemperature = c.temperature;
        GameTime::emptyTemperatureCache();
        auto human = citizen();
        human->setDressType(c.dress);
        HumanTestAccess::setDressDuration(*human, c.dressLeft);
        human->setHeat(50000);
        human->setSatiety(100000);
        hut->heatingTimer = c.inHeatedHouse ? 10 : 0;
        human->setInsideBuilding(c.inHeatedHouse ? hut.get() : nullptr);
        human->update(uint64_t{1000});
        EXPECT_EQ(human->getHeat(), c.heatAfter) << c.what;
        EXPECT_EQ(human->getSatiety(), 99000u) << c.what;
        EXPECT_EQ(human->getDressType(), c.dressAfter) << c.what;
        if (std::string(c.dressAfter) == "coat") {
            EXPECT_EQ(human->getDressDuration(), c.dressLeftAfter) << c.what;
        }
        human->setInsideBuilding(nullptr);
    }
}

TEST_F(CitizenLifeTest, heatNeverPassesItsMaximumAndSatietyStopsAtZero) {
    GameTime::getInstance()->scriptTemperature = 20.0f;
    GameTime::emptyTemperatureCache();
    auto human = citizen();
    human->setHeat(99999);
    human->setSatiety(500);
    human->update(uint64_t{1000});
    EXPECT_EQ(human->getHeat(), 100000u);
    EXPECT_EQ(human->getSatiety(), 0u);
}

TEST_F(CitizenLifeTest, aDiseasesFactorsScaleTheLossesWithinTheirRange) {
    const struct {
        float satietyFactor, warmFactor, temperature;
        uint32_t satietyAfter, heatAfter;
    } cases[] = {
        {2.0f, 1.0f, 20.0f, 98000, 52000},
        {0.0f, 0.0f, -100.0f, 100000, 50000},
        {1e30f, 1e30f, 20.0f, 0, 52000},
        {1e30f, 1e30f, -100.0f, 0, 0},
        {std::numeric_limits<float>::max(), 1.0f, 20.0f, 0, 52000},
    };
    DiseaseConfig sickness;
    sickness.name = "sickness";
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.satietyFactor) + " " + std::to_string(c.warmFactor) + " " +
                     std::to_string(c.temperature));
        GameTime::getInstance()->scriptTemperature = c.temperature;
        GameTime::emptyTemperatureCache();
        sickness.increaseSatiety = c.satietyFactor;
        sickness.increaseWarm = c.warmFactor;
        auto human = citizen();
        human->setDisease(&sickness);
        human->setHeat(50000);
        human->setSatiety(100000);
        human->update(uint64_t{1000});
        EXPECT_EQ(human->getSatiety(), c.satietyAfter);
        EXPECT_EQ(human->getHeat(), c.heatAfter);
        human->setDisease(nullptr);
    }
}

TEST_F(CitizenLifeTest, ageCategoriesCountToolAndDressInTheHappinessMaximum) {
    livetest::setGameParam("baseHappiness", 10);
    livetest::setGameParam("workerToolHappiness", 3);
    livetest::setGameParam("workerDressHappiness", 2);
    kind.childSatietyCoef = 0.5f;
    kind.teenSatietyCoef = 0.75f;
    kind.adultSatietyCoef = 1.0f;
    struct Case {
        uint8_t age;
        uint32_t category;
        uint32_t happinessMax;
        float satietyCoef;
    };
    const Case cases[] = {{5, 0, 10, 0.5f}, {6, 1, 12, 0.75f}, {15, 1, 12, 0.75f}, {16, 2, 15, 1.0f}};
    for (const Case& c : cases) {
        auto human = citizen(c.age);
        EXPECT_EQ(human->getAgeCategory(), c.category) << int(c.age);
        EXPECT_EQ(human->getHappinessMax(), c.happinessMax) << int(c.age);
        EXPECT_FLOAT_EQ(human->getSatietyCoefficient(), c.satietyCoef) << int(c.age);
    }
}

TEST_F(CitizenLifeTest, studyClampsAndAnnouncesTheEducationOnce) {
    auto human = citizen();
    EventSystem::getInstance()->takeAll();
    human->study(2000, false);
    EXPECT_EQ(citizenEventCount(34), 0);
    human->study(2000, false);
    EXPECT_EQ(human->getStudyTime(), 3000u);
    EXPECT_TRUE(human->isEducated());
    EXPECT_EQ(citizenEventCount(34), 1);
    human->study(10, false);
    EXPECT_EQ(citizenEventCount(34), 0) << "only the call that reaches it";

    auto quiet = citizen();
    quiet->study(5000, true);
    quiet->study(100, false);
    EXPECT_EQ(quiet->getStudyTime(), 3000u);
    EXPECT_EQ(citizenEventCount(34), 0) << "a silent study never announces";
}

TEST_F(CitizenLifeTest, eatingStampsTheFoodsVitaminsAndDecliningVitaminsLowerImmunity) {
    livetest::setGameParam("workerFoodDecliningPeriod", 1000);
    GameTime* clock = GameTime::getInstance();
    auto human = citizen();
    ASSERT_EQ(human->foodTimes.size(), 2u) << "one per configured vitamin";
    EXPECT_EQ(human->getFoodDeclining(), 0u);
    EXPECT_FLOAT_EQ(human->getImmunityDeclining(), 0.0f);

    clock->time += 2000;
    human->eat(10, "bread");
    EXPECT_EQ(human->getFoodDeclining(), 1u) << "oil is old";
    EXPECT_FLOAT_EQ(human->getImmunityDeclining(), 0.5f);
    EXPECT_EQ(human->foodTimes.back().type, vitaminHash("grain")) << "the newest last";

    clock->time += 2000;
    EXPECT_EQ(human->getFoodDeclining(), 2u);
    EXPECT_FLOAT_EQ(human->getImmunityDeclining(), 1.5f);
    declining_ = {0.25f};
    EXPECT_FLOAT_EQ(human->getImmunityDeclining(), 0.25f) << "beyond the list: its last entry";

    human->setSatiety(1000);
    human->eat(200000, "fish");
    EXPECT_EQ(human->getSatiety(), 100000u) << "up to the maximum";
    EXPECT_EQ(human->getFoodDeclining(), 0u);
}

TEST_F(CitizenLifeTest, onlyTheTeenAndTheGrownBirthdaysAreLogged) {
    WindowLogs logs;
    struct Case {
        uint8_t age;
        const char* key;
    };
    for (const Case c : {Case{5, ""}, Case{6, "@citizen_age_teenager@"}, Case{15, ""},
                         Case{16, "@citizen_age_grown@"}, Case{17, ""}}) {
        auto human = citizen(c.age);
        const size_t before = logs.entries().size();
        human->onNewAge();
        const auto entries = logs.entries();
        if (std::string(c.key).empty()) {
            EXPECT_EQ(entries.size(), before) << int(c.age);
            continue;
        }
        ASSERT_EQ(entries.size(), before + 1) << int(c.age);
        // The placeholders carry the profession and the name.
        std::wstring expected = LanguageManager::getInstance()->localize(utf8ToWide(c.key));
        const auto fill = [&expected](const std::wstring& placeholder, const std::wstring& value) {
            const size_t at = expected.find(placeholder);
            if (at != std::wstring::npos)
                expected.replace(at, placeholder.size(), value);
        };
        fill(L"%PROF%", LanguageManager::getInstance()->localize(c.age < 16 ? L"@teenager@" : L"@prof_laborer@"));
        fill(L"%NAME%", utf8ToWide(human->getName()));
        EXPECT_EQ(entries.back().text, wideToUtf16(expected)) << int(c.age);
        EXPECT_EQ(entries.back().uid, human->getUID());
    }
}

TEST_F(CitizenLifeTest, statusIconsRefreshEveryHalfSecondAndHidingMakesNoIconObject) {
    initCitizenIcons();
    auto hut = makeHouse(20.0f, 20.0f);
    auto human = citizen();
    human->setHouse(hut.get());
    HumanTestAccess::setIconTimer(*human, 0);
    human->updateFrame(500);
    EXPECT_EQ(human->getIcons(), nullptr) << "nothing to show, nothing made";
    human->setHouse(nullptr);
    human->setSatiety(10000);
    human->updateFrame(499);
    EXPECT_EQ(human->getIcons(), nullptr) << "not yet half a second";
    human->updateFrame(1);
    ASSERT_NE(human->getIcons(), nullptr);
    EXPECT_TRUE(human->getIcons()->isIconShown(Human::iconHomeless));
    EXPECT_TRUE(human->getIcons()->isIconShown(Human::iconHungry));
    EXPECT_FALSE(human->getIcons()->isIconShown(Human::iconFrozen));
    EXPECT_FALSE(human->getIcons()->isIconShown(Human::iconNoWork)) << "a laborer needs no work building";
    human->setWorkRole("smith");
    human->updateFrame(500);
    EXPECT_TRUE(human->getIcons()->isIconShown(Human::iconNoWork));
}

TEST_F(CitizenLifeTest, theRelocationTimerCountsFrameTimeAlsoWhileTheGameIsPaused) {
    auto human = citizen();
    human->relocationTimer = 1000;
    const struct {
        uint64_t gameMs;
        uint64_t frameMs;
    } steps[] = {{100, 16}, {0, 16}, {500, 0}, {0, 1000}};
    int32_t expected = 1000;
    for (const auto& s : steps) {
        human->update(s.gameMs, s.frameMs);
        expected -= static_cast<int32_t>(s.frameMs);
        EXPECT_EQ(human->relocationTimer.load(), expected) << s.gameMs << " " << s.frameMs;
    }
}

TEST_F(CitizenLifeTest, theToolWearsOnlyThroughWork) {
    auto human = citizen();
    human->setToolType("axe");
    ASSERT_EQ(human->getToolDuration(), 1000u);
    human->update(uint64_t{5000});
    EXPECT_EQ(human->getToolDuration(), 1000u);
    human->getWork(400);
    EXPECT_EQ(human->getToolDuration(), 600u);
    human->getWork(600);
    EXPECT_EQ(human->getToolType(), "default_tool") << "a duration not above the step is worn out";
}

TEST_F(CitizenLifeTest, theWorkDoneIsHeldToItsRangeForAnyEfficiency) {
    auto human = citizen();
    const struct {
        float efficiency;
        uint32_t ms;
        uint32_t work;
    } cases[] = {
        {1.5f, 1000, 1500},
        {2.0f, UINT32_MAX, UINT32_MAX},
        {1e30f, 1000, UINT32_MAX},
        {std::numeric_limits<float>::infinity(), 1, UINT32_MAX},
        {std::numeric_limits<float>::quiet_NaN(), 1000, 0},
        {-1.0f, 1000, 0},
        {1e30f, 0, 0},
    };
    for (const auto& c : cases) {
        HumanTestAccess::setWorkEfficiency(*human, c.efficiency);
        EXPECT_EQ(human->getWork(c.ms), c.work) << c.efficiency << " x " << c.ms;
    }
}

TEST_F(CitizenLifeTest, aFullWorkBuildingLeavesTheCitizenWithoutOne) {
    auto first = makeHouse(20.0f, 20.0f);
    auto full = makeHouse(25.0f, 20.0f);
    first->maxWorkerCount = 2;
    full->maxWorkerCount = 1;
    full->workerCount = 1;
    auto human = citizen();
    human->setWorkHouse(first.get());
    ASSERT_EQ(human->getWorkHouse(), first.get());
    human->setWorkHouse(full.get());
    EXPECT_EQ(human->getWorkHouse(), nullptr);
    EXPECT_EQ(first->getWorkerCount(), 0u) << "the old work building was left";
    // A building the player set to no workers takes none.
    full->maxWorkerCount = 0;
    full->workerCount = 0;
    human->setWorkHouse(full.get());
    EXPECT_EQ(human->getWorkHouse(), nullptr);
}

TEST_F(CitizenLifeTest, aDeadCitizensRoleGoesToTheFirstGrownLaborerWithoutARidingAnimal) {
    GameMap* map = GameMap::getInstance();
    auto dead = citizen();
    dead->setWorkRole("hunter");
    auto child = citizen(3);
    auto teen = citizen(10);
    auto roled = citizen();
    roled->setWorkRole("miner");
    auto rider = citizen();
    const AnimalConfig donkeyKind = livetest::makeKind("donkey", "Grazer", false);
    auto donkey = makeAnimal(donkeyKind, 12.0f, 12.0f);
    rider->setSaddleAnimal(donkey);
    auto heir = citizen();
    auto second = citizen();
    for (const auto& h : {dead, child, teen, roled, rider, heir, second})
        map->insertHuman(h);
    dead->handOverWorkRole();
    EXPECT_EQ(heir->getWorkRole(), "hunter");
    EXPECT_EQ(second->getWorkRole(), "");
    EXPECT_EQ(child->getWorkRole(), "");
    EXPECT_EQ(teen->getWorkRole(), "");
    EXPECT_EQ(roled->getWorkRole(), "miner");
    EXPECT_EQ(rider->getWorkRole(), "");

    heir->setWorkRole("hunter");
    second->setWorkRole("hunter");
    auto lastDead = citizen();
    lastDead->setWorkRole("smith");
    map->insertHuman(lastDead);
    lastDead->handOverWorkRole();
    for (const auto& h : {child, teen, roled, rider, heir, second})
        EXPECT_NE(h->getWorkRole(), "smith") << "no laborer left: the role is lost";
}

} // namespace
