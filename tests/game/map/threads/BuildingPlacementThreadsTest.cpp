// A building's script places buildings and roads in the map step's "buildings" batch while
// the other buildings of the batch read the two lists on the other workers: the lists do not
// change under the readers, each placement is found by its UID at once and joins its list,
// in UID order, once the step's batches are done (a road object leaves its list again once
// its cell is a road).
#include "tests/support/BuildingTickTestSupport.h"

#include <engine/jobs/TaskManager.h>

#include <algorithm>
#include <atomic>
#include <string>

using namespace QNL;
using namespace QNL::ticktest;

namespace {

// Reads both lists in its every update, as the map's queries do on a worker.
class ListReader : public Building {
public:
    explicit ListReader(const BuildingConfig* config) : Building(config, D3DXVECTOR2(3.0f, 3.0f), 0, 1, 1, 0.0f) {}

    void doGameUpdate(uint64_t) override {
        const GameMap* map = GameMap::getInstance();
        for (int i = 0; i < 200; ++i) {
            GameMap::BuildingVector works;
            map->collectBuildingsByType(Work, false, BUILDING_BUILT, works);
            if (!map->findBuilding(0xFFFFFFF0u))
                ++reads;
        }
    }

    std::atomic<uint32_t> reads{0};
};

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

    BuildingConfig hut, path, placer;
    BuildingCfgs kinds;
};

TEST_F(BuildingPlacementThreadsTest, placementsOfABatchJoinTheListsAfterItWhileTheOtherWorkersReadThem) {
    // Its update places a hut and a road on a row of the land and asks for each by its UID.
    runScript(R"(
        placed, foundAtOnce = 0, 0
        Placer = regMeta('Placer', Building)
        Placer.getFuncBitMask = function(self) return 64 end
        Placer.update = function(self)
            local map = getGameMap()
            local x = 2 + placed
            local hut = map:createBuilding('Hut', x + 0.5, 40.5, 0, 1, 1, nil, 0)
            local road = map:createBuilding('Path', x + 0.5, 44.5, 0, 1, 1, nil, 0)
            placed = placed + 1
            local h, r = map:getBuilding(hut:getUID()), map:getBuilding(road:getUID())
            if h and r and h:getUID() == hut:getUID() and r:getUID() == road:getUID() then
                foundAtOnce = foundAtOnce + 1
            end
        end
    )");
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

    runScript("assert(placed == " + std::to_string(slices) + ", 'placed: ' .. placed)");
    runScript("assert(foundAtOnce == placed, 'found at once: ' .. foundAtOnce)");
    EXPECT_EQ(map->heldPlacementCount(), 0u);
    ASSERT_EQ(map->getBuildings().size(), before + slices);
    const auto byUid = [](const std::shared_ptr<Building>& a, const std::shared_ptr<Building>& b) {
        return a->getUID() < b->getUID();
    };
    EXPECT_TRUE(std::is_sorted(map->getBuildings().begin(), map->getBuildings().end(), byUid));
    EXPECT_TRUE(std::is_sorted(map->getRoads().begin(), map->getRoads().end(), byUid));
    const auto huts = std::count_if(map->getBuildings().begin(), map->getBuildings().end(),
                                    [](const std::shared_ptr<Building>& b) { return b->getType() == House; });
    EXPECT_EQ(huts, slices);
    uint32_t reads = 0;
    for (const auto& reader : readers)
        reads += reader->reads.load();
    EXPECT_EQ(reads, 40u * 200u * slices);
}

} // namespace
