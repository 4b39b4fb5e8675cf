// A citizen's whole game day on a small map of its own (a house, a workshop and a barn),
// driven frame by frame through the map's simulation step: by day the workshop hands it work
// and it carries the goods to the barn; it eats from its house, keeps the house stocked with
// fuel and food from the barn, and in the cold night it warms itself in the heated house. The
// shipped citizen class leaves its planning to the built-in needs; the hint over its head
// comes with each task chain and goes with it.
#include "tests/game/citizens/NeedsTestSupport.h"
#include "tests/support/DisastersMode.h"

#include <game/world/StatusIcons.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

using namespace QNL;
using namespace QNL::needstest;

namespace {

// The workshop's orders: during the first 60 % of the day a free worker walks over, works and
// takes the goods that are ready; at night there is no work.
const char* dayWorkshopScript = R"(
    DayWorkshop = buildingClass('DayWorkshop', WorkBuilding)
    function DayWorkshop:updateWorker(worker)
        if getGameTime():getDayTime() >= 0.6 then
            return false
        end
        local at = self:getPos()
        worker:addTaskSetHint('@hint_work@')
        worker:addTaskWalkTo(D3DXVECTOR3(at.x, 0, at.y), 'forward', 1.5, 6.0)
        worker:addTaskWork(15000, 'work', '')
        worker:addTaskRetrieveFromStorage(self:getUID(), 'planks', 4)
        worker:addTaskResetHint()
        return true
    end
)";

constexpr uint64_t dayFrameMs = 500;
constexpr float dayNightFrom = 0.6f;
constexpr float dayWarm = 15.0f;
// Below 5 degrees even inside (15 warmer): only a fire keeps the house warm.
constexpr float dayNightCold = -12.0f;

const D3DXVECTOR2 dayHousePlace(20.0f, 20.0f);
const D3DXVECTOR2 dayWorkshopPlace(38.0f, 22.0f);
const D3DXVECTOR2 dayBarnPlace(28.0f, 36.0f);

float dayDistance(const D3DXVECTOR2& a, const D3DXVECTOR2& b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// What the day left behind, read after every frame.
struct DayRecord {
    std::set<std::string> taskTypes;
    // The hint over the citizen's head each time it changed ("" when cleared).
    std::vector<std::string> hints;
    // Frames that ended with an empty queue and a hint still shown.
    int hintsLeftOnIdle = 0;
    float walked = 0.0f;
    float nearestWorkshop = 1e9f;
    float nearestBarn = 1e9f;
    uint32_t lowestSatiety = ~0u;
    uint32_t lowestHeat = ~0u;
    int meals = 0;
    // Night frames spent inside the house while its fire burned.
    int nightFramesWarmedAtHome = 0;
};

class CitizenDayTest : public NeedsWorldTest {
protected:
    CitizenDayTest() {
        // As the game's start-up does.
        initBuildingStatusIcons();
        initCitizenIcons();
        test::useShippedBuildingScripts();
        runScript("require 'scripts/buildings' require 'scripts/citizens'");
        runScript(dayWorkshopScript);
        // A grown citizen of the shipped class whose needs last minutes, not seconds.
        dayKind = minutesKind("Citizen");
        dayKind.criticalHeat = 30000;

        // Bread fills a fifth of the stomach; a log heats 10 units a millisecond for 8 s; the
        // plain dress keeps little cold out. Nobody falls ill today.
        goods("bread", 60000, 0);
        goods("firewood", 0, 80000);
        resources_["firewood"].fireTime = 8000;
        goods("planks", 0, 0);
        resources_["default_dress"].coldResist = 0.05f;
        GameConfig::getInstance()->minFoodValue = 60000;
        for (auto& entry : diseases_)
            entry.second.diseaseChance = 0.0f;
        declining_ = {0.0f};
        stored("bread", 40);
        stored("firewood", 80);

        houseKind.setType(House);
        houseKind.luaClass = "House";
        houseKind.haveDoor = true;
        houseKind.doorOffset = D3DXVECTOR2(1.5f, 0.0f);
        barnKind.luaClass = "Barn";
        workshopKind.name = "DayWorkshop";
        workshopKind.setType(Work);
        workshopKind.luaClass = "DayWorkshop";
        workshopKind.profession = "carpenter";
        workshopKind.workersMax = 2;

        // The house has bread for a meal or two and no fuel; the workshop has goods waiting.
        house = building(dayHousePlace.x, dayHousePlace.y, &houseKind);
        house->center = dayHousePlace;
        house->updateDoorPoint();
        house->maxWorkerCount = 5;
        house->setResourceCount("bread", 5);
        workshop = building(dayWorkshopPlace.x, dayWorkshopPlace.y, &workshopKind);
        workshop->maxWorkerCount = 2;
        workshop->setResourceCount("planks", 40);
        barn = building(dayBarnPlace.x, dayBarnPlace.y, &barnKind);
        barn->setResourceCount("bread", 40);
        barn->setResourceCount("firewood", 80);

        carpenter = std::make_shared<Human>(true, 20, &dayKind, "");
        EXPECT_TRUE(carpenter->initFromConfig(D3DXVECTOR3(24.0f, 0.0f, 24.0f)));
        carpenter->foodTimes = {FoodTime{vitaminHash("grain"), 0}};
        carpenter->setSatiety(120000);
        carpenter->setWorkRole("carpenter");
        carpenter->setHouse(house.get());
        carpenter->setWorkHouse(workshop.get());
        GameMap::getInstance()->insertHuman(carpenter);
    }

    ~CitizenDayTest() override {
        // As the program does for every citizen before the map goes.
        carpenter->releaseIcons();
        carpenter.reset();
        releaseWorld();
    }

    // One frame in the weather of the day or the night.
    void dayFrame(bool night) {
        GameTime::getInstance()->scriptTemperature = night ? dayNightCold : dayWarm;
        simulationFrame(dayFrameMs);
    }

    DayRecord liveOneDay() {
        // The same day every run.
        std::srand(20);
        DayRecord day;
        GameTime* clock = GameTime::getInstance();
        const uint64_t start = clock->time;
        D3DXVECTOR2 last = carpenter->getPos();
        uint32_t lastSatiety = carpenter->getSatiety();
        std::string lastHint;
        while (clock->time - start < GameTime::dayMs) {
            const bool night = clock->getDayTime() >= dayNightFrom;
            dayFrame(night);
            if (!GameMap::getInstance()->getHuman(carpenter->getUID()))
                break;

            for (const std::string& type : taskTypes(*carpenter))
                day.taskTypes.insert(type);
            const std::string hint = carpenter->getTextHint();
            if (hint != lastHint)
                day.hints.push_back(hint);
            lastHint = hint;
            if (!carpenter->haveTasks() && !hint.empty())
                ++day.hintsLeftOnIdle;

            const D3DXVECTOR2 at = carpenter->getPos();
            day.walked += dayDistance(at, last);
            last = at;
            day.nearestWorkshop = std::min(day.nearestWorkshop, dayDistance(at, dayWorkshopPlace));
            day.nearestBarn = std::min(day.nearestBarn, dayDistance(at, dayBarnPlace));

            const uint32_t satiety = carpenter->getSatiety();
            day.lowestSatiety = std::min(day.lowestSatiety, satiety);
            day.lowestHeat = std::min(day.lowestHeat, carpenter->getHeat());
            if (satiety > lastSatiety)
                ++day.meals;
            lastSatiety = satiety;
            if (night && carpenter->getInsideBuilding() == house.get() && house->getHeatingTimer() > 0)
                ++day.nightFramesWarmedAtHome;
        }
        return day;
    }

    HumanConfig dayKind;
    BuildingConfig workshopKind;
    std::shared_ptr<NeedsBuilding> house;
    std::shared_ptr<NeedsBuilding> workshop;
    std::shared_ptr<NeedsBuilding> barn;
    std::shared_ptr<Human> carpenter;
    // A quiet day: no tornado, earthquake or lightning.
    testsupport::DisastersMode quietDay{false};
};

TEST_F(CitizenDayTest, aCitizenWorksEatsAndKeepsWarmThroughOneGameDay) {
    const DayRecord day = liveOneDay();

    ASSERT_TRUE(GameMap::getInstance()->getHuman(carpenter->getUID())) << "the citizen did not see the day out";
    EXPECT_GT(day.lowestSatiety, 0u);
    EXPECT_GT(day.lowestHeat, 0u);
    EXPECT_EQ(carpenter->getHouse(), house.get());
    EXPECT_EQ(carpenter->getWorkHouse(), workshop.get());

    // The chains of its day, each shown by its hint and cleared when it ends: work, storing
    // the goods, fetching fuel and food, eating and warming up.
    for (const char* hint : {"@hint_work@", "@hint_store_res@", "@hint_bring_firewood@", "@hint_bring_food@",
                             "@hint_eat@", "@hint_heat@"})
        EXPECT_NE(std::find(day.hints.begin(), day.hints.end(), hint), day.hints.end()) << hint;
    for (size_t i = 0; i + 1 < day.hints.size(); ++i) {
        if (!day.hints[i].empty()) {
            EXPECT_EQ(day.hints[i + 1], "") << day.hints[i] << " gave way to another hint";
        }
    }
    EXPECT_EQ(day.hintsLeftOnIdle, 0) << "a hint outlived its chain";
    for (const char* type : {"TaskDoWork", "TaskRetrieveFromStorage", "TaskDepositInventory", "TaskEnter",
                             "TaskRemoveResourceFromBuilding", "TaskEat", "TaskHeating"})
        EXPECT_EQ(day.taskTypes.count(type), 1u) << type;

    // It went to work and to the barn and came home; the goods went from the workshop to the
    // barn, fuel and bread from the barn to the house, and fire and meals used them up.
    EXPECT_LT(day.nearestWorkshop, 2.0f);
    EXPECT_LT(day.nearestBarn, 2.0f);
    EXPECT_GT(day.walked, 100.0f);
    const unsigned made = 40 - workshop->getResourceCount("planks");
    EXPECT_GE(made, 8u) << "two work orders at least";
    EXPECT_EQ(barn->getResourceCount("planks"), made);
    EXPECT_TRUE(carpenter->isStorageEmpty());
    const unsigned fetchedFirewood = 80 - barn->getResourceCount("firewood");
    const unsigned fetchedBread = 40 - barn->getResourceCount("bread");
    EXPECT_GT(fetchedFirewood, house->getResourceCount("firewood")) << "the house burned firewood";
    EXPECT_GT(fetchedBread, 0u);
    EXPECT_GE(day.meals, 2);
    EXPECT_LE(day.lowestSatiety, dayKind.criticalSatiety) << "it ate when hungry, not before";

    // The night outside froze it; its heated house warmed it again.
    EXPECT_LT(day.lowestHeat, dayKind.criticalHeat);
    EXPECT_GT(day.nightFramesWarmedAtHome, 0);
}

} // namespace
