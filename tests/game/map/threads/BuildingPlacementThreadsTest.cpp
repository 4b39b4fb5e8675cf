// Scripts place buildings and roads on the workers while other objects there read the two
// lists: a building's in the map step's "buildings" batch, a wild animal's in the planning of
// the world-update graph. The lists do not change under the readers, each placement is found
// by its UID at once and joins its list, in UID order, once the step's batches or the graph
// are done (a road object leaves its list again in the step once its cell is a road). Two
// placers at once clear and claim the same ground.
#include "tests/support/BuildingTickTestSupport.h"

#include <Navigation/PathfindingA.h>
#include <engine/jobs/JobTemplates.h>
#include <engine/jobs/TaskManager.h>
#include <game/map/BatchWork.h>
#include <game/terrain/GameGeometry.h>
#include <game/world/GameFrameUpdate.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace QNL;
using namespace QNL::ticktest;

namespace {

constexpr uint32_t readsPerCall = 200;

// Reads both lists as the map's queries do on a worker.
void readBuildingLists(std::atomic<uint32_t>& reads) {
    const GameMap* map = GameMap::getInstance();
    for (uint32_t i = 0; i < readsPerCall; ++i) {
        GameMap::BuildingVector works;
        map->collectBuildingsByType(Work, false, BUILDING_BUILT, works);
        if (!map->findBuilding(0xFFFFFFF0u))
            ++reads;
    }
}

// Reads the lists in its every update.
class ListReader : public Building {
public:
    explicit ListReader(const BuildingConfig* config) : Building(config, D3DXVECTOR2(3.0f, 3.0f), 0, 1, 1, 0.0f) {}

    void doGameUpdate(uint64_t) override { readBuildingLists(reads); }

    std::atomic<uint32_t> reads{0};
};

// Reads the lists before each planning, which runs its script's update.
class ListReadingAnimal : public Animal {
public:
    using Animal::Animal;

    void planTasks() override {
        readBuildingLists(reads);
        Animal::planTasks();
    }

    std::atomic<uint32_t> reads{0};
};

// A script class whose update places a hut and a road on a row of the land and asks for each
// by its UID, "perUpdate" times (once when unset); with "placerUid" set, only that object's
// update places.
std::string placingClassScript(const std::string& name, const std::string& base, int funcBitMask) {
    return "placed, foundAtOnce = 0, 0\n" + name + " = regMeta('" + name + "', " + base + ")\n" + name +
           ".getFuncBitMask = function(self) return " + std::to_string(funcBitMask) + " end\n" + name +
           R"(.update = function(self)
            if placerUid and self:getUID() ~= placerUid then return end
            local map = getGameMap()
            for i = 1, perUpdate or 1 do
                local x = 2 + placed
                local hut = map:createBuilding('Hut', x + 0.5, 40.5, 0, 1, 1, nil, 0)
                local road = map:createBuilding('Path', x + 0.5, 44.5, 0, 1, 1, nil, 0)
                placed = placed + 1
                local h, r = map:getBuilding(hut:getUID()), map:getBuilding(road:getUID())
                if h and r and h:getUID() == hut:getUID() and r:getUID() == road:getUID() then
                    foundAtOnce = foundAtOnce + 1
                end
            end
        end
    )";
}

class BuildingPlacementThreadsTest : public BuildingTickTest {
protected:
    // Every worker runs the placer's script on a script thread state of its own.
    static void SetUpTestSuite() { luaThreadStates = TaskManager::getInstance()->workerCount; }
    static void TearDownTestSuite() { luaThreadStates = 1; }

    BuildingPlacementThreadsTest() {
        hut.name = "Hut";
        hut.luaClass = "Quiet";
        hut.type = House;
        path.name = "Path";
        path.luaClass = "Quiet";
        path.type = Road;
        placer.name = "Placer";
        placer.luaClass = "Placer";
        placer.type = Work;
        kinds["Hut"] = hut;
        kinds["Path"] = path;
        GameConfig::getInstance()->buildingCfgs = &kinds;
    }
    // The map's buildings use the kinds: the map goes first, its icons given back as the
    // frame does before a level goes.
    ~BuildingPlacementThreadsTest() override {
        for (const ObjectList<Building>* list : {&GameMap::getInstance()->getBuildings(), &GameMap::getInstance()->getRoads()})
            for (const std::shared_ptr<Building>& building : *list)
                building->releaseIcons();
        releaseWorld();
        GameConfig::getInstance()->buildingCfgs = nullptr;
    }

    // The placements are all found at once and have joined the lists, both in UID order.
    void expectPlacementsJoined(int placements, size_t buildingsBefore) {
        runScript("assert(placed == " + std::to_string(placements) + ", 'placed: ' .. placed)");
        runScript("assert(foundAtOnce == placed, 'found at once: ' .. foundAtOnce)");
        GameMap* map = GameMap::getInstance();
        EXPECT_EQ(map->heldPlacementCount(), 0u);
        ASSERT_EQ(map->getBuildings().size(), buildingsBefore + static_cast<size_t>(placements));
        const auto byUid = [](const std::shared_ptr<Building>& a, const std::shared_ptr<Building>& b) {
            return a->getUID() < b->getUID();
        };
        EXPECT_TRUE(std::is_sorted(map->getBuildings().begin(), map->getBuildings().end(), byUid));
        EXPECT_TRUE(std::is_sorted(map->getRoads().begin(), map->getRoads().end(), byUid));
        const auto huts = std::count_if(map->getBuildings().begin(), map->getBuildings().end(),
                                        [](const std::shared_ptr<Building>& b) { return b->getType() == House; });
        EXPECT_EQ(huts, placements);
    }

    // Full grass everywhere, before any placement.
    static void growFullGrass() {
        std::vector<uint8_t>& grass = GameMap::getInstance()->getGrassHeightMap();
        ASSERT_EQ(grass.size(), 64u * 64u);
        std::fill(grass.begin(), grass.end(), uint8_t{255});
    }

    // The placed row's cells have no grass, no undergrowth and are building cells; the cells
    // beside it keep their grass.
    static void expectPlacedRowGround() {
        GameMap* map = GameMap::getInstance();
        const std::vector<uint8_t>& grass = map->getGrassHeightMap();
        for (int x = 2; x <= 11; ++x) {
            EXPECT_EQ(grass[static_cast<size_t>(40 * 64 + x)], 0) << x;
            EXPECT_TRUE(map->isNoUndergrowth(x, 40)) << x;
            EXPECT_EQ(map->getPathfinder()->getCellType(x, 40), PathfindingA::cellBuilding) << x;
        }
        EXPECT_EQ(grass[40 * 64 + 13], 255);
        EXPECT_EQ(grass[38 * 64 + 5], 255);
    }

    BuildingConfig hut, path, placer;
    BuildingCfgs kinds;
    AnimalConfig beast = livetest::makeKind("beast", "PlacingBeast", true);
};

TEST_F(BuildingPlacementThreadsTest, placementsOfABatchJoinTheListsAfterItWhileTheOtherWorkersReadThem) {
    runScript(placingClassScript("Placer", "Building", 64));
    GameMap* map = GameMap::getInstance();
    std::vector<std::shared_ptr<ListReader>> readers;
    for (int i = 0; i < 40; ++i) {
        readers.push_back(std::make_shared<ListReader>(&shop));
        readers.back()->setCurrentState(BUILDING_BUILT);
        map->addBuilding(readers.back());
    }
    makeBuilding(&placer, 30.0f, 30.0f, BUILDING_BUILT);
    const size_t before = map->getBuildings().size();

    constexpr int slices = 8;
    for (int s = 0; s < slices; ++s)
        map->update(1000, 1000, false);

    expectPlacementsJoined(slices, before);
    uint32_t reads = 0;
    for (const auto& reader : readers)
        reads += reader->reads.load();
    EXPECT_EQ(reads, 40u * readsPerCall * slices);
}

TEST_F(BuildingPlacementThreadsTest, placementsOfTheWildAnimalsJoinTheListsAfterTheGraphWhileTheOtherAnimalsReadThem) {
    runScript(placingClassScript("PlacingBeast", "Animal", static_cast<int>(Animal::updateCallbackBit)));
    runScript("PlacingBeast.init = function(self, data) end");
    // Enough animals for two planning jobs. One of them places (two placements at once are
    // not what this test is about); the others read.
    constexpr int count = static_cast<int>(2 * BatchWork::livePlanGrain) + 2;
    constexpr int perUpdate = 10;
    GameMap* map = GameMap::getInstance();
    std::vector<std::shared_ptr<ListReadingAnimal>> animals;
    for (int i = 0; i < count; ++i) {
        animals.push_back(std::make_shared<ListReadingAnimal>(false, 5, &beast, "born"));
        const D3DXVECTOR3 at(2.0f + static_cast<float>(i % 60), 0.0f, 10.0f + static_cast<float>(i / 60));
        ASSERT_TRUE(animals.back()->initFromConfig(at));
        map->insertAnimal(animals.back());
    }
    ASSERT_EQ(map->getWildAnimals().size(), animals.size());
    runScript("perUpdate, placerUid = " + std::to_string(perUpdate) + ", " +
              std::to_string(animals[count / 4]->getUID()));
    const size_t before = map->getBuildings().size();

    // The graph as a large settlement runs it, frame after frame.
    setFrameGraphAlwaysOnWorkers(true);
    constexpr int frames = 3;
    for (int f = 0; f < frames; ++f) {
        startGameFrameUpdate(1000, 16);
        getFrameUpdateEndJob()->wait();
    }
    setFrameGraphAlwaysOnWorkers(false);

    expectPlacementsJoined(frames * perUpdate, before);
    uint32_t reads = 0;
    for (const auto& animal : animals)
        reads += animal->reads.load();
    EXPECT_EQ(reads, static_cast<uint32_t>(animals.size()) * readsPerCall * frames);
}

// Two placers on the workers (two scripts' updates, say) place the same row of huts at the same
// moment: each clears and claims the same ground.
TEST_F(BuildingPlacementThreadsTest, twoPlacersOnTheWorkersClaimTheSameGroundAtOnce) {
    growFullGrass();
    GameMap* map = GameMap::getInstance();
    std::atomic<int> arrived{0};
    const auto placeRow = [map, &arrived](int) {
        arrived.fetch_add(1);
        while (arrived.load() < 2)
            std::this_thread::yield();
        for (int x = 2; x <= 11; ++x)
            map->createBuilding("Hut", D3DXVECTOR2(static_cast<float>(x) + 0.5f, 40.5f), 0.0f, 1, 1);
    };
    std::vector<std::shared_ptr<AsyncJob>> placers;
    for (int i = 0; i < 2; ++i)
        placers.push_back(std::make_shared<AsynJobRunFunc<int>>("place row", placeRow, i));
    map->holdPlacements();
    TaskManager::getInstance()->addTasks(placers);
    TaskManager::getInstance()->runTasksAndWait(placers);
    map->releasePlacements();

    EXPECT_EQ(map->getBuildings().size(), 20u);
    expectPlacedRowGround();
}

// A site that changes its state on one worker (its construction begins, say) claims its cells
// again while a placer on another worker places the row over them.
TEST_F(BuildingPlacementThreadsTest, aSiteClaimingItsCellsAgainAndAPlacerOverItWriteTheCellsInTurn) {
    GameMap* map = GameMap::getInstance();
    const std::shared_ptr<Building> site = map->createBuilding("Hut", D3DXVECTOR2(5.5f, 40.5f), 0.0f, 1, 1);
    ASSERT_TRUE(site);
    std::atomic<int> arrived{0};
    const auto atStart = [&arrived] {
        arrived.fetch_add(1);
        while (arrived.load() < 2)
            std::this_thread::yield();
    };
    const auto placeRow = [map, &atStart](int) {
        atStart();
        for (int x = 2; x <= 11; ++x)
            map->createBuilding("Hut", D3DXVECTOR2(static_cast<float>(x) + 0.5f, 40.5f), 0.0f, 1, 1);
    };
    const auto claimAgain = [&site, &atStart](int) {
        atStart();
        for (int i = 0; i < 50; ++i)
            updateBuildingCells(*site, true);
    };
    const std::vector<std::shared_ptr<AsyncJob>> jobs{
        std::make_shared<AsynJobRunFunc<int>>("place row", placeRow, 0),
        std::make_shared<AsynJobRunFunc<int>>("claim again", claimAgain, 0)};
    map->holdPlacements();
    TaskManager::getInstance()->addTasks(jobs);
    TaskManager::getInstance()->runTasksAndWait(jobs);
    map->releasePlacements();

    EXPECT_EQ(map->getBuildings().size(), 11u);
    for (int x = 2; x <= 11; ++x)
        EXPECT_EQ(map->getPathfinder()->getCellType(x, 40), PathfindingA::cellBuilding) << x;
}

} // namespace
