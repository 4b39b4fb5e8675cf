// A small settlement of the shipped kinds driven by a script through the map's world calls for
// a few minutes of game time, frame by frame as the frame driver runs it: a house placed on
// pines and one on clear ground, finished roads crossing, a planned road and a deleted one, a
// building removed, a child queued for a move. The map's lists, queues and grids stay
// consistent all along while the citizens take their orders, and the builders build both houses.
#include "tests/game/map/ShippedWorldTestSupport.h"

#include <engine/jobs/TaskManager.h>
#include <game/render/Landscape.h>
#include <game/world/GameResourcesGrid.h>
#include <game/world/ResourceOut.h>
#include <game/world/StatusIcons.h>

#include <tolua++.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <set>
#include <string>
#include <vector>

using namespace QNL;
using namespace QNL::livetest;

namespace {

constexpr uint64_t settleFrameMs = 100;
constexpr uint64_t settleRunMs = 300000;
constexpr uint64_t settleRemoveAtMs = 30000;
constexpr float settleGround = 2.5f;

// The script's settlement: a house site on clear ground and one on two pines, a stone road
// crossed by a plain one, a planned road, a deleted one and a woodcutter that a later chunk
// removes.
const char* settleScript = R"(
    local map = getGameMap()
    plain = map:createBuilding('House', 40.5, 46.5, 0, 0, 0, nil, nil)
    site, siteName = map:createBuilding('House', 30.5, 44.5, 0, 0, 0, nil, nil)
    map:createRoad('Stone_road', 10, 36, 40, 36)
    map:createRoad('Road', 25, 30, 25, 40)
    planned = map:createBuilding('Road', 35.5, 38.5, 0, 0, 0, nil, nil)
    map:createBuilding('Road', 36.5, 38.5, 0, 0, 0, nil, nil)
    map:deleteRoad(36, 38)
    doomed = map:createBuilding('Woodcutter', 50.5, 20.5, 0, 0, 0, nil, nil)
    wrong = map:createBuilding('NoSuchKind', 20.5, 20.5, 0, 0, 0, nil, nil)
    offMap = map:findRoad(500, 3)
)";

class ScriptSettlementTest : public ShippedWorldTest {
protected:
    ScriptSettlementTest() : ShippedWorldTest(settleGround) {}

    static GameMap& map() { return *GameMap::getInstance(); }

    static std::shared_ptr<Building> built(const std::string& name, const D3DXVECTOR2& at) {
        std::shared_ptr<Building> building = map().createBuilding(name, at, 0.0f, 1, 1);
        EXPECT_TRUE(building) << name;
        if (building)
            building->instantlyBuild();
        return building;
    }

    std::shared_ptr<Human> citizen(float x, float y, const std::string& role, Building* house, uint32_t age = 25) {
        auto made = std::make_shared<Human>(true, age, &GameConfig::getInstance()->getHumanCfg("Peasant"), "");
        EXPECT_TRUE(made->initFromConfig(D3DXVECTOR3(x, settleGround, y)));
        made->setSatiety(made->getSatietyMax());
        made->setWorkRole(role);
        made->setHouse(house);
        map().insertHuman(made);
        return made;
    }

    static void frame() {
        GameTime::getInstance()->time += settleFrameMs;
        jobBigResUpdate(static_cast<uint32_t>(settleFrameMs));
        map().getPathAgentManager()->updateGrid();
        jobPathfinderUpdate(0);
        gameUpdate(settleFrameMs, settleFrameMs);
    }

    Building* scriptBuilding(const char* global) {
        lua_State* L = GameLuaMachine::getInstance()->getMainState();
        LuaMutexGuard lock(L);
        lua_getglobal(L, global);
        Building* building = lua_isnil(L, -1) ? nullptr : static_cast<Building*>(tolua_tousertype(L, -1, nullptr));
        lua_pop(L, 1);
        return building;
    }

    // The lists stay sorted and apart, every queue holds each UID once, every object's cells
    // carry its type, and the road kinds follow the cells.
    static void expectConsistent(const std::string& when) {
        SCOPED_TRACE(when);
        GameMap& m = map();
        const auto ascending = [](const ObjectList<Building>& list) {
            return std::is_sorted(list.begin(), list.end(),
                                  [](const auto& a, const auto& b) { return a->getUID() < b->getUID(); });
        };
        EXPECT_TRUE(ascending(m.getBuildings()));
        EXPECT_TRUE(ascending(m.getRoads()));
        for (const std::shared_ptr<Building>& building : m.getBuildings())
            EXPECT_NE(building->getType(), Road) << building->getName();

        const std::deque<uint32_t> construction = m.getConstructionQueue();
        EXPECT_EQ(std::set<uint32_t>(construction.begin(), construction.end()).size(), construction.size());
        std::vector<ObjectUID> removing;
        m.getRemovingResources(removing);
        std::set<ObjectUID> queued;
        {
            std::lock_guard<std::mutex> lock(m.resourcesToRemoveMutex);
            queued.insert(m.resourcesToRemove.begin(), m.resourcesToRemove.end());
            EXPECT_EQ(queued.size(), m.resourcesToRemove.size()) << "a source queued twice";
        }
        EXPECT_EQ(std::set<ObjectUID>(removing.begin(), removing.end()).size(), removing.size());
        for (const ObjectUID uid : removing)
            EXPECT_EQ(queued.count(uid), 0u) << "queued while in progress: " << uid;

        for (const std::shared_ptr<Building>& building : m.getBuildings()) {
            const BuildingArea& area = building->area;
            for (int y = area.y0; y <= area.y1; ++y)
                for (int x = area.x0; x <= area.x1; ++x) {
                    if (!area.containCell(x, y))
                        continue;
                    const uint8_t type = m.getCellType(x, y);
                    EXPECT_TRUE(type == PathfindingA::cellBuilding || type == PathfindingA::cellBuildingState2)
                        << building->getName() << " cell " << x << ", " << y << " type " << int(type);
                }
        }
        std::set<std::pair<int, int>> roadCells;
        for (const std::shared_ptr<Building>& road : m.getRoads()) {
            const uint8_t type = m.getCellType(road->area.x0, road->area.y0);
            roadCells.insert({road->area.x0, road->area.y0});
            if (road->hasFlag(REMOVED))
                EXPECT_TRUE(type == PathfindingA::cellRoad || type == PathfindingA::cellStoneRoad);
            else
                EXPECT_EQ(type, PathfindingA::cellRoadInConstruction);
        }
        Landscape& land = *m.getLandscape();
        for (int y = 0; y < 63; ++y)
            for (int x = 0; x < 63; ++x) {
                const uint8_t kind = land.getRoadType(x, y), type = m.getCellType(x, y);
                if (kind == 1 || kind == 2) {
                    EXPECT_EQ(type, kind == 1 ? PathfindingA::cellRoad : PathfindingA::cellStoneRoad)
                        << "kind " << int(kind) << " at " << x << ", " << y;
                }
                if ((type == PathfindingA::cellRoad || type == PathfindingA::cellStoneRoad) &&
                    roadCells.count({x, y}) == 0) {
                    EXPECT_EQ(kind, type == PathfindingA::cellRoad ? 1 : 2) << "cell " << x << ", " << y;
                }
            }
    }

};

TEST_F(ScriptSettlementTest, aScriptedSettlementBuildsRoadsAndRemovesWithItsMapConsistent) {
    std::vector<std::shared_ptr<Building>> houses = {built("House", D3DXVECTOR2(18.0f, 20.0f)),
                                                     built("House", D3DXVECTOR2(24.0f, 20.0f))};
    std::shared_ptr<Building> barn = built("Barn", D3DXVECTOR2(30.0f, 30.0f));
    ASSERT_TRUE(barn && houses[0] && houses[1]);
    const ObjectUID pines[] = {addGrownSource("pine", 29.4f, 43.3f), addGrownSource("pine", 31.4f, 45.1f)};
    EventSystem::getInstance()->takeAll();

    runScript(settleScript);
    Building* site = scriptBuilding("site");
    ASSERT_NE(site, nullptr);
    EXPECT_EQ(site->getWorkMode("trouble"), "2");
    for (const ObjectUID pine : pines)
        EXPECT_TRUE(map().isResourceQueuedForRemoval(pine));
    int created = 0;
    for (const GameEvent& event : EventSystem::getInstance()->takeAll())
        created += event.id == 9 && event.text == "House" && event.uid == site->getUID() ? 1 : 0;
    EXPECT_EQ(created, 1);
    const std::deque<uint32_t> queued = map().getConstructionQueue();
    EXPECT_LT(std::find(queued.begin(), queued.end(), scriptBuilding("plain")->getUID()),
              std::find(queued.begin(), queued.end(), site->getUID()));
    EXPECT_EQ(scriptBuilding("wrong"), nullptr);
    EXPECT_EQ(scriptBuilding("offMap"), nullptr);
    EXPECT_EQ(map().getCellType(25, 36), PathfindingA::cellStoneRoad) << "the crossing keeps the first road";
    EXPECT_EQ(map().getCellType(25, 31), PathfindingA::cellRoad);
    ASSERT_NE(scriptBuilding("planned"), nullptr);
    EXPECT_EQ(map().getRoads().size(), 2u) << "the deleted road leaves at the next removal step";
    Building* plain = scriptBuilding("plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getWorkMode("trouble"), "0");
    // The barn holds the materials of both houses.
    for (const auto& [name, amount] : plain->getResourcesToBuilding())
        barn->setResourceCount(name, 2 * amount);

    std::vector<std::shared_ptr<Human>> people;
    const char* roles[] = {"builder", "builder", "builder", "", "", "", "", ""};
    for (int i = 0; i < 8; ++i) {
        Building* house = houses[static_cast<size_t>(i % 2)].get();
        people.push_back(citizen(house->getPos().x + 2.5f, house->getPos().y + 0.5f * static_cast<float>(i / 2),
                                 roles[i], house));
    }
    const uint32_t childAge = GameConfig::getInstance()->getHumanCfg("Peasant").teenAge / 2;
    std::shared_ptr<Human> child = citizen(19.0f, 23.0f, "", houses[0].get(), childAge);
    const ObjectUID doomedUid = scriptBuilding("doomed")->getUID();
    const BuildingArea doomedArea = scriptBuilding("doomed")->area;

    std::srand(11);
    GameTime* clock = GameTime::getInstance();
    const uint64_t start = clock->time;
    bool removed = false;
    bool relocated = false;
    while (clock->time - start < settleRunMs) {
        frame();
        const uint64_t elapsed = clock->time - start;
        if (!removed && elapsed >= settleRemoveAtMs) {
            runScript("getGameMap():removeBuildingOnUpdate(doomed)");
            removed = true;
        }
        if (!relocated && elapsed >= 2 * settleRemoveAtMs) {
            EXPECT_TRUE(map().relocateChild(child.get(), houses[1].get()));
            EXPECT_FALSE(map().relocateChild(child.get(), houses[1].get())) << "queued once";
            relocated = true;
        }
        if (elapsed % 10000 == 0)
            expectConsistent("at " + std::to_string(elapsed) + " ms");
        if (HasFailure())
            break;
    }
    expectConsistent("at the end");
    // The builders cleared the pines and built both houses from the barn's stock; the houses
    // and the planned road left the construction queue, the road became a road cell; the
    // removal, the deletion and the scripts' roads kept their cells.
    const std::deque<uint32_t> after = map().getConstructionQueue();
    // Where the stone is, for a failure's message: carried and in piles.
    unsigned carried = 0, piled = 0;
    for (const std::shared_ptr<Human>& person : people)
        carried += person->getResourceCount("stone");
    for (const std::shared_ptr<ResourceOut>& pile : map().getResourceOuts())
        piled += pile->getResourceCount("stone");
    for (Building* building : {plain, site}) {
        ASSERT_TRUE(map().findBuilding(building->getUID()));
        EXPECT_EQ(building->getState(), BUILDING_BUILT)
            << building->getUID() << " state " << building->getState() << ", " << building->getBuildPercent()
            << "%, logs " << building->getResourceCount("logs") << ", stone " << building->getResourceCount("stone")
            << ", workers " << building->getWorkerCount() << ", barn logs " << barn->getResourceCount("logs")
            << ", stone " << barn->getResourceCount("stone") << "; stone carried " << carried << ", in piles " << piled;
        EXPECT_EQ(std::find(after.begin(), after.end(), building->getUID()), after.end());
    }
    for (const ObjectUID pine : pines)
        EXPECT_FALSE(map().bigResourceGrid->getResourceByUID(pine)) << "pine " << pine;
    EXPECT_EQ(map().getCellType(25, 36), PathfindingA::cellStoneRoad);
    EXPECT_EQ(map().getLandscape()->getRoadType(25, 36), 2);
    EXPECT_EQ(map().findRoad(35, 38), nullptr) << "the planned road was built";
    EXPECT_EQ(map().getCellType(35, 38), PathfindingA::cellRoad);
    EXPECT_EQ(map().getLandscape()->getRoadType(35, 38), 1);
    EXPECT_EQ(map().getCellType(36, 38), PathfindingA::cellFree);
    EXPECT_EQ(map().getLandscape()->getRoadType(36, 38), 0);
    EXPECT_FALSE(map().findBuilding(doomedUid));
    EXPECT_EQ(map().getCellType(doomedArea.x0, doomedArea.y0), PathfindingA::cellFree);
    EXPECT_TRUE(relocated);
}

} // namespace
