// The profession tasks over the map's real navigation: idle role holders get a building of
// their profession, shortest way first and one new worker per building and pass; a building
// gets the nearest grown citizen without a role by way; the profession change runs the second
// building by building. Walls make the straight-line nearest the longer walk, or another island.
#include "tests/game/world/LiveWorldTestSupport.h"
#include "tests/support/StopChecks.h"

#include <game/config/BuildingType.h>
#include <game/map/FindProfessionBldTask.h>
#include <game/map/FindProfessionCitizenTask.h>
#include <game/terrain/BuildingWaysGrid.h>
#include <game/world/DebugInfo.h>
#include <game/world/ResourceOut.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using namespace QNL;
using namespace QNL::livetest;

namespace {

BuildingConfig profKind(const std::string& name, const std::string& profession) {
    BuildingConfig config;
    config.name = name;
    config.profession = profession;
    config.setType(Work);
    return config;
}

// A building whose door is never found.
class ProfDoorlessBuilding : public LiveTestBuilding {
public:
    using LiveTestBuilding::LiveTestBuilding;
    bool getDoorPosition(const D3DXVECTOR2&, D3DXVECTOR3&) const override { return false; }
};

class ProfessionTaskTest : public LiveWorldTest {
public:
    ProfessionTaskTest() {
        grown = walkerKind();
        grown.teenAge = 10;
        humans["Walker"] = grown;
        GameConfig::getInstance()->humanCfgs = &humans;
        map().createLandscape(64, 0, 0);
        testsupport::buildOpenNavigation();
        D3DXVECTOR2 min, max;
        while (map().getBuildingWaysGrid()->hasUpdatingCells())
            map().getBuildingWaysGrid()->getUpdatingCell(min, max);
        DebugInfo::resetPathTaskInfo();
    }

    ~ProfessionTaskTest() override {
        releaseWorld();
        GameConfig::getInstance()->humanCfgs = nullptr;
        DebugInfo::resetPathTaskInfo();
    }

    GameMap& map() { return *GameMap::getInstance(); }

    // A built building of the kind at (x, y) with places for workers, in id order.
    template <class B = LiveTestBuilding>
    std::shared_ptr<B> addBuilding(const BuildingConfig* config, float x, float y, size_t places) {
        auto building = std::make_shared<B>(config);
        building->setPos(D3DXVECTOR2(x, y));
        building->setCellArea(static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(x),
                              static_cast<int32_t>(y));
        building->setCurrentState(BUILDING_BUILT);
        building->setUID(nextUid++);
        building->maxWorkerCount = static_cast<uint32_t>(places);
        map().addBuilding(building);
        return building;
    }

    std::shared_ptr<Human> addCitizen(float x, float y, const std::string& role = std::string(), uint8_t age = 20) {
        auto citizen = makeCitizen(&grown, x, y, age);
        map().insertHuman(citizen);
        if (!role.empty())
            citizen->setWorkRole(role);
        return citizen;
    }

    // The short wall along y = 14 from x = 10 to 30: from (20, 18) the way to (20, 10) goes
    // round it, longer than from (30, 10) though the straight line is shorter.
    static void shortWall() { testsupport::setNavigationRect(10, 14, 30, 14, false); }
    // A wall across the land at x = 40: its far side is another island.
    static void islandWall() { testsupport::setNavigationRect(40, 0, 40, 62, false); }

    void professionPass() {
        map().findProfessionBldTask.start();
        map().findProfessionBldTask.perform();
    }

    static const PathTaskInfo& record(int index) { return pathsTaskRecords[index]; }

    HumanConfig grown;
    HumanCfgs humans;
    uint32_t nextUid = 100;
    BuildingConfig lodge = profKind("Lodge", "hunter");
    BuildingConfig mill = profKind("Mill", "miller");
    BuildingConfig site = profKind("Site", "builder");
};

// --- FindProfessionBldTask ---

TEST_F(ProfessionTaskTest, aBuildingTakesTheRoleHolderOfTheShorterWayAndOneNewWorkerPerPass) {
    shortWall();
    auto building = addBuilding(&lodge, 20, 10, 2);
    auto builderSite = addBuilding(&site, 24, 10, 2);
    auto behindWall = addCitizen(20, 18, "hunter");
    auto open = addCitizen(30, 10, "hunter");
    auto builder = addCitizen(22, 10, "builder");
    auto other = addBuilding(&lodge, 50, 10, 1);
    auto employed = addCitizen(50, 12, "hunter");
    employed->setWorkHouse(other.get());
    ASSERT_EQ(employed->getWorkHouse(), other.get());

    map().findProfessionBldTask.start();
    EXPECT_TRUE(record(PATH_TASK_FIND_PROFESSION_BLD).started);
    EXPECT_EQ(record(PATH_TASK_FIND_PROFESSION_BLD).pathCount, 2u) << "two idle hunters, one lodge with room";
    EXPECT_EQ(map().findProfessionBldTask.getPaths().size(), 2u);
    map().findProfessionBldTask.perform();
    EXPECT_TRUE(map().findProfessionBldTask.getPaths().empty());
    EXPECT_EQ(open->getWorkHouse(), building.get()) << "the shorter way, not the shorter line";
    EXPECT_EQ(behindWall->getWorkHouse(), nullptr) << "one new worker per building and pass";
    EXPECT_EQ(builder->getWorkHouse(), nullptr) << "builders are never grouped";
    EXPECT_EQ(builderSite->getWorkerCount(), 0u);

    professionPass();
    EXPECT_EQ(behindWall->getWorkHouse(), building.get());
    EXPECT_EQ(building->getWorkerCount(), 2u);
    EXPECT_EQ(employed->getWorkHouse(), other.get());
}

TEST_F(ProfessionTaskTest, aCitizenIsPlacedOnceInTheBuildingOfTheShorterWay) {
    shortWall();
    auto nearByLine = addBuilding(&lodge, 20, 10, 2);
    auto nearByWay = addBuilding(&lodge, 20, 30, 2);
    auto hunter = addCitizen(20, 18, "hunter");
    map().findProfessionBldTask.start();
    EXPECT_EQ(map().findProfessionBldTask.getPaths().size(), 2u);
    map().findProfessionBldTask.perform();
    EXPECT_EQ(hunter->getWorkHouse(), nearByWay.get());
    EXPECT_EQ(nearByLine->getWorkerCount(), 0u);
    EXPECT_EQ(nearByWay->getWorkerCount(), 1u);
}

TEST_F(ProfessionTaskTest, noBuildingThatCannotTakeTheHolderNowGetsACandidate) {
    islandWall();
    struct Row {
        const char* what;
        std::function<std::shared_ptr<Building>(ProfessionTaskTest&)> make;
    };
    const std::vector<Row> rows = {
        {"paused",
         [](ProfessionTaskTest& t) {
             auto b = t.addBuilding(&t.lodge, 20, 10, 2);
             b->paused = true;
             return b;
         }},
        {"full", [](ProfessionTaskTest& t) { return t.addBuilding(&t.lodge, 20, 10, 0); }},
        {"in construction",
         [](ProfessionTaskTest& t) {
             auto b = t.addBuilding(&t.lodge, 20, 10, 2);
             b->setCurrentState(BUILDING_CONSTRUCTION);
             return b;
         }},
        {"another profession", [](ProfessionTaskTest& t) { return t.addBuilding(&t.mill, 20, 10, 2); }},
        {"no door", [](ProfessionTaskTest& t) { return t.addBuilding<ProfDoorlessBuilding>(&t.lodge, 20, 10, 2); }},
        {"not reachable for the citizen",
         [](ProfessionTaskTest& t) {
             auto b = t.addBuilding(&t.lodge, 20, 10, 2);
             b->reachable = false;
             return b;
         }},
        {"across the island wall", [](ProfessionTaskTest& t) { return t.addBuilding(&t.lodge, 50, 10, 2); }},
    };
    auto hunter = addCitizen(25, 10, "hunter");
    for (const Row& row : rows) {
        std::shared_ptr<Building> building = row.make(*this);
        map().findProfessionBldTask.start();
        EXPECT_EQ(record(PATH_TASK_FIND_PROFESSION_BLD).pathCount, 0u) << row.what;
        map().findProfessionBldTask.perform();
        EXPECT_EQ(hunter->getWorkHouse(), nullptr) << row.what;
        map().removeBuilding(building.get());
    }
}

TEST_F(ProfessionTaskTest, whatChangedBetweenStartAndPerformIsTestedAgain) {
    struct Row {
        const char* what;
        std::function<void(ProfessionTaskTest&, LiveTestBuilding&, Human&)> change;
    };
    const std::vector<Row> rows = {
        {"paused", [](ProfessionTaskTest&, LiveTestBuilding& b, Human&) { b.paused = true; }},
        {"no longer built",
         [](ProfessionTaskTest&, LiveTestBuilding& b, Human&) { b.setCurrentState(BUILDING_DEMOLITION); }},
        {"filled", [](ProfessionTaskTest&, LiveTestBuilding& b, Human&) { b.maxWorkerCount = 0; }},
        {"role changed", [](ProfessionTaskTest&, LiveTestBuilding&, Human& h) { h.setWorkRole("miller"); }},
        {"placed elsewhere meanwhile",
         [](ProfessionTaskTest& t, LiveTestBuilding&, Human& h) {
             h.setWorkHouse(t.addBuilding(&t.lodge, 40, 40, 1).get());
         }},
    };
    for (const Row& row : rows) {
        auto building = addBuilding(&lodge, 20, 10, 2);
        auto hunter = addCitizen(25, 10, "hunter");
        map().findProfessionBldTask.start();
        ASSERT_EQ(map().findProfessionBldTask.getPaths().size(), 1u) << row.what;
        row.change(*this, *building, *hunter);
        map().findProfessionBldTask.perform();
        EXPECT_TRUE(map().findProfessionBldTask.getPaths().empty()) << row.what;
        EXPECT_EQ(building->Building::getWorkerCount(), 0u) << row.what;
        EXPECT_NE(hunter->getWorkHouse(), building.get()) << row.what;
        hunter->setWorkRole("retired");
        map().removeBuilding(building.get());
    }
}

TEST_F(ProfessionTaskTest, withoutIdleRoleHoldersNoRequestIsMadeAndTheCountStays) {
    addBuilding(&lodge, 20, 10, 2);
    addCitizen(25, 10);
    addCitizen(26, 10, "builder");
    pathsTaskRecords[PATH_TASK_FIND_PROFESSION_BLD].pathCount = 77;
    map().findProfessionBldTask.start();
    EXPECT_TRUE(record(PATH_TASK_FIND_PROFESSION_BLD).started);
    EXPECT_EQ(record(PATH_TASK_FIND_PROFESSION_BLD).pathCount, 77u) << "not written";
    EXPECT_TRUE(map().findProfessionBldTask.getPaths().empty());
    map().findProfessionBldTask.perform();
}

TEST_F(ProfessionTaskTest, onlyTheHundredNearestPairsAreSearched) {
    addBuilding(&lodge, 10, 10, 60);
    addBuilding(&lodge, 50, 50, 60);
    for (int i = 0; i < 55; ++i)
        addCitizen(5.0f + static_cast<float>(i % 50), 20.0f + static_cast<float>(i / 50), "hunter");
    map().findProfessionBldTask.start();
    EXPECT_EQ(record(PATH_TASK_FIND_PROFESSION_BLD).pathCount, 110u);
    EXPECT_EQ(map().findProfessionBldTask.getPaths().size(), 100u);
    map().findProfessionBldTask.perform();
    size_t placed = 0;
    for (const auto& citizen : map().getCitizens())
        placed += citizen->getWorkHouse() ? 1 : 0;
    EXPECT_EQ(placed, 2u) << "one per building";
}

TEST_F(ProfessionTaskTest, thePlacedHolderGivesUpTheTransportStorageItHeld) {
    auto building = addBuilding(&lodge, 20, 10, 2);
    auto hunter = addCitizen(25, 10, "hunter");
    auto pile = std::make_shared<ResourceOut>(D3DXVECTOR2(30.0f, 12.0f), ResourceList{{"wood", 2}});
    map().queueResourceOut(pile, 0);
    map().addQueuedResourceOuts();
    map().reserveHolderTransportStorage(pile->getUID(), hunter->getUID());
    ASSERT_EQ(map().getHolderTransportStorage(hunter->getUID()), pile);
    professionPass();
    EXPECT_EQ(hunter->getWorkHouse(), building.get());
    EXPECT_EQ(map().getHolderTransportStorage(hunter->getUID()), nullptr);
}

// --- FindProfessionCitizenTask ---

TEST(ProfessionCitizenTaskStop, aNullBuildingStopsTheProgram) {
    EXPECT_STOPS_LOGGING(FindProfessionCitizenTask task(nullptr),
                         "ERROR! FindProfessionCitizenTask can't have null building");
}

TEST_F(ProfessionTaskTest, candidatesAreGrownCitizensWithoutARoleStrictlyInsideFifty) {
    auto building = addBuilding(&lodge, 10, 10, 2);
    auto old = addBuilding(&mill, 14, 30, 2);
    auto atFifty = addCitizen(60, 10);
    auto inside = addCitizen(59.5f, 10);
    auto child = addCitizen(12, 10, std::string(), 8);
    auto teen = addCitizen(12, 11, std::string(), 12);
    auto holder = addCitizen(11, 12, "miller");
    auto employed = addCitizen(14, 12);
    employed->setWorkHouse(old.get());
    ASSERT_EQ(old->getWorkerCount(), 1u);

    FindProfessionCitizenTask task(building.get());
    EXPECT_EQ(task.getName(), "FindProfessionCitizenTask");
    task.start();
    EXPECT_TRUE(record(PATH_TASK_FIND_PROFESSION_CITIZEN).started);
    EXPECT_EQ(record(PATH_TASK_FIND_PROFESSION_CITIZEN).pathCount, 2u) << "inside 50 and the employed one";
    EXPECT_EQ(task.getPaths().size(), 2u);
    EXPECT_TRUE(task.perform("hunter"));
    EXPECT_EQ(employed->getWorkRole(), "hunter");
    EXPECT_EQ(employed->getWorkHouse(), building.get());
    EXPECT_EQ(old->getWorkerCount(), 0u) << "left its work house";
    EXPECT_EQ(building->getWorkerCount(), 1u);
    EXPECT_TRUE(inside->getWorkRole().empty()) << "one citizen per call";
    EXPECT_EQ(holder->getWorkRole(), "miller");
    EXPECT_TRUE(child->getWorkRole().empty());
    EXPECT_TRUE(teen->getWorkRole().empty());
    EXPECT_TRUE(atFifty->getWorkRole().empty());
}

TEST_F(ProfessionTaskTest, theCitizenOfTheShortestWayIsChosenAndAnotherIslandNever) {
    shortWall();
    islandWall();
    auto building = addBuilding(&lodge, 20, 10, 3);
    auto across = addCitizen(45, 10);
    auto behindWall = addCitizen(20, 18);
    auto open = addCitizen(30, 10);
    FindProfessionCitizenTask task(building.get());
    task.start();
    EXPECT_EQ(task.getPaths().size(), 3u);
    EXPECT_TRUE(task.perform("hunter"));
    EXPECT_EQ(open->getWorkHouse(), building.get()) << "the shorter way, not the shorter line";
    EXPECT_TRUE(behindWall->getWorkRole().empty());
    EXPECT_TRUE(across->getWorkRole().empty());

    FindProfessionCitizenTask again(building.get());
    again.start();
    EXPECT_TRUE(again.perform("hunter"));
    EXPECT_EQ(behindWall->getWorkHouse(), building.get());

    FindProfessionCitizenTask last(building.get());
    last.start();
    EXPECT_EQ(last.getPaths().size(), 1u);
    EXPECT_FALSE(last.perform("hunter")) << "only the citizen across the wall is left";
    EXPECT_TRUE(across->getWorkRole().empty());
    EXPECT_EQ(across->getWorkHouse(), nullptr);
    EXPECT_EQ(building->getWorkerCount(), 2u);
}

TEST_F(ProfessionTaskTest, withoutCandidatesPerformIsFalseAndChangesNothing) {
    auto building = addBuilding(&lodge, 10, 10, 3);
    auto holder = addCitizen(12, 10, "miller");
    FindProfessionCitizenTask task(building.get());
    task.start();
    EXPECT_TRUE(task.getPaths().empty());
    EXPECT_FALSE(task.perform("hunter"));
    EXPECT_EQ(holder->getWorkRole(), "miller");
    EXPECT_EQ(building->getWorkerCount(), 0u);
}

// --- the profession change ---

TEST_F(ProfessionTaskTest, theProfessionChangePlacesByWayAndGivesTheRoleToThoseItCannotPlace) {
    shortWall();
    islandWall();
    auto building = addBuilding(&lodge, 20, 10, 1);
    auto behindWall = addCitizen(20, 18);
    auto open = addCitizen(30, 10);
    EXPECT_TRUE(map().changeProfession("hunter", 1, nullptr));
    EXPECT_EQ(open->getWorkHouse(), building.get());
    EXPECT_TRUE(behindWall->getWorkRole().empty());

    // Across the island wall the building has no reachable candidate: the role only.
    auto across = addBuilding(&lodge, 50, 10, 1);
    EXPECT_TRUE(map().changeProfession("hunter", 2, across.get()));
    EXPECT_EQ(behindWall->getWorkRole(), "hunter");
    EXPECT_EQ(behindWall->getWorkHouse(), nullptr);
    EXPECT_EQ(across->getWorkerCount(), 0u);

    // A count at the integer limits (a script's) lowers to none or raises as far as it can.
    EXPECT_TRUE(map().changeProfession("hunter", INT32_MIN, nullptr));
    EXPECT_TRUE(open->getWorkRole().empty());
    EXPECT_TRUE(behindWall->getWorkRole().empty());
    EXPECT_EQ(building->getWorkerCount(), 0u);
    EXPECT_TRUE(map().changeProfession("hunter", INT32_MAX, nullptr));
    EXPECT_EQ(open->getWorkRole(), "hunter");
    EXPECT_EQ(behindWall->getWorkRole(), "hunter");
}

} // namespace
