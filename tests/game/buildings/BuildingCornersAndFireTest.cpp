// The corners of the area a building clears before it is built; the fire that a neighbour's
// spread starts while the building's own update runs; the fuel that residents burn at once.
#include "tests/support/DoorTestSupport.h"

#include <game/actions/BuildingArea.h>
#include <game/config/BuildingType.h>
#include <game/config/LanguageManager.h>
#include <game/config/ResourceConfig.h>
#include <game/frame/EventSystem.h>
#include <game/ui/WindowLogs.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace QNL;
using namespace testsupport;

namespace {

class BuildingCornersAndFireTest : public ::testing::Test {
protected:
    BuildingCornersAndFireTest() {
        doorMakeLand(64, [](int, int) { return true; });
    }

    ~BuildingCornersAndFireTest() override {
        buildings.clear();
        doorReleaseMap();
    }

    std::shared_ptr<Building> place(const BuildingConfig* config, float x, float y, float angle = 0.0f) {
        buildings.push_back(doorPlaceBuilding(config, x, y, angle));
        return buildings.back();
    }

    std::vector<std::shared_ptr<Building>> buildings;
};

// Every footprint names its corners alike: 1 at the low x and low y, 2 at the low x and high y,
// 3 at the high x and low y, 4 opposite 1. A pavement's cleaning area, its bounding box widened
// by one cell on every side, keeps that naming.
TEST_F(BuildingCornersAndFireTest, thePavementsCleaningAreaNamesItsCornersAsItsFootprintDoes) {
    const BuildingConfig pavement = doorConfig("Pavement", Pavement, 4, 4);
    const BuildingConfig house = doorConfig("House", House, 4, 4);
    const struct {
        const char* name;
        const BuildingConfig* config;
        float angle;
        D3DXVECTOR2 corners[4];
    } cases[] = {
        {"house", &house, 0.0f, {{28.0f, 18.0f}, {28.0f, 22.0f}, {32.0f, 18.0f}, {32.0f, 22.0f}}},
        {"pavement", &pavement, 0.0f, {{27.0f, 17.0f}, {27.0f, 23.0f}, {33.0f, 17.0f}, {33.0f, 23.0f}}},
        // Turned by 90 degrees the same square has the same bounding box.
        {"turned pavement",
         &pavement,
         1.5707964f,
         {{27.0f, 17.0f}, {27.0f, 23.0f}, {33.0f, 17.0f}, {33.0f, 23.0f}}},
    };
    for (const auto& c : cases) {
        const BuildingArea cleaning = place(c.config, 30.0f, 20.0f, c.angle)->getCleaningArea();
        for (int corner = 1; corner <= 4; ++corner) {
            EXPECT_NEAR(cleaning.corner(corner).x, c.corners[corner - 1].x, 1e-4f)
                << c.name << " corner " << corner;
            EXPECT_NEAR(cleaning.corner(corner).y, c.corners[corner - 1].y, 1e-4f)
                << c.name << " corner " << corner;
        }
        EXPECT_TRUE(cleaning.containPoint(D3DXVECTOR2(30.0f, 20.0f))) << c.name;
    }
}

// A burning building sets its neighbour alight from its own update while the neighbour's
// update, on another worker, burns it and puts it out with the water brought: the fire's
// timers that the ignition restarts are shared by the two workers (ThreadSanitizer tells).
TEST_F(BuildingCornersAndFireTest, aNeighboursSpreadRestartsTheFireWhileItsOwnUpdateBurnsIt) {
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

// The log line of a fire is the game's text as it is, letters beyond the basic plane (which
// take two 16-bit units) among them.
TEST_F(BuildingCornersAndFireTest, theFireLogLineKeepsEveryLetterOfTheText) {
    std::map<std::wstring, LocalizedText>& texts = LanguageManager::getInstance()->keyTable;
    const std::map<std::wstring, LocalizedText> saved = texts;
    texts[L"@log_bld_fire@"] = LocalizedText{L"Fire \U0001F525 \u00e9", false};
    const auto logs = std::make_unique<WindowLogs>();
    BuildingConfig config = doorConfig("Burning", House, 2, 2);
    config.extinguishCount = 5;
    const std::shared_ptr<Building> house = place(&config, 20.0f, 20.0f);
    house->setState(BUILDING_BUILT);
    house->startFire();
    texts = saved;

    const std::vector<WindowLogs::Entry> entries = logs->entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].text, u"Fire \U0001F525 \u00e9");
}

// Two residents, updated on two workers, warm themselves at their house at once, as the
// citizens' survival update does: each asks whether the heating ran out, burns fuel when it
// did and takes the heat handed out; between the steps the house counts its heating down.
// The heating values one resident sets are read by the other (ThreadSanitizer tells).
TEST_F(BuildingCornersAndFireTest, twoResidentsWarmThemselvesAtTheirHouseAtOnce) {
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
