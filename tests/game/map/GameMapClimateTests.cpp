// The map's climate questions to its script, the grass grid and its regrowth, the fish grid
// with the citizens' fishing and the restocking, the level summary in the log and the
// forwarding of game events to the script and the store statistics.
#include "tests/game/world/LiveWorldTestSupport.h"
#include "tests/support/LandscapeTestSupport.h"

#include <game/render/SeaFishRender.h>

#include <game/store/StoreStatistics.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

using namespace QNL;
using namespace QNL::livetest;

namespace {

void climateSetUint(const std::string& name, uint32_t value) {
    GameParams& params = GameConfig::getInstance()->params;
    const auto& names = GameParams::uintNames;
    const auto at = std::find(names.begin(), names.end(), name);
    ASSERT_NE(at, names.end()) << name;
    params.uintValues[static_cast<size_t>(at - names.begin())] = value;
}

void climateSetFloat(const std::string& name, float value) {
    GameParams& params = GameConfig::getInstance()->params;
    const auto& names = GameParams::floatNames;
    const auto at = std::find(names.begin(), names.end(), name);
    ASSERT_NE(at, names.end()) << name;
    params.floatValues[static_cast<size_t>(at - names.begin())] = value;
}

// A seed whose third draw of rand() is `third` modulo 10001 (the restock's chance draw after
// the cell's x and y).
unsigned climateSeedWithChanceDraw(int third) {
    for (unsigned seed = 1;; ++seed) {
        std::srand(seed);
        std::rand();
        std::rand();
        if (std::rand() % 10001 == third)
            return seed;
    }
}

// The log's records as (message, "source | line").
std::vector<std::pair<std::string, std::string>> climateLogRecords() {
    std::ifstream in("log.log", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::pair<std::string, std::string>> records;
    size_t start = 0;
    for (size_t end; (end = text.find("] \n", start)) != std::string::npos; start = end + 3) {
        const std::string record = text.substr(start, end - start);
        const size_t first = record.find('\t');
        const size_t last = record.rfind("\t[");
        if (first == std::string::npos || last == std::string::npos || last < first)
            continue;
        records.emplace_back(record.substr(first + 1, last - first - 1), record.substr(last + 2));
    }
    return records;
}

class GameMapClimateTest : public LiveWorldTest {
protected:
    void SetUp() override {
        // The restocking budget carries over between levels: what earlier tests of the
        // program left is spent at once, on dry land, so no fish is set.
        if (const uint32_t rest = GameMap::getFishRestockBudget()) {
            makeLand(64, 1.0f);
            climateSetUint("fishUpdateTime", rest);
            map().jobFishes(0, 0);
            // Back to the fixture's land, whose navigation places the tests' citizens.
            testsupport::setLandHeights(64, {});
            testsupport::buildOpenNavigation();
        }
    }

    GameMap& map() { return *GameMap::getInstance(); }

    // A land of size n at one height everywhere, with every cell grassy and on the path
    // grid's open ground (type 1) unless the test says otherwise.
    void makeLand(uint16_t n, float height) {
        testsupport::setLandHeights(n, std::vector<float>(n * n, height));
        map().setGroundLayer(0, 0, n - 1, n - 1, grassLayer);
    }

    // Ground layers of the landscape's table: 3 grows grass, 0 does not.
    static constexpr uint8_t grassLayer = 3;
    static constexpr uint8_t bareLayer = 0;

    // Paints the layer of every cell of the land, row by row.
    void paintLayers(uint16_t n, const std::vector<uint8_t>& layers) {
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                map().setGroundLayer(x, y, x, y, layers[static_cast<size_t>(x) + static_cast<size_t>(y) * n]);
    }

    // The path grid's type of every cell of the land from typeAt(x, y).
    void setPathCellTypes(const std::function<uint8_t(int, int)>& typeAt) {
        PathfindingA* pathfinder = map().getPathfinder();
        for (int y = 0; y < pathfinder->getHeight(); ++y)
            for (int x = 0; x < pathfinder->getWidth(); ++x)
                pathfinder->setCellType(x, y, typeAt(x, y));
    }

    // Runs the restocking for exactly `attempts` (at least 1) attempts of 1000 budget units
    // on a land of 64 (the budget added is spawn / 64; earlier calls leave less than 1000).
    void restock(uint32_t attempts) {
        climateSetUint("fishUpdateTime", 1000);
        const uint32_t add = attempts * 1000 - GameMap::getFishRestockBudget();
        map().jobFishes(add * 64, 0);
        EXPECT_EQ(GameMap::getFishRestockBudget(), 0u);
    }

    AnimalConfig climateDeer = makeKind("deer", "Grazer", true);

    size_t fishCount() {
        size_t count = 0;
        for (uint32_t y = 0; y < map().getLandSize(); ++y)
            for (uint32_t x = 0; x < map().getLandSize(); ++x)
                count += map().hasFish(x, y) ? 1 : 0;
        return count;
    }
};

// ---- climate ----

TEST_F(GameMapClimateTest, climateQuestionsAnswerTheScriptsNumberAndZeroForAnythingElse) {
    runScript(R"(
        function GameMap:calculateTemperature(s) return s * 2 end
        function GameMap:calculateRainFall(s) if s > 10 then return '12' end end
        function GameMap:getPavementOrTerrainHeight(x, y, pavement)
            if pavement == true then return x + y * 10 end
        end)");
    EXPECT_FLOAT_EQ(map().calculateTemperature(1.5f), 3.0f);
    EXPECT_FLOAT_EQ(map().calculateRainFall(1.0f), 0.0f);  // no value
    EXPECT_FLOAT_EQ(map().calculateRainFall(11.0f), 0.0f); // a text is no number
    // Pavement: the script's height lifted by 0.05; other cell types: the terrain.
    std::vector<float> slope(65 * 65);
    for (size_t i = 0; i < slope.size(); ++i)
        slope[i] = static_cast<float>(i % 65);
    testsupport::setLandHeights(65, slope);
    EXPECT_FLOAT_EQ(map().getPavementOrTerrainHeight(64, 2.0f, 3.0f), 32.05f);
    EXPECT_FLOAT_EQ(map().getPavementOrTerrainHeight(1, 2.5f, 3.0f), 2.5f);
    EXPECT_FLOAT_EQ(map().getPavementOrTerrainHeight(16, 7.25f, 3.0f), 7.25f);
    EXPECT_FLOAT_EQ(map().getPavementOrTerrainHeight(1, -1.0f, 3.0f), -10.0f);
}

// ---- grass ----

TEST_F(GameMapClimateTest, aNewLevelsGrassIsFullOnGrassyOpenGroundOnly) {
    makeLand(64, 1.0f);
    std::vector<uint8_t> layers(64 * 64, grassLayer);
    layers[1] = bareLayer;
    layers[2] = 27; // a layer beyond the table
    paintLayers(64, layers);
    setPathCellTypes([](int x, int y) -> uint8_t { return x < 4 && y < 1 ? 1 : (x < 5 ? 64 : 1); });
    map().initGrassHeight();
    const std::vector<uint8_t>& grass = map().getGrassHeightMap();
    ASSERT_EQ(grass.size(), 64u * 64u);
    EXPECT_EQ(&grass, map().getUserMap("grassHeight"));
    EXPECT_EQ((std::vector<int>{grass[0], grass[1], grass[2], grass[3], grass[4]}), (std::vector<int>{255, 0, 0, 255, 0}));
    EXPECT_EQ(grass[64 + 4], 0);   // a paved cell
    EXPECT_EQ(grass[64 + 5], 255);
}

TEST_F(GameMapClimateTest, regrowthVisitsAShareOfTheLandPerStepByItsSize) {
    const struct {
        uint16_t land;
        uint32_t perStep;
    } cases[] = {{255, 0}, {256, 1}, {512, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.land);
        // A fresh map: the grass grid is made for the land it finds.
        GameMap::destroyInstance();
        makeLand(c.land, 1.0f);
        const uint32_t before = map().getGrassUpdateCursor();
        map().growGrass(3);
        const std::vector<uint8_t>& grass = map().getGrassHeightMap();
        uint32_t grown = 0;
        for (const uint8_t height : grass)
            grown += height;
        EXPECT_EQ(map().getGrassUpdateCursor() - before, 3 * c.perStep);
        EXPECT_EQ(grown, 5 * 3 * c.perStep);
    }
}

TEST_F(GameMapClimateTest, regrowthAddsFiveBelow250AndClearsPathCells) {
    makeLand(256, 1.0f);
    std::vector<uint8_t> layers(256 * 256, grassLayer);
    layers[6] = bareLayer;
    paintLayers(256, layers);
    setPathCellTypes([](int x, int y) -> uint8_t { return x < 7 || y >= 1 ? 1 : 64; });
    std::vector<uint8_t>& grass = map().getGrassHeightMap();
    // A fresh map's cursor starts at 0: the first visit is cell 1.
    const uint8_t before[] = {0, 0, 245, 249, 250, 255, 3, 200};
    const uint8_t after[] = {0, 5, 250, 254, 250, 255, 3, 0};
    std::copy(std::begin(before), std::end(before), grass.begin());
    map().growGrass(7);
    EXPECT_EQ(std::vector<uint8_t>(grass.begin(), grass.begin() + 8), std::vector<uint8_t>(std::begin(after), std::end(after)));
    EXPECT_EQ(map().getGrassUpdateCursor(), 7u);
}

TEST_F(GameMapClimateTest, theCursorWrapsAtTheEndOfTheLand) {
    makeLand(256, 1.0f);
    map().growGrass(256 * 256 - 1);
    EXPECT_EQ(map().getGrassUpdateCursor(), 256u * 256u - 1);
    map().growGrass(2);
    EXPECT_EQ(map().getGrassUpdateCursor(), 1u);
    EXPECT_EQ(map().getGrassHeightMap()[0], 5);
    EXPECT_EQ(map().getGrassHeightMap()[1], 10); // visited in both passes
}

TEST_F(GameMapClimateTest, clearingGrassIsClampedToTheLand) {
    const struct {
        int x0, y0, x1, y1;
        size_t cleared;
    } cases[] = {
        {-5, -5, 2, 3, 12},      // raised to the first row and column
        {60, 61, 100, 100, 12},  // lowered to the last
        {10, 10, 10, 10, 1},     // corners included
        {-10, 5, -1, 9, 0},      // left of the land
        {5, -10, 9, -1, 0},      // above the land
        {5, 5, 4, 9, 0},         // empty
    };
    makeLand(64, 1.0f);
    for (const auto& c : cases) {
        map().initGrassHeight();
        map().clearGrassHeight(c.x0, c.y0, c.x1, c.y1);
        const std::vector<uint8_t>& grass = map().getGrassHeightMap();
        EXPECT_EQ(static_cast<size_t>(std::count(grass.begin(), grass.end(), uint8_t{0})), c.cleared)
            << c.x0 << "," << c.y0 << " - " << c.x1 << "," << c.y1;
    }
    map().initGrassHeight();
    map().clearGrassHeight(62, 62, 70, 70);
    EXPECT_EQ(map().getGrassHeightMap()[63 * 64 + 63], 0);
    EXPECT_EQ(map().getGrassHeightMap()[62 * 64 + 61], 255);
}

// ---- fish ----

TEST_F(GameMapClimateTest, aNewMapHasFishAtOrBelowTheWaterLevelOnly) {
    std::vector<float> heights(64 * 64, -1.0f);
    heights[3] = 0.0f;
    heights[4] = 0.01f;
    heights[64 * 2 + 7] = 5.0f;
    testsupport::setLandHeights(64, heights);
    EXPECT_EQ(fishCount(), 0u); // the land's grid starts clear
    map().calcFishBits();
    EXPECT_TRUE(map().hasFish(3, 0));
    EXPECT_FALSE(map().hasFish(4, 0));
    EXPECT_FALSE(map().hasFish(7, 2));
    EXPECT_EQ(fishCount(), 64u * 64u - 2);
}

TEST_F(GameMapClimateTest, fishingTakesAFishOnceWithinTheLandsBounds) {
    makeLand(64, -1.0f);
    map().calcFishBits();
    const float n = 64.0f;
    const struct {
        float x, y;
        bool caught;
    } cases[] = {
        {n - 0.1f, 10.0f, true}, {10.0f, n - 0.1f, true}, {n - 0.05f, 20.0f, false}, {20.0f, n - 0.05f, false},
        {-0.01f, 5.0f, false},   {0.0f, 0.0f, true},      {5.7f, 6.9f, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(map().fishing(D3DXVECTOR2(c.x, c.y)), c.caught) << c.x << "," << c.y;
    // Found once: the cell (5, 6) is empty now, whatever the point within it.
    EXPECT_FALSE(map().hasFish(5, 6));
    EXPECT_FALSE(map().fishing(D3DXVECTOR2(5.1f, 6.2f)));
    EXPECT_FALSE(map().hasFish(63, 10));
    EXPECT_TRUE(map().hasFish(63, 20));
}

TEST_F(GameMapClimateTest, dryAndStockedCellsSpendBudgetAndDrawNoChance) {
    for (const float height : {2.0f, -1.0f}) {
        SCOPED_TRACE(height);
        makeLand(64, height);
        map().calcFishBits(); // dry: no fish; wet: a fish everywhere
        const size_t fish = fishCount();
        std::srand(77);
        std::vector<int> draws;
        for (int i = 0; i < 11; ++i)
            draws.push_back(std::rand());
        std::srand(77);
        restock(5);
        // Two draws (x, y) per attempt, none for the chance.
        EXPECT_EQ(std::rand(), draws[10]);
        EXPECT_EQ(fishCount(), fish);
    }
}

TEST_F(GameMapClimateTest, restockingSetsAFishWhenTheChanceBeatsTheDraw) {
    // chance = fishMinK - fishK * h; capped at 100, and a draw of 100.00 still wins.
    const struct {
        float height, fishK, fishMinK;
        int draw;
        bool fish;
    } cases[] = {
        {-1.0f, 0.0f, 0.5f, 40, true},    {-1.0f, 0.0f, 0.5f, 60, false}, {-1.0f, 0.3f, 0.2f, 40, true},
        {-50.0f, 10.0f, 0.0f, 9999, true}, {-50.0f, 10.0f, 0.0f, 10000, false}, {0.0f, 5.0f, 0.0f, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.height << " " << c.fishK << " " << c.fishMinK << " " << c.draw);
        makeLand(64, c.height);
        climateSetFloat("fishK", c.fishK);
        climateSetFloat("fishMinK", c.fishMinK);
        const unsigned seed = climateSeedWithChanceDraw(c.draw);
        std::srand(seed);
        const uint32_t x = static_cast<uint32_t>(std::rand()) % 64;
        const uint32_t y = static_cast<uint32_t>(std::rand()) % 64;
        std::srand(seed);
        restock(1);
        EXPECT_EQ(map().hasFish(x, y), c.fish);
        EXPECT_EQ(fishCount(), c.fish ? 1u : 0u);
    }
}

TEST_F(GameMapClimateTest, theRestockBudgetGrowsWithTheLandAndTheTimeAndCarriesOver) {
    makeLand(64, 1.0f);
    climateSetUint("fishUpdateTime", 1000);
    restock(1);
    const float phase = map().getSeaFish().getFish(0).phase;
    map().jobFishes(64 * 999, 25);
    EXPECT_EQ(GameMap::getFishRestockBudget(), 999u);
    // 25 ms of the sea fish's 2-second legs.
    EXPECT_NEAR(std::fmod(map().getSeaFish().getFish(0).phase - phase + 1.0f, 1.0f), 0.0125f, 1e-6f);
    map().jobFishes(64 * 3, 0);
    EXPECT_EQ(GameMap::getFishRestockBudget(), 2u);
    // N * N * spawn wraps in 32 bits before the shift: 4096 * 2^20 is 0.
    map().jobFishes(1u << 20, 0);
    EXPECT_EQ(GameMap::getFishRestockBudget(), 2u);
}

// ---- level summary ----

TEST_F(GameMapClimateTest, theLevelSummaryIsWrittenAsLines107To115OfGameMap) {
    map().insertHuman(makeCitizen(nullptr, 5.0f, 5.0f));
    map().insertHuman(makeCitizen(nullptr, 6.0f, 5.0f));
    map().insertAnimal(makeAnimal(climateDeer, 7.0f, 7.0f));
    makeHouse(10.0f, 10.0f);
    GameTime::getInstance()->time = 3ull * 12000000 + 11999999;
    Game::instance().getGameInfo().startGameInfo.disastersModeActive = false;
    setMasterUid(4242);
    openLogFile();
    map().printLevelInfo();
    const auto records = climateLogRecords();
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"LEVEL INFO:", "GameMap | 107"},
        {"\tfullscreen mode: 0", "GameMap | 108"},
        {"\tlevel uid: 4242", "GameMap | 109"},
        {"\tdisasters: 0", "GameMap | 110"},
        {"\tyear: 3", "GameMap | 111"},
        {"\tcitizens: 2, strangers: 0", "GameMap | 112"},
        {"\tanimals: 0, wild animals: 1", "GameMap | 113"},
        {"\tbuildings: 1, roads: 0", "GameMap | 114"},
        {"\tgrowing resources: 0, small resources: 0, big resources: 0", "GameMap | 115"},
    };
    EXPECT_EQ(records, expected);
    Game::instance().getGameInfo().startGameInfo.disastersModeActive = true;
}

// ---- events ----

TEST_F(GameMapClimateTest, eventsReachOnEventByTheirListenerBitAndTheTrackerAlways) {
    runScript(R"(
        heard = ''
        function onEvent(kind, text, data) heard = heard .. kind .. ':' .. text .. ':' .. tostring(data) .. ';' end)");
    map().setLuaListeners(29, true);
    map().setLuaListeners(31, true);
    map().setLuaListeners(31, false);
    map().setLuaListeners(-1, true);
    map().setLuaListeners(static_cast<int>(GameMap::luaEventListenerCount), true);
    EXPECT_FALSE(map().isLuaListener(-1));
    EXPECT_FALSE(map().isLuaListener(static_cast<int>(GameMap::luaEventListenerCount)));
    addEventUID(29, "true", 4000000000u);
    addEvent(37, "12");
    addEventUID(31, "Ann", 12);
    addEvent(100, "far");
    addEvent(29, "");
    EventSystem::getInstance()->update();
    lua_State* L = GameLuaMachine::getInstance()->getMainState();
    {
        LuaMutexGuard lock(L);
        lua_getglobal(L, "heard");
        EXPECT_STREQ(lua_tostring(L, -1), "29:true:4000000000;29::0;");
        lua_pop(L, 1);
    }
    // The store statistics see every event after the script: day 12 is the nights' count.
    EXPECT_EQ(map().steamStats[5], 12);
    // Delivered once: the queue is empty now.
    map().steamStats[5] = 0;
    EventSystem::getInstance()->update();
    EXPECT_EQ(map().steamStats[5], 0);
}

TEST_F(GameMapClimateTest, anEventPostedWhileEventsAreDeliveredWaitsForTheNextUpdate) {
    std::vector<int> delivered;
    EventSystem::getInstance()->addListener([&delivered](const GameEvent& event) {
        delivered.push_back(event.id);
        if (event.id == 5)
            addEvent(6, "again");
    });
    addEvent(5, "");
    addEvent(7, "");
    EventSystem::getInstance()->update();
    EXPECT_EQ(delivered, (std::vector<int>{5, 7}));
    EventSystem::getInstance()->update();
    EXPECT_EQ(delivered, (std::vector<int>{5, 7, 6}));
    EventSystem::destroyInstance();
}

} // namespace
