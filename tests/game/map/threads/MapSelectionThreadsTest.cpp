// The frame looks the selected object up among the map's buildings and roads while the step,
// on a worker, files buildings and roads in and takes them out; a building the step removes
// while the frame holds it dies after the step, never on the frame's thread beside it.
#include "tests/game/world/LiveWorldTestSupport.h"

#include <game/world/IconsObject.h>

#include <atomic>
#include <memory>
#include <thread>

using namespace QNL;
using namespace QNL::livetest;

namespace {

// Where the buildings of the test died.
struct Deaths {
    std::thread::id frameThread;
    std::atomic<bool> stepping{false};
    std::atomic<int> besideStep{0};
    std::atomic<int> total{0};
};

// A building that counts its deaths, and those on the frame's thread while the step runs.
class CountedBuilding : public LiveTestBuilding {
public:
    CountedBuilding(const BuildingConfig* config, Deaths& deaths) : LiveTestBuilding(config), deaths_(deaths) {}
    ~CountedBuilding() override {
        if (deaths_.stepping && std::this_thread::get_id() == deaths_.frameThread)
            ++deaths_.besideStep;
        ++deaths_.total;
    }

private:
    Deaths& deaths_;
};

class MapSelectionThreadsTest : public LiveWorldTest {
protected:
    MapSelectionThreadsTest() {
        house.name = "hall";
        road.type = Road;
        road.name = "Road";
        deaths.frameThread = std::this_thread::get_id();
    }
    // The map's objects use the configurations: they go first.
    ~MapSelectionThreadsTest() override { releaseWorld(); }

    GameMap& map() { return *GameMap::getInstance(); }

    std::shared_ptr<CountedBuilding> make(const BuildingConfig& config, int32_t x, int32_t y) {
        auto made = std::make_shared<CountedBuilding>(&config, deaths);
        made->setPos(D3DXVECTOR2(static_cast<float>(x), static_cast<float>(y)));
        made->setCellArea(x, y, x, y);
        made->setCurrentState(BUILDING_BUILT);
        return made;
    }

    // One step's share of the lists' changes: buildings with icons and roads filed in, then
    // taken out by the removal step, which drops the last shares of them.
    void stepChanges() {
        for (int i = 0; i < 6; ++i) {
            const std::shared_ptr<CountedBuilding> building = make(house, 30 + i, 30);
            building->getIcons();
            map().addBuilding(building);
            const std::shared_ptr<CountedBuilding> path = make(road, 30 + i, 32);
            map().addRoad(path);
            map().queueBuildingRemoval(building);
            map().queueBuildingRemoval(path);
        }
        map().realRemoveBuildings();
    }

    // What the frame's selection stage does beside the step.
    std::shared_ptr<Building> frameLookup(uint32_t uid) { return map().findBuildingLocked(uid); }
    // The end of the frame's stages: its share of the selection is kept past the step.
    void frameEnd(std::shared_ptr<Building> selection) { map().keepUntilAfterStep(std::move(selection)); }
    // What the frame does once it has waited for the step.
    void afterStep() {
        map().releaseKeptBuildings();
        map().deleteIconsObjects();
    }

    BuildingConfig house, road;
    Deaths deaths;
};

TEST_F(MapSelectionThreadsTest, theSelectionIsLookedUpWhileTheStepChangesTheLists) {
    // Above every UID made later: the step's insertions move them.
    const std::shared_ptr<CountedBuilding> hall = make(house, 10, 10), path = make(road, 10, 12);
    hall->setUID(1u << 30);
    path->setUID((1u << 30) + 1);
    map().addBuilding(hall);
    map().addRoad(path);
    const uint32_t citizenUid = (1u << 30) + 2;
    int found = 0, lookups = 0;
    for (int round = 0; round < 100; ++round) {
        std::atomic<bool> stepping{true};
        std::thread step([&] {
            stepChanges();
            stepping = false;
        });
        while (stepping) {
            ++lookups;
            const std::shared_ptr<Building> building = frameLookup(hall->getUID());
            const std::shared_ptr<Building> standingRoad = frameLookup(path->getUID());
            found += building == hall && standingRoad == path;
            EXPECT_EQ(frameLookup(citizenUid), nullptr);
        }
        step.join();
        afterStep();
    }
    EXPECT_EQ(found, lookups);
    EXPECT_EQ(map().getBuildings().size(), 1u);
    EXPECT_EQ(map().getRoads().size(), 1u);
}

TEST_F(MapSelectionThreadsTest, aSelectedBuildingTheStepRemovesDiesAfterTheStep) {
    const int64_t icons = IconsObject::liveCount.load();
    constexpr int rounds = 50;
    for (int round = 0; round < rounds; ++round) {
        std::shared_ptr<Building> selected = make(house, 20, 20);
        selected->getIcons();
        map().addBuilding(selected);
        const uint32_t uid = selected->getUID();
        map().queueBuildingRemoval(selected);
        selected.reset();
        std::atomic<bool> held{false}, removed{false};
        deaths.stepping = true;
        std::thread step([&] {
            while (!held)
                std::this_thread::yield();
            // The frame's share of the selection is its last one from here on.
            map().realRemoveBuildings();
            removed = true;
            stepChanges();
        });
        std::shared_ptr<Building> selection = frameLookup(uid);
        EXPECT_NE(selection, nullptr);
        held = true;
        while (!removed)
            std::this_thread::yield();
        EXPECT_EQ(frameLookup(uid), nullptr);
        // Beside the rest of the step; no lock of the frame's orders it against the step's.
        frameEnd(std::move(selection));
        step.join();
        deaths.stepping = false;
        afterStep();
    }
    EXPECT_EQ(deaths.besideStep.load(), 0) << "no building dies on the frame's thread beside the step";
    EXPECT_EQ(deaths.total.load(), rounds * 13);
    EXPECT_EQ(IconsObject::liveCount.load(), icons) << "every icon set is deleted after its step";
    EXPECT_TRUE(map().getBuildings().empty());
}

TEST_F(MapSelectionThreadsTest, iconSetsHandedOverOnTwoThreadsAreAllDeleted) {
    const int64_t icons = IconsObject::liveCount.load();
    const auto handOver = [this] {
        for (int i = 0; i < 200; ++i) {
            const std::shared_ptr<CountedBuilding> building = make(house, 20, 20);
            building->getIcons();
            building->releaseIcons();
        }
    };
    std::thread step(handOver);
    handOver();
    step.join();
    EXPECT_EQ(IconsObject::liveCount.load(), icons + 400);
    map().deleteIconsObjects();
    EXPECT_EQ(IconsObject::liveCount.load(), icons);
}

} // namespace
