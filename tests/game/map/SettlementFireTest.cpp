// A burning house of a new game with the shipped scripts: the settlers near it fetch water from
// the well and put the fire out before the house burns down; with nobody near, it burns down.
#include "tests/game/map/ResourceMapTestSupport.h"
#include "tests/support/LandscapeTestSupport.h"
#include "tests/support/NewGameTestSupport.h"

#include <game/buildings/Building.h>
#include <game/buildings/Pivot.h>
#include <game/config/StartGameInfo.h>
#include <game/world/Game.h>

#include <cstdlib>
#include <memory>
#include <string>

using namespace QNL;
using namespace QNL::restest;

namespace {

class SettlementFireTest : public ResourceMapTest {
protected:
    SettlementFireTest() {
        testsupport::useLevelStartMap();
        testsupport::useShippedSettlement();
    }
    ~SettlementFireTest() override {
        std::srand(1);
        testsupport::releaseBirdFlocks();
        Game::instance().getGameInfo().setTransferData("");
        Game::instance().getGameInfo().setStartGameInfo(StartGameInfo());
    }
};

// A house burns down in 100 game seconds; the well beside it and four settlers who live in it
// put the fire out well before, a bucket a trip. The house is left standing, the well gave the
// water, and nobody is left carrying water.
TEST_F(SettlementFireTest, SettlersNearAWellPutAHouseFireOutAndWithoutThemTheHouseBurnsDown) {
    const struct {
        int citizens;
        bool saved;
    } cases[] = {{4, true}, {0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.citizens);
        Game::instance().getGameInfo().setTransferData(
            "{ settlement = { buildings = { { name = 'House', dx = -6, dy = 3, angle = 0, home = true }, "
            "{ name = 'Well', dx = 0, dy = 6, angle = 0 } }, citizens = " +
            std::to_string(c.citizens) + " } }");
        ASSERT_TRUE(testsupport::createLevelServed());
        map().addNewLiveObjects();
        ASSERT_EQ(map().getCitizens().size(), static_cast<size_t>(c.citizens));
        const std::shared_ptr<Building> house = testsupport::findBuilding("House");
        const std::shared_ptr<Building> well = testsupport::findBuilding("Well");
        ASSERT_NE(house, nullptr);
        ASSERT_NE(well, nullptr);
        // The well fills up at its first update.
        testsupport::playMildWeather(70, [](int) { return false; });
        const uint32_t full = well->getResourceCount("water");
        EXPECT_EQ(full, well->getCapacityDefault());
        house->startFire();
        ASSERT_TRUE(house->getWorkStatus(BURNING));
        bool drawn = false;
        // Three game minutes at most.
        testsupport::playMildWeather(360, [&](int) {
            drawn = drawn || well->getResourceCount("water") < full;
            return !house->getWorkStatus(BURNING);
        });
        EXPECT_FALSE(house->getWorkStatus(BURNING));
        if (c.saved) {
            EXPECT_EQ(house->getState(), BUILDING_BUILT);
            EXPECT_GT(house->getDurability(), 0u);
            EXPECT_LT(house->getDurability(), house->getDurabilityMax());
            // The damaged house keeps its model and the work places the fire fighters used.
            EXPECT_TRUE(house->getPivot("Build_1").isValid());
            EXPECT_GE(house->getExtinguishWater(), 5u);
            EXPECT_TRUE(drawn) << "the water came from the well";
        } else {
            EXPECT_EQ(house->getState(), BUILDING_RUIN);
            EXPECT_FALSE(drawn);
        }
        // The trips under way when the fire went out end with the water thrown away.
        testsupport::playMildWeather(30, [](int) { return false; });
        for (const auto& citizen : map().getCitizens())
            EXPECT_EQ(citizen->getResourceCount("water"), 0u) << citizen->getName() << " " << citizen->getTasksDescription();
    }
}

} // namespace
