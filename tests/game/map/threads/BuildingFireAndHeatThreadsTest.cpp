// The fire that a neighbour's spread starts while the building's own update runs, and the fuel
// that residents burn at once: values the step's workers share.
#include "tests/support/DoorTestSupport.h"

#include <game/config/BuildingType.h>
#include <game/config/GameConfig.h>
#include <game/config/ResourceConfig.h>
#include <game/frame/EventSystem.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

using namespace QNL;
using namespace testsupport;

namespace {

class BuildingFireAndHeatThreadsTest : public ::testing::Test {
protected:
    BuildingFireAndHeatThreadsTest() {
        doorMakeLand(64, [](int, int) { return true; });
    }

    ~BuildingFireAndHeatThreadsTest() override {
        buildings.clear();
        doorReleaseMap();
    }

    std::shared_ptr<Building> place(const BuildingConfig* config, float x, float y) {
        buildings.push_back(doorPlaceBuilding(config, x, y, 0.0f));
        return buildings.back();
    }

    std::vector<std::shared_ptr<Building>> buildings;
};

// A burning building sets its neighbour alight from its own update while the neighbour's
// update, on another worker, burns it and puts it out with the water brought: the fire's
// timers that the ignition restarts are shared by the two workers (ThreadSanitizer tells).
TEST_F(BuildingFireAndHeatThreadsTest, aNeighboursSpreadRestartsTheFireWhileItsOwnUpdateBurnsIt) {
    BuildingConfig spreading = doorConfig("Spreading", House, 2, 2);
    spreading.extinguishCount = 1000000;
    spreading.fireRadius = 10.0f;
    spreading.fireSpreadTime = 0;
    BuildingConfig catching = doorConfig("Catching", House, 2, 2);
    catching.extinguishCount = 1;
    catching.fireSpreadTime = 30;
    catching.fireChanceBySpread = 100.0f;
    const std::shared_ptr<Building> source = place(&spreading, 20.0f, 20.0f);
    const std::shared_ptr<Building> neighbour = place(&catching, 24.0f, 20.0f);
    for (Building* building : {source.get(), neighbour.get()}) {
        building->setState(BUILDING_BUILT);
        building->durability = building->getDurabilityMax();
    }
    source->startFire();
    EventSystem::getInstance()->takeAll();

    constexpr int ticks = 2000;
    std::thread spreader([&] {
        for (int i = 0; i < ticks; ++i)
            source->updateFire(10);
    });
    for (int i = 0; i < ticks; ++i) {
        neighbour->extinguisFire();
        neighbour->updateFire(10);
    }
    spreader.join();

    EXPECT_TRUE(source->hasFlag(BURNING));
    size_t ignitions = 0;
    for (const GameEvent& event : EventSystem::getInstance()->takeAll())
        ignitions += event.id == 16 ? 1 : 0;
    EXPECT_GE(ignitions, 1u);
    EXPECT_LT(neighbour->fireTime, 500u);
}

// Two residents, updated on two workers, warm themselves at their house at once, as the
// citizens' survival update does: each asks whether the heating ran out, burns fuel when it
// did and takes the heat handed out; between the steps the house counts its heating down.
// The heating values one resident sets are read by the other (ThreadSanitizer tells).
TEST_F(BuildingFireAndHeatThreadsTest, twoResidentsWarmThemselvesAtTheirHouseAtOnce) {
    ResourceCfgs resources;
    ResourceCfgs*& shared = GameConfig::getInstance()->resourceCfgs;
    ResourceCfgs* const saved = shared;
    if (!shared)
        shared = &resources;
    ResourceConfig& coal = (*shared)["coal"];
    coal.fireTime = 40;
    coal.warm = 400;
    const BuildingConfig config = doorConfig("Heated", House, 2, 2);
    const std::shared_ptr<Building> house = place(&config, 20.0f, 20.0f);
    house->setState(BUILDING_BUILT);
    house->setCapacity(100000);
    constexpr int steps = 200;
    house->setResourceCount("coal", 2 * steps);

    uint64_t warmth[2] = {0, 0};
    for (int step = 0; step < steps; ++step) {
        const auto resident = [&house](uint64_t& taken) {
            if (house->heatingTimer == 0)
                house->consumeHeatingFuel();
            if (house->heatingTimer > 0)
                taken += house->heatTransfer;
        };
        std::thread first(resident, std::ref(warmth[0]));
        std::thread second(resident, std::ref(warmth[1]));
        first.join();
        second.join();
        house->doGameUpdate(40);
    }

    // Every step burnt exactly one coal, and both residents were warmed by it.
    EXPECT_EQ(house->getResourceCount("coal"), static_cast<unsigned>(steps));
    EXPECT_EQ(warmth[0], 10u * steps);
    EXPECT_EQ(warmth[1], 10u * steps);
    shared = saved;
}

} // namespace
