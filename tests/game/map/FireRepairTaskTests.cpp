// The fire and repair jobs: who is paired with which building, the water barn near the first
// fire, the free "Build_" pivots, every reachable free citizen sent shortest way first, the
// checks made again before sending, the limit of ten paths and the debug records.
#include "tests/game/world/LiveWorldTestSupport.h"

#include <game/buildings/Pivot.h>
#include <game/config/ResourceConfig.h>
#include <game/map/ExtinguishingTask.h>
#include <game/map/RepairTask.h>
#include <game/world/DebugInfo.h>
#include <game/world/ResourceOut.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace QNL;
using namespace QNL::livetest;

namespace {

// Each "fireFight" and "repair" call is appended to "sent" as "kind:citizen>building".
const char* fireRepairScript = R"(
    calls = {}
    sent = {}
    local walker = regMeta('Walker', Human)
    walker.getFuncBitMask = function(self) return 0 end
    walker.init = function(self, data) end
    walker.onNewAge = function(self) end
    walker.update = function(self) end
    walker.fireFight = function(self, b) sent[#sent + 1] = 'fire:' .. self:getUID() .. '>' .. b:getUID() return true end
    walker.repair = function(self, b) sent[#sent + 1] = 'repair:' .. self:getUID() .. '>' .. b:getUID() return true end
)";

// A building whose durability the test sets.
class FireRepairBuilding : public LiveTestBuilding {
public:
    using LiveTestBuilding::LiveTestBuilding;
    void setDurability(uint32_t value) { durability = value; }
};

constexpr uint32_t fireWaterClass = 5;

class FireRepairTaskTest : public LiveWorldTest {
protected:
    FireRepairTaskTest() : LiveWorldTest(fireRepairScript, 1) {
        GameConfig* config = GameConfig::getInstance();
        savedResources_ = config->resourceCfgs;
        ResourceConfig water;
        water.name = "water";
        water.storageClass = fireWaterClass;
        water.weight = 1;
        resources_["water"] = water;
        config->resourceCfgs = &resources_;
        for (const char* name : {"extinguishingRadius", "repairRadius", "findResourcesRadius"})
            savedRadii_.push_back(params().getFloat(name));
        setGameParam("extinguishingRadius", 20.0f);
        setGameParam("repairRadius", 20.0f);
        setGameParam("findResourcesRadius", 10.0f);
        barnKind.type = Storage;
        barnKind.storageClass = fireWaterClass;
        workKind.durability = 100;
        workKind.workersMax = 4;
        // Fires burn on until the test puts them out.
        workKind.extinguishCount = 1000;
        kind = walkerKind();
        kind.teenAge = 10;
        pathsTaskRecords[PATH_TASK_EXTINGUISHING] = PathTaskInfo{};
        pathsTaskRecords[PATH_TASK_REPAIR] = PathTaskInfo{};
    }

    ~FireRepairTaskTest() override {
        releaseWorld();
        GameConfig::getInstance()->resourceCfgs = savedResources_;
        const char* names[] = {"extinguishingRadius", "repairRadius", "findResourcesRadius"};
        for (size_t i = 0; i < savedRadii_.size(); ++i)
            setGameParam(names[i], savedRadii_[i]);
    }

    GameMap& map() { return *GameMap::getInstance(); }

    // A built building at (x, y) with a "Build_1" pivot at the given point.
    std::shared_ptr<FireRepairBuilding> site(float x, float y, float pivotX, float pivotY) {
        auto building = std::make_shared<FireRepairBuilding>(&workKind);
        building->setPos(D3DXVECTOR2(x, y));
        building->setCellArea(static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(x),
                              static_cast<int32_t>(y));
        building->setCurrentState(BUILDING_BUILT);
        building->setDurability(building->getDurabilityMax());
        building->addPivot("Build_1", D3DXVECTOR3(pivotX, 0.0f, pivotY), D3DXVECTOR3(0.0f, 0.0f, 0.0f), true);
        map().addBuilding(building);
        return building;
    }

    std::shared_ptr<FireRepairBuilding> burning(float x, float y, float pivotX, float pivotY) {
        auto building = site(x, y, pivotX, pivotY);
        building->setWorkStatus(BURNING);
        return building;
    }

    std::shared_ptr<FireRepairBuilding> damaged(float x, float y, float pivotX, float pivotY) {
        auto building = site(x, y, pivotX, pivotY);
        building->setDurability(building->getDurabilityMax() - 1);
        return building;
    }

    std::shared_ptr<FireRepairBuilding> waterBarn(float x, float y, uint32_t water = 5) {
        auto barn = std::make_shared<FireRepairBuilding>(&barnKind);
        barn->setPos(D3DXVECTOR2(x, y));
        barn->setCurrentState(BUILDING_BUILT);
        barn->setDurability(barn->getDurabilityMax());
        barn->setResourceCount("water", water);
        map().addBuilding(barn);
        return barn;
    }

    std::shared_ptr<Human> citizen(float x, float y, uint8_t age = 20) {
        auto human = makeCitizen(&kind, x, y, age);
        map().insertHuman(human);
        return human;
    }

    static std::string fireSentTo(const Human& who, const Building& where) {
        return "fire:" + std::to_string(who.getUID()) + ">" + std::to_string(where.getUID());
    }
    static std::string repairSentTo(const Human& who, const Building& where) {
        return "repair:" + std::to_string(who.getUID()) + ">" + std::to_string(where.getUID());
    }

    // The script calls made so far, in order; emptied.
    std::vector<std::string> takeSent() {
        lua_State* L = GameLuaMachine::getInstance()->getMainState();
        LuaMutexGuard lock(L);
        std::vector<std::string> out;
        lua_getglobal(L, "sent");
        for (int i = 1;; ++i) {
            lua_rawgeti(L, -1, i);
            if (!lua_isstring(L, -1)) {
                lua_pop(L, 1);
                break;
            }
            out.emplace_back(lua_tostring(L, -1));
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        EXPECT_EQ(luaL_dostring(L, "sent = {}"), 0);
        return out;
    }

    static std::vector<std::string> sorted(std::vector<std::string> list) {
        std::sort(list.begin(), list.end());
        return list;
    }

    // One slice of a task: its start, then its perform.
    std::vector<std::string> runFire() {
        map().extinguishingTask.start();
        map().extinguishingTask.perform();
        EXPECT_TRUE(map().extinguishingTask.getPaths().empty());
        return takeSent();
    }
    std::vector<std::string> runRepair() {
        map().repairTask.start();
        map().repairTask.perform();
        EXPECT_TRUE(map().repairTask.getPaths().empty());
        return takeSent();
    }

    BuildingConfig barnKind;
    BuildingConfig workKind;
    HumanConfig kind;

private:
    ResourceCfgs resources_;
    ResourceCfgs* savedResources_ = nullptr;
    std::vector<float> savedRadii_;
};

TEST_F(FireRepairTaskTest, theBuildingsWithAStatusComeInListOrder) {
    auto plain = site(10.0f, 10.0f, 11.0f, 10.0f);
    auto fire = site(12.0f, 10.0f, 13.0f, 10.0f);
    auto both = site(14.0f, 10.0f, 15.0f, 10.0f);
    auto other = site(16.0f, 10.0f, 17.0f, 10.0f);
    fire->setFlag(1);
    both->setFlag(3);
    other->setFlag(2);
    const auto uids = [](const ObjectList<Building>& list) {
        std::vector<ObjectUID> out;
        for (const auto& building : list)
            out.push_back(building->getUID());
        return out;
    };
    EXPECT_EQ(uids(map().getBuildingsWithStatus(1)), (std::vector<ObjectUID>{fire->getUID(), both->getUID()}));
    EXPECT_EQ(uids(map().getBuildingsWithStatus(2)), (std::vector<ObjectUID>{both->getUID(), other->getUID()}));
    EXPECT_TRUE(map().getBuildingsWithStatus(0).empty());
}

TEST_F(FireRepairTaskTest, everyReachableCitizenIsSentToTheFireShortestWayFirst) {
    // A short wall makes the citizen nearest in a straight line the longest walk; a long wall
    // at x = 34 leaves the last one on another island. (Walls first: a navigation change
    // places the pivots of the buildings around it again.)
    testsupport::setNavigationRect(12, 23, 32, 23, false);
    testsupport::setNavigationRect(34, 0, 34, 62, false);
    auto fire = burning(20.0f, 20.0f, 22.0f, 20.0f);
    waterBarn(25.0f, 20.0f);
    auto behindWall = citizen(22.0f, 26.0f);
    auto open = citizen(30.0f, 20.0f);
    auto teen = citizen(26.0f, 20.0f, 12);
    auto child = citizen(21.0f, 20.0f, 5);
    auto across = citizen(37.0f, 20.0f);
    auto outside = citizen(20.0f, 45.0f);
    EXPECT_EQ(runFire(), (std::vector<std::string>{fireSentTo(*teen, *fire), fireSentTo(*open, *fire),
                                                   fireSentTo(*behindWall, *fire)}));
    const PathTaskInfo& record = pathsTaskRecords[PATH_TASK_EXTINGUISHING];
    EXPECT_TRUE(record.started);
    EXPECT_EQ(record.pathCount, 3u)
        << "the child, the one outside the radius and the one that cannot walk to a pivot are no candidates";
    EXPECT_FALSE(pathsTaskRecords[PATH_TASK_REPAIR].started);
}

TEST_F(FireRepairTaskTest, withoutWaterNearTheFirstFireNobodyIsSent) {
    auto first = burning(10.0f, 10.0f, 11.0f, 10.0f);
    auto second = burning(40.0f, 10.0f, 41.0f, 10.0f);
    auto nearBoth = citizen(25.0f, 10.0f);
    auto barn = waterBarn(45.0f, 10.0f);
    EXPECT_TRUE(runFire().empty()) << "water only near the second fire";
    EXPECT_TRUE(pathsTaskRecords[PATH_TASK_EXTINGUISHING].started);
    EXPECT_EQ(pathsTaskRecords[PATH_TASK_EXTINGUISHING].pathCount, 0u);

    barn->setPos(D3DXVECTOR2(15.0f, 10.0f));
    barn->setResourceCount("water", 0);
    EXPECT_TRUE(runFire().empty()) << "a barn without water";

    barn->setResourceCount("water", 3);
    EXPECT_EQ(sorted(runFire()), sorted({fireSentTo(*nearBoth, *first), fireSentTo(*nearBoth, *second)}));

    first->resetWorkStatus(BURNING);
    second->resetWorkStatus(BURNING);
    pathsTaskRecords[PATH_TASK_EXTINGUISHING] = PathTaskInfo{};
    EXPECT_TRUE(runFire().empty()) << "nothing burns";
    EXPECT_TRUE(pathsTaskRecords[PATH_TASK_EXTINGUISHING].started);
}

TEST_F(FireRepairTaskTest, aCitizenNearTwoFiresGoesToTheNearerFirstThenToTheOther) {
    auto far = burning(30.0f, 10.0f, 29.0f, 10.0f);
    auto near = burning(14.0f, 10.0f, 15.0f, 10.0f);
    waterBarn(32.0f, 10.0f);
    auto firefighter = citizen(20.0f, 10.0f);
    EXPECT_EQ(runFire(), (std::vector<std::string>{fireSentTo(*firefighter, *near), fireSentTo(*firefighter, *far)}));
    EXPECT_EQ(pathsTaskRecords[PATH_TASK_EXTINGUISHING].pathCount, 2u);
}

TEST_F(FireRepairTaskTest, repairTakesLabourersOnlyWhileTheFireTakesAnyFreeCitizenFromTeenAge) {
    auto fire = burning(20.0f, 20.0f, 21.0f, 20.0f);
    auto hurt = damaged(26.0f, 20.0f, 27.0f, 20.0f);
    waterBarn(20.0f, 25.0f);
    auto workplace = site(50.0f, 50.0f, 51.0f, 50.0f);
    auto adult = citizen(23.0f, 18.0f);
    auto teen = citizen(23.0f, 22.0f, 12);
    auto child = citizen(23.0f, 20.0f, 5);
    auto carrier = citizen(24.0f, 18.0f);
    auto pile = std::make_shared<ResourceOut>(D3DXVECTOR2(30.0f, 30.0f), ResourceList{{"water", 2}});
    map().queueResourceOut(pile, 0);
    map().addQueuedResourceOuts();
    map().reserveHolderTransportStorage(pile->getUID(), carrier->getUID());
    auto builder = citizen(24.0f, 22.0f);
    builder->setWorkRole("builder");
    workplace->maxWorkerCount = 1;
    builder->setWorkHouse(workplace.get());
    ASSERT_EQ(builder->getWorkHouse(), workplace.get());

    EXPECT_EQ(sorted(runFire()), sorted({fireSentTo(*adult, *fire), fireSentTo(*teen, *fire),
                                         fireSentTo(*carrier, *fire), fireSentTo(*builder, *fire)}));
    EXPECT_EQ(sorted(runRepair()), sorted({repairSentTo(*adult, *hurt), repairSentTo(*teen, *hurt)}))
        << "a burning building is never repaired";
    EXPECT_TRUE(pathsTaskRecords[PATH_TASK_REPAIR].started);
    EXPECT_EQ(pathsTaskRecords[PATH_TASK_REPAIR].pathCount, 2u);

    // Without a work house the builder is a labourer again.
    builder->setWorkHouse(nullptr);
    EXPECT_EQ(sorted(runRepair()), sorted({repairSentTo(*adult, *hurt), repairSentTo(*teen, *hurt),
                                           repairSentTo(*builder, *hurt)}));
}

TEST_F(FireRepairTaskTest, aBuildingWithoutAReachableBuildPivotGetsNobody) {
    // The pivot of the first lies beyond a wall; the second has only a work pivot.
    testsupport::setNavigationRect(30, 0, 30, 62, false);
    auto walledOff = damaged(28.0f, 10.0f, 33.0f, 10.0f);
    auto noBuildPivot = std::make_shared<FireRepairBuilding>(&workKind);
    noBuildPivot->setPos(D3DXVECTOR2(20.0f, 20.0f));
    noBuildPivot->setCellArea(20, 20, 20, 20);
    noBuildPivot->setCurrentState(BUILDING_BUILT);
    noBuildPivot->setDurability(0);
    noBuildPivot->addPivot("Work_1", D3DXVECTOR3(21.0f, 0.0f, 20.0f), D3DXVECTOR3(0.0f, 0.0f, 0.0f), true);
    map().addBuilding(noBuildPivot);
    ASSERT_TRUE(noBuildPivot->isDamaged());
    citizen(20.0f, 12.0f);
    EXPECT_TRUE(runRepair().empty());
    EXPECT_EQ(pathsTaskRecords[PATH_TASK_REPAIR].pathCount, 0u) << "a pivot the citizen cannot walk to is not offered";
}

TEST_F(FireRepairTaskTest, aCitizenIsSentToABuildPivotNobodyElseStandsOn) {
    auto hurt = damaged(20.0f, 20.0f, 22.0f, 20.0f);
    hurt->addPivot("Build_2", D3DXVECTOR3(18.0f, 0.0f, 20.0f), D3DXVECTOR3(0.0f, 0.0f, 0.0f), true);
    auto repairer = citizen(20.0f, 14.0f);
    map().occupiedPoints = {OccupiedPoint{repairer->getUID() + 1, 22.2f, 20.2f}};
    for (int draw = 0; draw < 8; ++draw) {
        const Pivot pivot = hurt->getFreeWorkerPivot("Build_", repairer.get());
        ASSERT_TRUE(pivot.isValid());
        EXPECT_EQ(pivot.name, "Build_2");
    }
    // Its own points never take a pivot from the citizen.
    map().occupiedPoints.push_back(OccupiedPoint{repairer->getUID(), 18.0f, 20.0f});
    EXPECT_EQ(hurt->getFreeWorkerPivot("Build_", repairer.get()).name, "Build_2");
    map().occupiedPoints.push_back(OccupiedPoint{repairer->getUID() + 2, 18.0f, 20.0f});
    EXPECT_FALSE(hurt->getFreeWorkerPivot("Build_", repairer.get()).isValid());
    EXPECT_TRUE(runRepair().empty());
    map().occupiedPoints.clear();
}

// Two labourers near one damaged building with a single "Build_" pivot: each is sent only when
// no point of another object lies within half a unit of the pivot.
TEST_F(FireRepairTaskTest, eachCandidateSeesThePivotTakenOnlyByOthersPoints) {
    enum Owner { first, second, third };
    struct Point {
        Owner owner;
        float dx;
    };
    struct Case {
        const char* name;
        std::vector<Point> points;
        bool firstSent;
        bool secondSent;
    };
    const Case cases[] = {
        {"nobody there", {}, true, true},
        {"the first stands there", {{first, 0.0f}}, true, false},
        {"the first twice", {{first, 0.0f}, {first, 0.3f}}, true, false},
        {"the first and the second", {{first, 0.0f}, {second, 0.2f}}, false, false},
        {"the second and a third", {{second, 0.0f}, {third, 0.1f}}, false, false},
        {"a third", {{third, 0.4f}}, false, false},
        {"a third just beyond half a unit", {{third, 0.5f}}, true, true},
    };
    auto hurt = damaged(20.0f, 20.0f, 22.0f, 20.0f);
    const std::shared_ptr<Human> one = citizen(20.0f, 14.0f);
    const std::shared_ptr<Human> two = citizen(24.0f, 14.0f);
    const ObjectUID uids[] = {one->getUID(), two->getUID(), two->getUID() + 100};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        map().occupiedPoints.clear();
        for (const Point& point : c.points)
            map().occupiedPoints.push_back(OccupiedPoint{uids[point.owner], 22.0f + point.dx, 20.0f});
        std::vector<std::string> expected;
        if (c.firstSent)
            expected.push_back(repairSentTo(*one, *hurt));
        if (c.secondSent)
            expected.push_back(repairSentTo(*two, *hurt));
        EXPECT_EQ(sorted(runRepair()), sorted(expected));
    }
    map().occupiedPoints.clear();
}

TEST_F(FireRepairTaskTest, whatChangesBetweenStartAndPerformIsCheckedAgain) {
    using Change = void (*)(FireRepairBuilding&, const std::shared_ptr<Human>&, GameMap&);
    struct Case {
        const char* name;
        Change change;
        bool fireSends;
        bool repairSends;
    };
    const Case cases[] = {
        {"unchanged", [](FireRepairBuilding&, const std::shared_ptr<Human>&, GameMap&) {}, true, true},
        {"fire out or repaired",
         [](FireRepairBuilding& b, const std::shared_ptr<Human>&, GameMap&) {
             b.resetWorkStatus(BURNING);
             b.setDurability(b.getDurabilityMax());
         },
         true, false},
        {"caught fire",
         [](FireRepairBuilding& b, const std::shared_ptr<Human>&, GameMap&) { b.setWorkStatus(BURNING); }, true,
         false},
        {"steered by the player",
         [](FireRepairBuilding&, const std::shared_ptr<Human>& who, GameMap&) {
             Game::instance().setControlledCitizen(who);
         },
         false, false},
        {"took a pile",
         [](FireRepairBuilding&, const std::shared_ptr<Human>& who, GameMap& map) {
             auto pile = std::make_shared<ResourceOut>(D3DXVECTOR2(30.0f, 30.0f), ResourceList{{"water", 2}});
             map.queueResourceOut(pile, 0);
             map.addQueuedResourceOuts();
             map.reserveHolderTransportStorage(pile->getUID(), who->getUID());
         },
         true, false},
    };
    waterBarn(20.0f, 25.0f);
    auto building = site(20.0f, 20.0f, 21.0f, 20.0f);
    auto who = citizen(24.0f, 20.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool fire : {true, false}) {
            building->setDurability(building->getDurabilityMax() - 1);
            if (fire)
                building->setWorkStatus(BURNING);
            else
                building->resetWorkStatus(BURNING);
            GameMapTask& task = fire ? static_cast<GameMapTask&>(map().extinguishingTask)
                                     : static_cast<GameMapTask&>(map().repairTask);
            task.start();
            ASSERT_EQ(task.getPaths().size(), 1u);
            c.change(*building, who, map());
            task.perform();
            EXPECT_TRUE(task.getPaths().empty());
            const bool sends = fire ? c.fireSends : c.repairSends;
            const std::string expected = fire ? fireSentTo(*who, *building) : repairSentTo(*who, *building);
            EXPECT_EQ(takeSent(), sends ? std::vector<std::string>{expected} : std::vector<std::string>{})
                << (fire ? "fire" : "repair");
            Game::instance().setControlledCitizen(nullptr);
            map().unreserveHolderTransportStorage(who->getUID());
        }
    }
}

TEST_F(FireRepairTaskTest, onlyTheTenNearestCandidatesGetPaths) {
    auto hurt = damaged(10.0f, 30.0f, 10.0f, 31.0f);
    std::vector<std::shared_ptr<Human>> crowd;
    for (int i = 0; i < 12; ++i)
        crowd.push_back(citizen(12.0f + static_cast<float>(i), 30.0f));
    std::vector<std::string> expected;
    for (int i = 0; i < 10; ++i)
        expected.push_back(repairSentTo(*crowd[static_cast<size_t>(i)], *hurt));
    EXPECT_EQ(sorted(runRepair()), sorted(expected));
    EXPECT_EQ(pathsTaskRecords[PATH_TASK_REPAIR].pathCount, 12u);
}

TEST_F(FireRepairTaskTest, theSliceSendsFirefightersAlwaysAndRepairersOnlyInSlicesWithTime) {
    auto fire = burning(20.0f, 20.0f, 21.0f, 20.0f);
    auto hurt = damaged(30.0f, 20.0f, 31.0f, 20.0f);
    waterBarn(20.0f, 25.0f);
    auto who = citizen(25.0f, 20.0f);
    map().update(0, 16, false);
    EXPECT_EQ(takeSent(), (std::vector<std::string>{fireSentTo(*who, *fire)}));
    map().update(100, 16, false);
    EXPECT_EQ(takeSent(), (std::vector<std::string>{fireSentTo(*who, *fire), repairSentTo(*who, *hurt)}));
}

} // namespace
