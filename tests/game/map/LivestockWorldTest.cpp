// A pasture's sheep eat and drink only from the pasture's stock. Through the map's own step, in
// dry weather: its shepherd fills that stock from the well and the meadow, so that its sheep live
// through twenty minutes of cold, and takes their wool to the barn; fodder in a barn comes first,
// and in frost the meadow gives none.
#include "tests/game/map/ShippedWorldTestSupport.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace QNL;
using namespace QNL::livetest;

namespace {

constexpr float pastureGround = 2.5f;
// A pasture of 14 x 14: 3 x 3 cells of the shipped size inside its border, room for four sheep.
constexpr int32_t pastureSide = 14;
constexpr uint32_t sheepCount = 4;

class LivestockWorldTest : public MildWeatherWorldTest {
protected:
    LivestockWorldTest() : MildWeatherWorldTest(pastureGround) {}

    // A built pasture with its full herd, a well, a barn and a house with bread, and one
    // shepherd; its sheep come in with the first steps.
    void settle() {
        GameMap& map = *GameMap::getInstance();
        house = worldBuilt("House", D3DXVECTOR2(18.0f, 20.0f));
        well = worldBuilt("Well", D3DXVECTOR2(30.0f, 14.0f));
        barn = worldBuilt("Barn", D3DXVECTOR2(18.0f, 40.0f));
        pasture = map.createBuilding("Pasture", D3DXVECTOR2(40.0f, 30.0f), 0.0f, pastureSide, pastureSide);
        ASSERT_TRUE(house && well && barn && pasture);
        step();
        ASSERT_TRUE(pasture->instantlyBuild());
        ASSERT_EQ(pasture->getMaxAnimalCount(), sheepCount);
        for (uint32_t i = 1; i < sheepCount; ++i)
            pasture->createAnimal();
        // The frame's update brings requested animals in; the step alone does not.
        map.addNewLiveObjects();
        ASSERT_EQ(pasture->getAnimalCount(), sheepCount);
        house->setResourceCount("bread", 40);
        worldCitizen(20.5f, 20.5f, "", house.get());
        ASSERT_TRUE(map.changeProfession("pasture", 1, pasture.get()));
        ASSERT_EQ(pasture->getWorkerCount(), 1u);
    }

    // Steps for the game milliseconds, the village's stock counted as the frame counts it; the
    // most fodder and water the pasture held meanwhile, and the most hay the barn held.
    void run(uint64_t ms) {
        GameTime* clock = GameTime::getInstance();
        const uint64_t start = clock->time;
        while (clock->time - start < ms) {
            step();
            Game::instance().getGameInfo().updateStored(static_cast<uint32_t>(stepMs));
            mostHay = std::max(mostHay, pasture->getResourceCount("hay"));
            mostWater = std::max(mostWater, pasture->getResourceCount("water"));
            mostBarnHay = std::max(mostBarnHay, barn->getResourceCount("hay"));
        }
    }

    std::shared_ptr<Building> house, well, barn, pasture;
    uint32_t mostHay = 0, mostWater = 0, mostBarnHay = 0;
};

} // namespace

TEST_F(LivestockWorldTest, AShepherdKeepsTheSheepFedAndWateredInTheColdAndTakesTheirWoolToTheBarn) {
    // Sheep grow hungry only below 5 degrees; the meadow still gives fodder above 0.
    GameTime::getInstance()->scriptTemperature = 3.0f;
    settle();
    std::vector<std::weak_ptr<LiveObject>> herd;
    for (uint32_t i = 0; i < sheepCount; ++i)
        herd.push_back(pasture->getAnimal(i));
    // Without a shepherd the herd dies within its first ten minutes.
    run(1200000);
    EXPECT_GT(mostHay, 0u) << "no fodder was ever mown";
    EXPECT_GT(mostWater, 0u) << "no water was ever brought";
    EXPECT_EQ(well->getResourceCount("water"), well->getCapacityDefault()) << "the well fills up again";
    uint32_t alive = 0;
    for (const std::weak_ptr<LiveObject>& weak : herd) {
        const std::shared_ptr<LiveObject> sheep = weak.lock();
        if (!sheep || sheep->getHealth() <= 0)
            continue;
        ++alive;
        EXPECT_GT(sheep->getSatiety(), 0u);
        EXPECT_GT(sheep->getWaterSatiety(), 0u);
    }
    EXPECT_EQ(alive, sheepCount);
    EXPECT_GE(pasture->getAnimalCount(), sheepCount);
    // Each sheep gives wool every five minutes; the stock keeps room for what has not gone yet.
    EXPECT_GT(barn->getResourceCount("furs"), 0u);
    EXPECT_LE(pasture->getResourceCount("furs"), 10u);
}

// Where the fodder comes from: a barn that holds some (more than the herd's winter fodder, so
// that no hay is made for it), else the meadow, which gives none in frost.
struct FodderCase {
    const char* what;
    float temperature;
    uint32_t barnHay;
    bool mows;
};

class LivestockFodderTest : public LivestockWorldTest, public ::testing::WithParamInterface<FodderCase> {};

TEST_P(LivestockFodderTest, TheShepherdTakesFodderFromABarnFirstAndMowsNoneInFrost) {
    const FodderCase& c = GetParam();
    GameTime::getInstance()->scriptTemperature = c.temperature;
    settle();
    barn->setResourceCount("hay", c.barnHay);
    run(300000);
    const int64_t fromBarn = std::max<int64_t>(int64_t{c.barnHay} - barn->getResourceCount("hay"), 0);
    if (c.barnHay != 0) {
        EXPECT_GT(fromBarn, 0) << "the barn's fodder is taken";
    }
    // What the stock ever held of fodder beyond what came from the barn was mown.
    EXPECT_EQ(int64_t{mostHay} > fromBarn, c.mows) << mostHay << " in stock, " << fromBarn << " from the barn";
    EXPECT_GT(mostWater, 0u);
}

INSTANTIATE_TEST_SUITE_P(Fodder, LivestockFodderTest,
                         ::testing::Values(FodderCase{"barn", 15.0f, 300, false},
                                           FodderCase{"frost", -1.0f, 0, false},
                                           FodderCase{"meadow", 15.0f, 0, true}),
                         [](const ::testing::TestParamInfo<FodderCase>& info) { return std::string(info.param.what); });

// With the pasture's stock full in mild weather the shepherd makes hay for the barns, until the
// village holds a season's fodder for the herd (25 hay a sheep), and stops there. The barn's hay
// then swings below the mark as the shepherd takes fodder from it first; its highest count tells.
// The pasture starts stocked: on a busy machine the shepherd's first trips can come late, and
// a sheep that dies meanwhile leaves a smaller herd and a lower mark.
TEST_F(LivestockWorldTest, WithItsStockFullTheShepherdMakesHayForTheBarnsUpToASeasonsFodder) {
    settle();
    pasture->setResourceCount("water", 20);
    pasture->setResourceCount("hay", 25);
    run(2400000);
    const uint32_t herd = pasture->getAnimalCount();
    ASSERT_GT(herd, 0u) << "the herd died";
    EXPECT_GE(mostBarnHay, 25 * herd) << herd << " sheep, pasture hay " << pasture->getResourceCount("hay")
                                      << ", house bread " << house->getResourceCount("bread");
    // One load of the shepherd's hands may come in past the mark of the whole herd.
    EXPECT_LE(mostBarnHay, 25 * sheepCount + 20);
    EXPECT_EQ(Game::instance().getGameInfo().getResourceStored("hay"), barn->getResourceCount("hay"));
}
