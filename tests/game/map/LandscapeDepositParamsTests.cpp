// The deposit maps of a new land follow the nine deposit game parameters, each map its own
// three, and the shipped parameters leave some of each deposit, ore the rarest.
#include "tests/game/script/GameLuaTestSupport.h"
#include "tests/support/GameParamsTestSupport.h"

#include <game/config/GameConfig.h>
#include <game/map/GameMap.h>
#include <game/render/Landscape.h>

#include <lua.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

using namespace QNL;

namespace {

constexpr uint16_t depositLand = 128;
constexpr uint32_t depositSeed = 4242;
const char* const depositKinds[3] = {"Ore", "Stone", "Clay"};

class LandscapeDepositParamsTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::useShippedConfig();
        hadConfig = GameConfig::hasInstance();
        saved = GameConfig::getInstance()->params;
    }
    void TearDown() override {
        GameMap::destroyInstance();
        if (hadConfig)
            GameConfig::getInstance()->params = saved;
        else
            GameConfig::destroyInstance();
    }

    static Landscape& makeLand() {
        GameMap* map = GameMap::getInstance();
        map->createLandscape(depositLand, depositSeed, 0);
        return *map->getLandscape();
    }

    // Zoom, scale and offset of each kind, in the order ore, stone, clay.
    static void setDepositParams(const std::array<std::array<float, 3>, 3>& values) {
        for (int kind = 0; kind < 3; ++kind)
            for (int i = 0; i < 3; ++i) {
                const std::string name =
                    std::string("deposit") + depositKinds[kind] + (i == 0 ? "Zoom" : i == 1 ? "Scale" : "Offset");
                ASSERT_TRUE(testsupport::setGameParamByName(GameConfig::getInstance()->params, name,
                                                            values[static_cast<size_t>(kind)][static_cast<size_t>(i)]))
                    << name;
            }
    }

    static std::array<const std::vector<uint8_t>*, 3> maps(const Landscape& land) {
        return {land.oreDeposits, land.stoneDeposits, land.clayDeposits};
    }

    static size_t nonEmpty(const std::vector<uint8_t>* cells) {
        return cells ? static_cast<size_t>(std::count_if(cells->begin(), cells->end(), [](uint8_t v) { return v != 0; }))
                     : 0;
    }

    bool hadConfig = false;
    GameParams saved;
};

TEST_F(LandscapeDepositParamsTest, theShippedParametersLeaveSomeOfEachDepositAndOreTheRarest) {
    lua_State* L = luaL_newstate();
    ASSERT_EQ(luaL_dofile(L, BRK_SOURCE_DIR "/data/scripts/gameconfig/params.lua"), 0) << lua_tostring(L, -1);
    GameConfig::getInstance()->params.load(L);
    lua_close(L);

    Landscape& land = makeLand();
    land.calcDeposits();
    const size_t cells = size_t(depositLand) * depositLand;
    const size_t ore = nonEmpty(land.oreDeposits), stone = nonEmpty(land.stoneDeposits),
                 clay = nonEmpty(land.clayDeposits);
    for (const size_t count : {ore, stone, clay}) {
        EXPECT_GT(count, 0u);
        EXPECT_LT(count, cells / 10) << "deposits are patches, not the land";
    }
    EXPECT_LT(ore, stone);
    EXPECT_LT(ore, clay);

    // The built-in defaults are the shipped values.
    const std::array<std::vector<uint8_t>, 3> shipped = {*land.oreDeposits, *land.stoneDeposits, *land.clayDeposits};
    land.calcDeposits(Landscape::DepositParams());
    for (size_t kind = 0; kind < 3; ++kind)
        EXPECT_EQ(*maps(land)[kind], shipped[kind]) << depositKinds[kind];
}

TEST_F(LandscapeDepositParamsTest, eachMapTakesItsOwnZoomScaleAndOffset) {
    const struct {
        const char* what;
        std::array<std::array<float, 3>, 3> params;
        std::array<uint8_t, 3> everywhere;
    } cases[] = {
        // Without scale only the offset counts; without zoom the noise is 0 everywhere.
        {"scale 0", {{{1.0f, 0.0f, -7.0f}, {1.0f, 0.0f, -9.0f}, {1.0f, 0.0f, -11.0f}}}, {7, 9, 11}},
        {"zoom 0", {{{0.0f, 320.0f, -20.0f}, {0.0f, 320.0f, -30.0f}, {0.0f, 320.0f, -40.0f}}}, {20, 30, 40}},
        {"over 255", {{{1.0f, 0.0f, -300.0f}, {0.0f, 0.0f, -255.0f}, {1.0f, 0.0f, -254.5f}}}, {255, 255, 254}},
    };
    Landscape& land = makeLand();
    for (const auto& c : cases) {
        setDepositParams(c.params);
        land.calcDeposits();
        for (size_t kind = 0; kind < 3; ++kind) {
            const std::vector<uint8_t>* cells = maps(land)[kind];
            ASSERT_NE(cells, nullptr);
            const auto [low, high] = std::minmax_element(cells->begin(), cells->end());
            EXPECT_EQ(*low, c.everywhere[kind]) << c.what << " " << depositKinds[kind];
            EXPECT_EQ(*high, c.everywhere[kind]) << c.what << " " << depositKinds[kind];
        }
    }
}

TEST_F(LandscapeDepositParamsTest, aLargerOffsetEmptiesMoreCells) {
    Landscape& land = makeLand();
    const Landscape::DepositParams shipped;
    const float offsets[3] = {shipped.oreOffset, shipped.stoneOffset, shipped.clayOffset};
    std::array<size_t, 3> before{};
    before.fill(size_t(depositLand) * depositLand + 1);
    for (const float raise : {0.0f, 40.0f, 1000.0f}) {
        setDepositParams({{{1.0f, 320.0f, offsets[0] + raise},
                           {1.0f, 320.0f, offsets[1] + raise},
                           {1.0f, 320.0f, offsets[2] + raise}}});
        land.calcDeposits();
        for (size_t kind = 0; kind < 3; ++kind) {
            const size_t count = nonEmpty(maps(land)[kind]);
            EXPECT_LT(count, before[kind]) << depositKinds[kind] << " raised by " << raise;
            if (raise < 1000.0f)
                EXPECT_GT(count, 0u) << depositKinds[kind] << " raised by " << raise;
            else
                EXPECT_EQ(count, 0u) << depositKinds[kind];
            before[kind] = count;
        }
    }
    // Scale 1 against offset 1: the noise never reaches the offset.
    setDepositParams({{{1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}}});
    land.calcDeposits();
    for (size_t kind = 0; kind < 3; ++kind)
        EXPECT_EQ(nonEmpty(maps(land)[kind]), 0u) << depositKinds[kind];
}

} // namespace
