// A new game started without its initial buildings (the new-game window's "empty_check"): the
// shipped level director puts up only the settlement's two stores, full, and its well inside the small
// levelled start area, with the same citizens, and the game goes on from there.
#include "tests/game/map/LevelStartMapFixture.h"
#include "tests/support/LandscapeTestSupport.h"
#include "tests/support/NewGameTestSupport.h"

#include <game/actions/BuildingArea.h>
#include <game/buildings/Building.h>
#include <game/buildings/ResourceGroup.h>
#include <game/citizens/Human.h>
#include <game/config/BuildingConfig.h>
#include <game/config/GameConfig.h>
#include <game/config/GameInfo.h>
#include <game/config/StartGameInfo.h>
#include <game/map/GameMap.h>
#include <game/script/GameLuaMachine.h>
#include <game/world/Game.h>
#include <plat/d3dx.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace QNL;
using namespace QNL::restest;

namespace {

// The start area levelled for a game without its initial buildings, in cells around the start point.
constexpr float smallStartArea = 8.0f;

class StoresOnlyStartTest : public LevelStartMapTest {
protected:
    ~StoresOnlyStartTest() override {
        Game::instance().getGameInfo().setTransferData("");
    }

    // A new level of the shipped settlement with the box checked or not and the transfer data.
    bool createLevel(bool initialBuildings, const std::string& transfer) {
        testsupport::useShippedSettlement();
        Game::instance().getGameInfo().startGameInfo.hasInitialBuildings = initialBuildings;
        Game::instance().getGameInfo().setTransferData(transfer);
        return testsupport::createLevelServed();
    }

    // The level's buildings by name, sorted.
    std::string buildingNames() {
        std::vector<std::string> names;
        for (const auto& building : map().getBuildings())
            names.push_back(building->getConfig()->name);
        std::sort(names.begin(), names.end());
        std::string all;
        for (const std::string& name : names)
            all += "[" + name + "]";
        return all;
    }

    // The citizens' roles and whether each has a house, "[role home]" each, sorted.
    std::string citizens() {
        std::vector<std::string> lines;
        for (const auto& citizen : map().getCitizens())
            lines.push_back("[" + citizen->getWorkRole() + (citizen->getHouse() ? " home]" : " homeless]"));
        std::sort(lines.begin(), lines.end());
        std::string all;
        for (const std::string& line : lines)
            all += line;
        return all;
    }

    std::string lastSettlement() {
        runScript("probeSettlement = levelDirectorLastSettlement.buildings .. '/' .. levelDirectorLastSettlement.citizens");
        return GameLuaMachine::getInstance()->getGlobalString("probeSettlement");
    }

    float fromStart(float x, float y) {
        const GameMap::StartPoint start = map().getStartPoint();
        return std::hypot(x - float(start.x), y - float(start.y));
    }
};

} // namespace

// The box decides the default settlement only; a settlement named by the transfer data, or
// none, stays as asked either way. Without the buildings of the default the barn holds what
// they cost in the configuration beside the default's stock: the player can put up its two
// houses and its gatherer's hut again.
TEST_F(StoresOnlyStartTest, TheBoxLeavesOnlyTheStoresOfTheDefaultSettlementWithTheSameCitizens) {
    const std::string housed = "[ home][ home][ home][ home][builder home][builder home][gatherer home][gatherer home]";
    const std::string homeless = "[ homeless][ homeless][ homeless][ homeless][ homeless][ homeless][builder homeless]"
                                 "[builder homeless]";
    const struct {
        bool initialBuildings;
        const char* transfer;
        const char* buildings;
        std::string citizens;
        const char* last;
        std::vector<std::string> paidFor;
    } cases[] = {
        {true, "", "[Barn][Gatherer][Granary][House][House][Well]", housed, "6/8", {}},
        {false, "", "[Barn][Granary][Well]", homeless, "3/8", {"House", "House", "Gatherer"}},
        {false, "{ settlement = false }", "", "", "0/0", {}},
        {false, "{ settlement = { buildings = { { name = 'Well', dx = 0, dy = 6, angle = 0 } }, citizens = 2 } }",
         "[Well]", "[ homeless][ homeless]", "1/2", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.initialBuildings ? "initial buildings " : "no initial buildings ") + c.transfer);
        ASSERT_TRUE(createLevel(c.initialBuildings, c.transfer));
        map().addNewLiveObjects();
        EXPECT_EQ(buildingNames(), c.buildings);
        EXPECT_EQ(citizens(), c.citizens);
        EXPECT_EQ(lastSettlement(), c.last);
        const std::shared_ptr<Building> barn = testsupport::findBuilding("Barn");
        const std::shared_ptr<Building> granary = testsupport::findBuilding("Granary");
        if (barn && granary) {
            std::map<std::string, uint32_t> paid;
            for (const std::string& name : c.paidFor)
                for (const auto& [resource, amount] : GameConfig::getInstance()->getBuildingCfg(name).buildResources)
                    paid[resource] += amount;
            EXPECT_EQ(barn->getResourceCount("logs"), 80u + paid["logs"]);
            EXPECT_EQ(barn->getResourceCount("stone"), 30u + paid["stone"]);
            EXPECT_EQ(barn->getResourceCount("tools"), 24u + paid["tools"]);
            EXPECT_EQ(granary->getResourceCount("bread"), 320u);
            EXPECT_EQ(granary->getResourceCount("berries"), 120u);
        }
    }
}

// On a generated map only the cells within 8 of the start point are surely level: the stores'
// footprints and piles lie there, apart from each other and from where the citizens arrive.
TEST_F(StoresOnlyStartTest, TheStoresStandInsideTheSmallStartAreaApartFromEachOtherAndTheCitizens) {
    ASSERT_TRUE(createLevel(false, ""));
    map().addNewLiveObjects();
    const std::shared_ptr<Building> stores[] = {testsupport::findBuilding("Barn"),
                                                testsupport::findBuilding("Granary")};
    ASSERT_TRUE(stores[0] && stores[1]);
    for (const auto& store : stores) {
        SCOPED_TRACE(store->getConfig()->name);
        const BuildingArea& area = store->area;
        ASSERT_FALSE(area.isEmpty());
        for (const D3DXVECTOR2& corner : area.corners)
            EXPECT_LE(fromStart(corner.x, corner.y), smallStartArea) << corner.x << ", " << corner.y;
        ASSERT_NE(store->getOutputGroup(), nullptr);
        const D3DXVECTOR3& piles = store->getOutputGroup()->getPos();
        EXPECT_LE(fromStart(piles.x, piles.z), smallStartArea) << piles.x << ", " << piles.z;
        for (const auto& citizen : map().getCitizens())
            EXPECT_FALSE(area.containPoint(citizen->getPos())) << citizen->getName();
    }
    int shared = 0;
    for (int32_t y = stores[0]->area.y0; y <= stores[0]->area.y1; ++y)
        for (int32_t x = stores[0]->area.x0; x <= stores[0]->area.x1; ++x)
            shared += stores[0]->area.containCell(x, y) && stores[1]->area.containCell(x, y) ? 1 : 0;
    EXPECT_EQ(shared, 0);
    // The well, which the fires need, stands there too, on a cell of its own.
    const std::shared_ptr<Building> well = testsupport::findBuilding("Well");
    ASSERT_NE(well, nullptr);
    const D3DXVECTOR2 at = well->getPos();
    EXPECT_LE(fromStart(at.x, at.y), smallStartArea);
    for (const auto& store : stores)
        EXPECT_FALSE(store->area.containPoint(at)) << store->getConfig()->name;
    for (const auto& citizen : map().getCitizens())
        EXPECT_FALSE(well->area.containPoint(citizen->getPos())) << citizen->getName();
}

// The game goes on from the stores: a house the player places gets the builders and is built
// from the barn's logs and stone within ten game minutes, and the homeless move in.
TEST_F(StoresOnlyStartTest, AHouseThePlayerPlacesIsBuiltFromTheBarnsStockAndTheHomelessMoveIn) {
    ASSERT_TRUE(createLevel(false, ""));
    ASSERT_EQ(buildingNames(), "[Barn][Granary][Well]");
    const std::shared_ptr<Building> house = buildHouseFromTheBarn([this] { return citizens(); });
    ASSERT_NE(house, nullptr);
    // The homeless fill its five beds within a game minute.
    testsupport::playMildWeather(120, [&house](int) { return house->getLivingCount() == 5; });
    EXPECT_EQ(house->getLivingCount(), 5u) << citizens();
}
