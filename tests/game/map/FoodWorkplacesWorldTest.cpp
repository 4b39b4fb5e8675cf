// The shipped workplaces that bring food in besides the gatherers, in mild dry weather, through
// the map's own step: a field whose farmers sow its cells, tend the crop while it grows and
// ripens, harvest it and carry the harvest to the granary, then clear the field for the next
// sowing, all well within a season; and a fisher's hut on a shore whose fisher takes the fish
// of the water cells to the granary.
#include "tests/game/map/ShippedWorldTestSupport.h"
#include "tests/support/NavigationTestSupport.h"

#include <game/buildings/PlantCell.h>
#include <game/config/PlantConfig.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace QNL;
using namespace QNL::livetest;

namespace {

constexpr float fieldGround = 2.5f;
// A field of 18 x 18: 4 x 4 cells of the shipped size inside its border, two farmers' work.
constexpr int32_t fieldSide = 18;
constexpr uint32_t fieldCells = 16;

class FoodWorkplacesWorldTest : public MildWeatherWorldTest {
protected:
    FoodWorkplacesWorldTest() : MildWeatherWorldTest(fieldGround) {}
};

} // namespace

TEST_F(FoodWorkplacesWorldTest, FarmersSowTendHarvestAndStoreTheCropWithinASeason) {
    GameMap& map = *GameMap::getInstance();
    const std::shared_ptr<Building> house = worldBuilt("House", D3DXVECTOR2(18.0f, 20.0f));
    const std::shared_ptr<Building> granary = worldBuilt("Granary", D3DXVECTOR2(30.0f, 30.0f));
    const std::shared_ptr<Building> field =
        map.createBuilding("Field", D3DXVECTOR2(44.0f, 24.0f), 0.0f, fieldSide, fieldSide);
    ASSERT_TRUE(house && granary && field);
    ASSERT_TRUE(field->instantlyBuild());
    ASSERT_EQ(field->GetPlantCellCount(), fieldCells);
    const PlantConfig* plant = field->getPlantCfg();
    ASSERT_NE(plant, nullptr);
    EXPECT_EQ(plant->getResourceOut(), "vegetables") << "the shipped field grows food";
    // Bread at home for the farmers' meals: what the granary gains is the field's.
    house->setResourceCount("bread", 30);
    for (int i = 0; i < 2; ++i)
        worldCitizen(20.5f, 20.5f + static_cast<float>(i), "", house.get());
    ASSERT_TRUE(map.changeProfession("farmer", 2, field.get()));
    ASSERT_EQ(field->getWorkerCount(), 2u);

    // The phases the field went through, what the granary took in, and whether a farmer ever
    // left a cell reserved that nobody works any more.
    std::vector<int32_t> phases;
    uint32_t cameIn = 0, stored = 0;
    const uint32_t crop = fieldCells * plant->resourceCount;
    std::set<uint32_t> sown;
    GameTime* clock = GameTime::getInstance();
    const uint64_t start = clock->time;
    while (clock->time - start < GameTime::seasonMs && cameIn < crop) {
        step();
        const int32_t phase = field->getPlantWorkStatus();
        if (phases.empty() || phases.back() != phase)
            phases.push_back(phase);
        for (uint32_t i = 0; i < fieldCells; ++i)
            if (field->GetPlantCell(i)->getState() != PLANT_CELL_EMPTY)
                sown.insert(i);
        const uint32_t now = granary->getResourceCount("vegetables");
        cameIn += now > stored ? now - stored : 0;
        stored = now;
    }
    std::string trail;
    for (int32_t phase : phases)
        trail += std::to_string(phase);
    EXPECT_EQ(sown.size(), fieldCells) << "phases " << trail;
    EXPECT_EQ(cameIn, crop) << "phases " << trail << " after " << (clock->time - start) / 1000 << " s";
    // Sowing, growing, ripening, harvest and clearing, in that order from the start.
    EXPECT_EQ(trail.substr(0, 5), "01234");
    for (uint32_t i = 0; i < fieldCells; ++i)
        EXPECT_NE(field->GetPlantCell(i)->getState(), PLANT_CELL_RIPE) << "cell " << i << " left unharvested";
}

TEST_F(FoodWorkplacesWorldTest, AFisherTakesTheFishOfTheWaterCellsBeforeTheShoreToTheGranary) {
    GameMap& map = *GameMap::getInstance();
    // The land east of x = 48 is under water, and only there are fish.
    constexpr uint32_t side = 64;
    constexpr int shore = 48;
    std::vector<float> heights(side * side, fieldGround);
    for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = shore; x < side; ++x)
            heights[x + y * side] = -1.0f;
    testsupport::setLandHeights(side, heights);
    testsupport::setNavigationRect(shore - 1, 0, side - 2, side - 2, false);
    map.calcFishBits();
    const auto fishLeft = [&map] {
        uint32_t count = 0;
        for (uint32_t y = 0; y < side; ++y)
            for (uint32_t x = 0; x < side; ++x)
                count += map.hasFish(x, y) ? 1 : 0;
        return count;
    };
    const uint32_t fishAtStart = fishLeft();
    ASSERT_EQ(fishAtStart, (side - shore) * side);

    const std::shared_ptr<Building> house = worldBuilt("House", D3DXVECTOR2(18.0f, 20.0f));
    const std::shared_ptr<Building> granary = worldBuilt("Granary", D3DXVECTOR2(36.0f, 38.0f));
    const std::shared_ptr<Building> hut = worldBuilt("Fisher", D3DXVECTOR2(42.0f, 30.0f));
    ASSERT_TRUE(house && granary && hut);
    house->setResourceCount("bread", 30);
    worldCitizen(20.5f, 20.5f, "", house.get());
    ASSERT_TRUE(map.changeProfession("fisher", 1, hut.get()));
    ASSERT_EQ(hut->getWorkerCount(), 1u);

    // Two full loads of the fisher's hands within twenty game minutes.
    constexpr uint32_t wanted = 20;
    uint32_t cameIn = 0, stored = 0;
    GameTime* clock = GameTime::getInstance();
    const uint64_t start = clock->time;
    while (clock->time - start < 1200000 && cameIn < wanted) {
        step();
        const uint32_t now = granary->getResourceCount("fish");
        cameIn += now > stored ? now - stored : 0;
        stored = now;
    }
    EXPECT_GE(cameIn, wanted) << "after " << (clock->time - start) / 1000 << " s";
    // Each catch of two took one cell's fish.
    EXPECT_LE(fishLeft(), fishAtStart - cameIn / 2);
}
