// A building's element written and read back into a twin: the values a save keeps come back
// as they were, not as a shortened text of them nor cut to what the building holds before its
// flags are read.
#include "tests/game/world/LiveWorldTestSupport.h"

#include <game/buildings/Building.h>
#include <game/buildings/TerramorphingCell.h>
#include <game/config/BuildingConfig.h>
#include <game/config/BuildingType.h>
#include <game/config/GameConfig.h>
#include <game/world/BaseObject.h>

#include <pugixml.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using namespace QNL;

namespace buildingroundtriptest {

BuildingConfig roundTripKind(const std::string& name, uint32_t buildersMax, const std::string& upgrade) {
    BuildingConfig kind;
    kind.name = name;
    kind.type = House;
    kind.width = 3;
    kind.length = 3;
    kind.buildTime = 50;
    kind.durability = 7;
    kind.workersMax = 5;
    kind.buildersMax = buildersMax;
    kind.capacity = 5;
    kind.upgrade = upgrade;
    return kind;
}

class BuildingRoundTripTest : public livetest::LiveWorldTest {
protected:
    BuildingRoundTripTest() : savedBuildingCfgs(GameConfig::getInstance()->buildingCfgs) {
        // A cottage upgrades to a manor, which takes one builder more.
        kinds["Cottage"] = roundTripKind("Cottage", 3, "Manor");
        kinds["Manor"] = roundTripKind("Manor", 4, "");
        GameConfig::getInstance()->buildingCfgs = &kinds;
    }
    ~BuildingRoundTripTest() override { GameConfig::getInstance()->buildingCfgs = savedBuildingCfgs; }

    std::shared_ptr<Building> makeCottage(ObjectUID uid) {
        auto cottage = std::make_shared<Building>(&kinds.at("Cottage"), D3DXVECTOR2(20.5f, 30.25f), uid, 1, 1, 0.0f);
        cottage->initBuilding();
        return cottage;
    }

    // A terramorphing area (no configuration) of 5 by 5 cells, as the map's load makes one.
    static std::shared_ptr<Building> makeArea(ObjectUID uid) {
        auto area = std::make_shared<Building>(nullptr, D3DXVECTOR2(20.5f, 30.25f), uid, 5, 5, 0.0f);
        area->initBuilding();
        return area;
    }

    BuildingCfgs kinds;
    BuildingCfgs* savedBuildingCfgs;
};

TEST_F(BuildingRoundTripTest, terramorphingHeightsComeBackExactly) {
    auto original = makeArea(0);
    original->setState(BUILDING_CONSTRUCTION);
    const BuildingArea& area = original->area;
    ASSERT_GT(area.x1, area.x0 + 1);
    ASSERT_GT(area.y1, area.y0 + 1);
    // Heights that six significant digits cannot hold (one of them by more than the 0.0001
    // under which a vertex counts as levelled), and two that they can.
    original->terramorphingCells = {{12.3456789f, 3.14159274f, 0.0f, area.x0 + 1, area.y0 + 1},
                                    {-0.000123456791f, 123.456703f, 0.0f, area.x0 + 2, area.y0 + 1},
                                    {2.5f, -1.25f, 0.0f, area.x1, area.y1}};
    pugi::xml_document document;
    pugi::xml_node b = document.append_child("b");
    original->save(b);
    auto twin = makeArea(original->getUID());
    twin->load(b, 10);
    ASSERT_EQ(twin->terramorphingCells.size(), original->terramorphingCells.size());
    for (size_t i = 0; i < original->terramorphingCells.size(); ++i) {
        const TerramorphingCell& saved = original->terramorphingCells[i];
        const TerramorphingCell& loaded = twin->terramorphingCells[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(loaded.x, saved.x);
        EXPECT_EQ(loaded.y, saved.y);
        EXPECT_EQ(loaded.startHeight, saved.startHeight);
        EXPECT_EQ(loaded.targetHeight, saved.targetHeight);
    }
}

TEST_F(BuildingRoundTripTest, anUpgradeKeepsTheBuilderPlacesOfTheKindItLeadsTo) {
    // The flag of the upgrade, then of its revert.
    for (const uint32_t flag : {static_cast<uint32_t>(UPGRADING), static_cast<uint32_t>(REVERTING)}) {
        SCOPED_TRACE(flag);
        auto original = makeCottage(0);
        original->setState(BUILDING_CONSTRUCTION);
        original->setFlag(flag);
        original->resetMaxWorkerCount();
        ASSERT_EQ(original->maxWorkerCount, 4u);
        pugi::xml_document document;
        pugi::xml_node b = document.append_child("b");
        original->save(b);
        auto twin = makeCottage(original->getUID());
        twin->load(b, 10);
        EXPECT_TRUE(twin->hasFlag(flag));
        EXPECT_EQ(twin->maxWorkerCount, 4u);
        EXPECT_EQ(twin->getGlobalMaxWorkerCount(), 4u);
    }
}

TEST_F(BuildingRoundTripTest, aBurningBuildingKeepsItsFireSpreadCountdown) {
    auto original = makeCottage(0);
    original->setState(BUILDING_BUILT);
    original->setFlag(BURNING);
    original->fireSpreadTimer = 13579;
    original->fireTime = 250;
    pugi::xml_document document;
    pugi::xml_node b = document.append_child("b");
    original->save(b);
    auto twin = makeCottage(original->getUID());
    twin->load(b, 10);
    EXPECT_TRUE(twin->hasFlag(BURNING));
    EXPECT_EQ(twin->fireSpreadTimer.load(), 13579u);
    EXPECT_EQ(twin->fireTime.load(), 250u);

    // A save written without the countdown: the fire spreads at the first tick, as before.
    b.remove_attribute("fire_spread_timer");
    auto older = makeCottage(original->getUID());
    older->load(b, 10);
    EXPECT_TRUE(older->hasFlag(BURNING));
    EXPECT_EQ(older->fireSpreadTimer.load(), 0u);
}

} // namespace buildingroundtriptest
