// The landscape's data: construction and its log, patches, splat rules and the splatting,
// derived maps, block height ranges, queries, height edits, layers, road cells and the
// level blocks it loads and saves. Headless: no device, so only the CPU side is built.
#include "tests/support/SavedBlocks.h"

#include <game/map/GameMap.h>
#include <game/render/Landscape.h>
#include <game/render/SplatRule.h>
#include <game/render/SplatRulesReader.h>
#include <game/terrain/HeightMap.h>

#include <engine/core/Log.h>
#include <engine/jobs/AsyncJob.h>

#include <Navigation/PathfindingA.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace QNL;

namespace {

constexpr float notComputed = 3.4028235e38f;

// A map with a landscape of n cells per side, its heights from heightAt(x, y); the map (and
// its user maps) goes with the fixture.
class LandscapeDataTest : public ::testing::Test {
protected:
    void TearDown() override {
        Landscape::splatRules.clear();
        GameMap::destroyInstance();
    }

    Landscape& makeLand(uint16_t n, uint32_t code = 7, const std::function<float(int, int)>& heightAt = nullptr) {
        GameMap* map = GameMap::getInstance();
        map->createLandscape(n, code, 0);
        Landscape& land = *map->getLandscape();
        std::vector<float>& heights = land.getHeightMap().getHeights();
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                heights[static_cast<size_t>(x) + static_cast<size_t>(y) * n] = heightAt ? heightAt(x, y) : 1.0f;
        return land;
    }

    static std::vector<SplatRule> rules(const std::string& xml) {
        return readSplatRules(xml.data(), xml.size());
    }
};

// Rolling hills with a steep flank, the same for every call.
float hills(int x, int y) {
    const float base = 6.0f * std::sin(x * 0.11f) * std::cos(y * 0.07f) + 4.0f;
    return x > 40 && x < 48 ? base + (x - 40) * 3.0f : base;
}

uint64_t fnv(const std::vector<uint8_t>& bytes) {
    uint64_t hash = 1469598103934665603ull;
    for (const uint8_t b : bytes)
        hash = (hash ^ b) * 1099511628211ull;
    return hash;
}

// ---- construction ----

TEST_F(LandscapeDataTest, constructionSizesEveryArrayAndMarksEveryBlockRangeNotComputed) {
    const struct {
        uint16_t n;
        int32_t blocks;
    } cases[] = {{512, 32}, {2048, 128}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        Landscape land(c.n, 1, 0);
        EXPECT_EQ(land.blockCount, c.blocks);
        ASSERT_EQ(land.blockHeightRanges.size(), static_cast<size_t>(c.blocks) * c.blocks);
        for (const HeightRange& range : land.blockHeightRanges)
            ASSERT_EQ(range.minHeight, notComputed);
        const size_t cells = static_cast<size_t>(c.n) * c.n;
        EXPECT_EQ(land.layerMap, std::vector<uint8_t>(cells, 0));
        EXPECT_EQ(land.slopeMap.size(), cells);
        EXPECT_TRUE(land.aoMap.empty());
        EXPECT_EQ(land.roadCells.size(), cells / 32);
        EXPECT_FALSE(land.layerMapChanged);
        EXPECT_TRUE(land.pigmentMapDirty);
        EXPECT_EQ(land.grassMapOriginX, 2147483647);
        EXPECT_EQ(land.lastRadius, -3.4028235e38f);
        EXPECT_TRUE(land.patches.empty());
    }
}

TEST_F(LandscapeDataTest, aNewLandLogsItsSetUpInOrder) {
    ASSERT_TRUE(openLogFile());
    makeLand(1024, 99, hills);
    Landscape& land = *GameMap::getInstance()->getLandscape();
    land.initNew();
    std::ifstream in("log.log", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string log = text.str();
    const char* expected[] = {"Landscape::Landscape(1024)\t",
                              "Landscape::Landscape(1024) done",
                              "generate stone, ore, clay map",
                              "ore/stone/clay map generation finished",
                              "Wait for patches to be allocated",
                              "Landscape patches allocated",
                              "Start AO Calculation",
                              "Landscape VB created",
                              "Wait for AO",
                              "AO done",
                              "Create array",
                              "Land params",
                              "Landscape::init(1024) done"};
    size_t at = 0;
    for (const char* line : expected) {
        const size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << " missing after offset " << at;
        at = found + std::strlen(line);
    }
    EXPECT_EQ(land.patches.size(), 256u);
    EXPECT_EQ(land.aoMap.size(), 1024u * 1024u);
}

TEST_F(LandscapeDataTest, alignToBlockRoundsDownToSixteen) {
    const std::pair<int32_t, int32_t> cases[] = {{0, 0},     {15, 0},     {16, 16},     {-1, -16},
                                                 {-16, -16}, {-17, -32}, {-4096, -4096}, {1000, 992}};
    for (const auto& c : cases)
        EXPECT_EQ(alignToBlock(c.first), c.second) << c.first;
}

// ---- patches ----

TEST_F(LandscapeDataTest, patchesCoverTheMapAndBorderPatchesListOneColumnLess) {
    Landscape& land = makeLand(512);
    land.init();
    ASSERT_EQ(land.patches.size(), 64u);
    const struct {
        size_t patch;
        int32_t x, y;
        size_t indices;
    } cases[] = {{0, 0, 0, 4096}, {7, 448, 0, 63 * 64}, {63, 448, 448, 63 * 63}};
    for (const auto& c : cases) {
        const Landscape::Patch& patch = *land.patches[c.patch];
        EXPECT_EQ(patch.originX, c.x);
        EXPECT_EQ(patch.originY, c.y);
        const std::vector<uint32_t> indices = patch.makeIndices();
        EXPECT_EQ(indices.size(), c.indices) << c.patch;
        EXPECT_EQ(indices.front(), static_cast<uint32_t>(c.y * 512 + c.x));
    }
    const Landscape::Patch& border = *land.patches[7];
    EXPECT_EQ(border.boxMax[0], 448.0f + 64.0f);
    EXPECT_LE(border.boxMin[1], -10.0f);
    EXPECT_EQ(land.patches[0]->boxMin[1], 1.0f);
    EXPECT_EQ(land.patches[0]->boxCenter[0], 32.0f);
}

TEST_F(LandscapeDataTest, aPatchBoxKeepsRaisedGroundAfterTheGroundSinksAgain) {
    Landscape& land = makeLand(128);
    land.init();
    Landscape::Patch& patch = *land.patches[0];
    land.extrudeRect(10, 10, 12, 12, 20.0f, -100.0f, 100.0f);
    patch.updateBounds();
    EXPECT_EQ(patch.boxMax[1], 21.0f);
    land.extrudeRect(10, 10, 12, 12, -20.0f, -100.0f, 100.0f);
    patch.updateBounds();
    EXPECT_EQ(patch.boxMax[1], 21.0f) << "the box only grows";
}

// ---- splat rules ----

TEST_F(LandscapeDataTest, splatRulesReadTopLevelLayersWithDefaultsAndClamps) {
    const std::vector<SplatRule> read = rules(
        "<layer texIndex='4'><height inStart='5' inEnd='2' outStart='700'/><slope outStart='1200'/></layer>"
        "<layer/>"
        "<group><layer texIndex='9'/></group>"
        "<layer texIndex='21'/>"
        "<layer texIndex='259'/>"
        "<layer texIndex='20'><ao scale='x' mult='0.5junk'/></layer>");
    ASSERT_EQ(read.size(), 3u) << "the nested rule and the ones past the table (259 is not 3) are not rules";
    EXPECT_EQ(read[0].texIndex, 4);
    EXPECT_EQ(read[0].height.inEnd, 5.0f);
    EXPECT_EQ(read[0].height.outEnd, 1000.0f);
    EXPECT_EQ(read[0].slope.outEnd, 1200.0f);
    const RemapCurve& plain = read[1].ao;
    EXPECT_EQ(read[1].texIndex, 0);
    EXPECT_EQ((std::vector<float>{plain.scale, plain.mult, plain.bias, plain.inStart, plain.inEnd, plain.outStart,
                                  plain.outEnd}),
              (std::vector<float>{1, 1, 0, 0, 0, 1000, 1000}));
    EXPECT_EQ(read[2].ao.scale, 0.0f);
    EXPECT_EQ(read[2].ao.mult, 0.5f);
    EXPECT_TRUE(rules("<layer").empty());
    EXPECT_TRUE(rules("").empty());
}

TEST_F(LandscapeDataTest, curveWeightsFollowTheirRampsAndSteps) {
    RemapCurve ramp;
    ramp.inStart = 0;
    ramp.inEnd = 10;
    ramp.outStart = 20;
    ramp.outEnd = 30;
    RemapCurve step;
    step.inStart = step.inEnd = 5;
    step.outStart = step.outEnd = 8;
    const struct {
        const RemapCurve& curve;
        float v, weight;
    } cases[] = {{ramp, -1, 0},    {ramp, 2, 0.56f}, {ramp, 15, 1},   {ramp, 28, 0.56f}, {ramp, 31, 0},
                 {ramp, 5, 1},     {step, 5, 0},     {step, 5.5f, 1}, {step, 8, 0}};
    // The ramps multiply before the clamp: at 2 the rise 0.2 meets the fall 2.8; at 5 the
    // product 1.25 clamps to 1.
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(c.curve.weight(c.v), c.weight) << c.v;
    RemapCurve still;
    still.mult = 0;
    still.bias = 0.25f;
    EXPECT_EQ(still.noiseOffset(3, 4, 5), 0.25f);
    RemapCurve noisy;
    for (int i = 0; i < 50; ++i) {
        const float offset = noisy.noiseOffset(i * 0.37f, i * 0.11f, 2.0f);
        EXPECT_GE(offset, 0.0f);
        EXPECT_LE(offset, 1.0f);
    }
}

// ---- splatting ----

TEST_F(LandscapeDataTest, aCellsLayerIsItsRoadLayerOrTheLastRuleThatSelectsIt) {
    Landscape& land = makeLand(64);
    // Flat ground at height 1: slope 1, exposure 0 on inner cells.
    Landscape::splatRules = rules(
        "<layer texIndex='3'><height mult='0' inStart='0.5' inEnd='0.6'/><slope mult='0'/><ao mult='0' bias='2'/></layer>"
        "<layer texIndex='5'><height mult='0' inStart='0.5' inEnd='0.6'/><slope mult='0'/><ao mult='0' bias='2'/></layer>"
        "<layer texIndex='9'><height mult='0' inStart='2' inEnd='3'/><slope mult='0'/><ao mult='0' bias='2'/></layer>");
    EXPECT_EQ(land.computeLayer(20, 20), 5) << "two rules select: the later wins";
    Landscape::splatRules.resize(1);
    EXPECT_EQ(land.computeLayer(20, 20), 3);
    Landscape::splatRules.clear();
    EXPECT_EQ(land.computeLayer(20, 20), 0) << "no rules: layer 0";
    land.setRoadType(20, 20, 4);
    EXPECT_EQ(land.computeLayer(21, 21), 18);
    land.setRoadType(20, 21, 2);
    // Vertex (21, 21) is a corner of both cells: planned stone road wins over stone road.
    EXPECT_EQ(land.roadLayerAt(21, 21), 18);
    EXPECT_EQ(land.roadLayerAt(21, 22), 19);
}

TEST_F(LandscapeDataTest, aProductOfExactlyOneHalfDoesNotSelect) {
    Landscape& land = makeLand(64);
    // Height 1 under a ramp 0..2 weighs exactly 0.5.
    Landscape::splatRules = rules(
        "<layer texIndex='6'><height mult='0' inStart='0' inEnd='2'/><slope mult='0'/><ao mult='0' bias='2'/></layer>");
    EXPECT_EQ(land.computeLayer(20, 20), 0);
}

TEST_F(LandscapeDataTest, theSameHeightsAndRulesGiveTheSameLayersOnEveryRun) {
    std::vector<uint64_t> hashes;
    for (int run = 0; run < 2; ++run) {
        Landscape& land = makeLand(256, 5, hills);
        Landscape::splatRules = rules(
            "<layer texIndex='4'><height scale='0.05' mult='2' bias='-1' inStart='2' inEnd='3'/></layer>"
            "<layer texIndex='10'><slope scale='0.1' mult='0.1' inStart='-1' inEnd='-1' outStart='0.7' "
            "outEnd='0.8'/><ao mult='0' bias='2'/></layer>"
            "<layer texIndex='14'><ao mult='0' inStart='-10' inEnd='-10' outStart='-0.05' outEnd='0'/></layer>");
        land.setRoadType(100, 100, 1);
        land.generateSplatting();
        EXPECT_TRUE(land.layerMapChanged);
        EXPECT_TRUE(land.pigmentMapDirty);
        EXPECT_EQ(land.getLayer(101, 101), 17);
        // The row jobs give what one thread gives.
        for (int y = 0; y < 256; y += 37)
            for (int x = 0; x < 256; x += 13)
                ASSERT_EQ(land.getLayer(x, y), land.computeLayer(x, y)) << x << "," << y;
        std::map<int, int> used;
        for (const uint8_t layer : land.layerMap)
            ++used[layer];
        EXPECT_GE(used.size(), 3u) << "the rules paint several layers";
        hashes.push_back(fnv(land.layerMap));
        GameMap::destroyInstance();
    }
    EXPECT_EQ(hashes[0], hashes[1]);
}

// A new game's landing on an island under the shipped ground rules: the landing search takes
// a shore and levels the ground around it to the mean height there, at least 1 m. Be the island
// low or hilly, the settlement's levelled ground is no beach; a gentle shore below a third of a
// metre stays one.
TEST_F(LandscapeDataTest, theLevelledLandingOfALowOrHillyIslandIsNoBeach) {
    std::ifstream file(std::string(BRK_SOURCE_DIR) + "/data/cfg/splat.xml", std::ios::binary);
    const std::string shipped((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(shipped.empty());
    const auto isSand = [](uint8_t layer) { return layer <= 2; };
    // The ground's rise per cell, out of the sea and inland, and whether the shore is gentle.
    const struct {
        float rise;
        bool gentleShore;
    } cases[] = {{0.04f, true}, {0.3f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rise);
        constexpr int n = 192;
        Landscape& land = makeLand(n, 11, [&c](int x, int y) {
            const float inland = 64.0f - std::hypot(float(x - n / 2), float(y - n / 2));
            return std::max(inland * c.rise, -4.0f);
        });
        Landscape::splatRules = rules(shipped);
        HeightMap& heights = land.getHeightMap();
        int32_t sx = 0, sy = 0;
        heights.findLandingPoint(20.0f, sx, sy);
        ASSERT_NE(sx, n / 2) << "a shore is found";
        heights.flattenLandingArea(sx, sy, 20);
        EXPECT_GE(heights.getHeight(float(sx), float(sy)), 1.0f);
        // The default settlement stands within 12 cells of the landing.
        std::string beach;
        for (int y = sy - 12; y <= sy + 12; ++y)
            for (int x = sx - 12; x <= sx + 12; ++x)
                if (isSand(land.computeLayer(x, y)))
                    beach += "[" + std::to_string(x) + "," + std::to_string(y) + "]";
        EXPECT_EQ(beach, "") << "landing " << sx << "," << sy;
        if (c.gentleShore) {
            // Across the island, out of the levelling's reach.
            size_t shore = 0, sandy = 0;
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x) {
                    const float h = heights.getSample(x, y);
                    if (h > 0.0f && h < 0.3f && std::hypot(float(x - sx), float(y - sy)) > 60.0f) {
                        ++shore;
                        sandy += isSand(land.computeLayer(x, y));
                    }
                }
            // Grass patches dot it, but it stays a beach.
            EXPECT_GT(shore, 0u);
            EXPECT_GT(sandy * 3, shore) << sandy << " of " << shore;
        }
        GameMap::destroyInstance();
    }
}

TEST_F(LandscapeDataTest, refreshLayerZoneRepaintsOnlyPlainGroundInsideTheMap) {
    Landscape& land = makeLand(64);
    Landscape::splatRules =
        rules("<layer texIndex='8'><height mult='0' inStart='-20' inEnd='-20'/><slope mult='0'/><ao mult='0' bias='2'/></layer>");
    land.setRoadType(10, 10, 1);
    GameMap::getInstance()->getPathfinder()->setCellType(12, 10, 16);
    land.refreshLayerZone(-5, 10, 70, 10);
    EXPECT_EQ(land.getLayer(0, 10), 8);
    EXPECT_EQ(land.getLayer(63, 10), 8);
    EXPECT_EQ(land.getLayer(10, 10), 17) << "a road keeps its layer";
    EXPECT_EQ(land.getLayer(12, 10), 0) << "ground under a building keeps its layer";
    EXPECT_EQ(land.getLayer(5, 11), 0) << "outside the rectangle";
    EXPECT_TRUE(land.layerMapChanged);
}

// ---- derived maps ----

TEST_F(LandscapeDataTest, flatGroundHasNoSlopeNoSplitAndOpenOcclusion) {
    Landscape& land = makeLand(64);
    land.initQuadsOrintation();
    land.calculateNormals();
    const auto jobs = land.calculateAO();
    waitJobsReverse(jobs);
    for (int y = 1; y < 63; ++y)
        for (int x = 1; x < 63; ++x) {
            ASSERT_EQ(land.getSlope(float(x), float(y)), 0);
            ASSERT_FALSE(land.getQuadOrientation(x, y));
            ASSERT_EQ(land.getAO(float(x), float(y)), 0);
        }
    EXPECT_GT(static_cast<int8_t>(land.getAO(0, 0)), 0) << "half the directions look out of the map";
}

TEST_F(LandscapeDataTest, slopesAndSplitsFollowTheHeights) {
    // A ramp of one unit per cell along x: 45 degrees; a saddle cell splits along the other diagonal.
    Landscape& land = makeLand(32, 7, [](int x, int) { return float(x); });
    land.getHeightMap().getHeights()[10 + 20 * 32] = 30.0f;
    land.initQuadsOrintation();
    land.calculateNormals();
    EXPECT_EQ(land.getSlope(5, 5), 45);
    EXPECT_EQ(land.getSlope(-0.5f, 3.2f), land.slopeMap[0 + 3 * 32]);
    EXPECT_EQ(land.getSlope(-1, 0), 0);
    // Points that are no number or lie beyond what an integer holds are off the map.
    for (const auto& point : {std::make_pair(std::nanf(""), 5.0f), std::make_pair(5.0f, 1e20f),
                              std::make_pair(-1e20f, 5.0f), std::make_pair(5.0f, -INFINITY)}) {
        EXPECT_EQ(land.getSlope(point.first, point.second), 0) << point.first << "," << point.second;
        EXPECT_EQ(land.getAO(point.first, point.second), 0) << point.first << "," << point.second;
    }
    EXPECT_TRUE(land.getQuadOrientation(10, 19)) << "corner (10, 20) raised: the other diagonal differs less";
    EXPECT_FALSE(land.getQuadOrientation(9, 19));
}

// Heights that are no numbers (a prepared map's float file may hold them): the slopes around
// them read 0, and no edit stores such a height.
TEST_F(LandscapeDataTest, heightsThatAreNoNumbersGiveNoSlopeAndNoEditStoresThem) {
    Landscape& land = makeLand(32);
    std::vector<float>& heights = land.getHeightMap().getHeights();
    heights[10 + 10 * 32] = std::nanf("");
    heights[20 + 10 * 32] = INFINITY;
    heights[22 + 10 * 32] = INFINITY;
    land.calculateNormals();
    EXPECT_EQ(land.getSlope(11, 10), 0);
    EXPECT_EQ(land.getSlope(21, 10), 0) << "its neighbours in x differ by infinity less infinity";
    land.updateSlopeRect(9, 9, 12, 12);
    EXPECT_EQ(land.getSlope(10, 10), 0);
    heights[10 + 10 * 32] = heights[20 + 10 * 32] = heights[22 + 10 * 32] = 1.0f;

    const float nan = std::nanf("");
    const struct {
        const char* name;
        std::function<void()> edit;
    } edits[] = {
        {"cell height not a number", [&] { land.setCellHeight(5, 5, nan); }},
        {"cell height infinite", [&] { land.setCellHeight(5, 5, -INFINITY); }},
        {"extrude by no number", [&] { land.extrudeRect(4, 4, 6, 6, nan, -100.0f, 100.0f); }},
        {"extrude to infinite bounds", [&] { land.extrudeRect(4, 4, 6, 6, -INFINITY, -INFINITY, INFINITY); }},
        {"terraformed heights no numbers", [&] { land.setHeightRect(5, 5, 6, 5, {nan, INFINITY}); }},
    };
    for (const auto& e : edits) {
        SCOPED_TRACE(e.name);
        e.edit();
        EXPECT_EQ(land.getCellHeight(5, 5), 1.0f);
        EXPECT_EQ(land.getSlope(5, 5), 0);
    }
}

TEST_F(LandscapeDataTest, theRowJobsOfTheDerivedMapsWriteEveryInnerRowOfAnyLandSize) {
    // A plane rising one unit per cell along x and falling two along y: every inner cell has the
    // same slope and split, and every cell ten or more from the border the same occlusion. The
    // maps start with bytes no computation gives, so a row that no job writes shows.
    for (const uint16_t n : {uint16_t(96), uint16_t(100)}) {
        SCOPED_TRACE(n);
        Landscape& land = makeLand(n, 7, [](int x, int y) { return float(x - 2 * y); });
        std::fill(land.slopeMap.begin(), land.slopeMap.end(), uint8_t(0xEE));
        land.aoMap.assign(static_cast<size_t>(n) * n, int8_t(-128));
        land.initQuadsOrintation();
        land.calculateNormals();
        waitJobsReverse(land.calculateAO());
        const int8_t open = land.aoMap[50 + 50 * n];
        EXPECT_NE(open, -128);
        for (int y = 1; y < n - 1; ++y)
            for (int x = 1; x < n - 1; ++x) {
                const size_t i = static_cast<size_t>(x) + static_cast<size_t>(y) * n;
                ASSERT_EQ(land.slopeMap[i], 65) << x << "," << y;
                ASSERT_TRUE(land.getQuadOrientation(x, y)) << x << "," << y;
                if (x >= 10 && y >= 10 && x < n - 10 && y < n - 10) {
                    ASSERT_EQ(land.aoMap[i], open) << x << "," << y;
                }
            }
        for (int i = 0; i < n; ++i) {
            ASSERT_NE(land.aoMap[static_cast<size_t>(i)], -128) << "first row";
            ASSERT_NE(land.aoMap[static_cast<size_t>(i) + static_cast<size_t>(n - 1) * n], -128) << "last row";
        }
        GameMap::destroyInstance();
    }
}

TEST_F(LandscapeDataTest, depositsFollowTheSeedAndRunOut) {
    std::vector<std::vector<uint8_t>> ores;
    for (int run = 0; run < 2; ++run) {
        Landscape& land = makeLand(64, 4242);
        land.calcDeposits(Landscape::DepositParams());
        ASSERT_NE(land.oreDeposits, nullptr);
        EXPECT_EQ(land.oreDeposits, GameMap::getInstance()->getUserMap("ore_deposits"));
        ores.push_back(*land.oreDeposits);
        EXPECT_NE(*land.oreDeposits, std::vector<uint8_t>(64 * 64, 0));
        EXPECT_NE(*land.oreDeposits, *land.stoneDeposits);
        (*land.stoneDeposits)[3 + 4 * 64] = 1;
        EXPECT_TRUE(land.extractStoneDeposit(3, 4));
        EXPECT_FALSE(land.extractStoneDeposit(3, 4));
        EXPECT_EQ(land.getStoneDeposit(3, 4), 0);
        EXPECT_EQ(land.getOreDeposit(64, 0), 0);
        EXPECT_EQ(land.getOreDeposit(static_cast<uint32_t>(-1), 0), 0);
        EXPECT_FALSE(land.extractClayDeposit(0, 64));
        GameMap::destroyInstance();
    }
    EXPECT_EQ(ores[0], ores[1]);
}

// ---- block height ranges, queries and edits ----

TEST_F(LandscapeDataTest, blockRangesAreComputedOnDemandAndMarkedByEveryHeightEdit) {
    Landscape& land = makeLand(64, 7, [](int x, int y) { return x >= 48 && y >= 48 ? float(x + y) : 3.0f; });
    land.updateBlockHeightRange(1, 0);
    EXPECT_EQ(land.blockHeightRanges[1].minHeight, 3.0f);
    EXPECT_EQ(land.blockHeightRanges[1].maxHeight, 3.0f);
    land.updateBlockHeightRange(3, 3);
    EXPECT_EQ(land.blockHeightRanges[15].minHeight, 96.0f);
    EXPECT_EQ(land.blockHeightRanges[15].maxHeight, 126.0f) << "only cells inside the map";
    land.setCellHeight(100, 100, 5.0f);
    for (const HeightRange& range : land.blockHeightRanges)
        EXPECT_EQ(range.minHeight, notComputed);
}

TEST_F(LandscapeDataTest, heightQueriesAnswerMinusTenOutsideTheMap) {
    Landscape& land = makeLand(64, 7, [](int x, int y) { return float(x + 100 * y); });
    const struct {
        int x, y;
        float h;
    } cases[] = {{-1, 0, -10}, {64, 0, -10}, {0, 64, -10}, {63, 63, 6363}, {2, 1, 102}};
    for (const auto& c : cases)
        EXPECT_EQ(land.getCellHeight(c.x, c.y), c.h) << c.x << "," << c.y;
    EXPECT_FLOAT_EQ(land.getHeight(2.5f, 1.0f), 102.5f);
    EXPECT_EQ(land.getHeight(63.0f, 0.0f), -10.0f);
    EXPECT_EQ(land.getHeights(), land.getHeightMap().getHeights().data());
}

TEST_F(LandscapeDataTest, heightEditsClampSkipOutsideCellsAndRaiseTheUploadFlags) {
    Landscape& land = makeLand(64);
    HeightMap& map = land.getHeightMap();
    map.heightsChanged = false;
    map.restartDistanceField = false;
    land.setCellHeight(-3, 5, 9.0f);
    EXPECT_TRUE(map.heightsChanged) << "set even for a cell outside";
    EXPECT_FALSE(map.restartDistanceField);
    land.extrudeRect(-1, -1, 1, 1, 5.0f, 8.0f, 2.0f);
    EXPECT_EQ(land.getCellHeight(0, 0), 2.0f) << "low above high stores high";
    EXPECT_EQ(land.getCellHeight(2, 0), 1.0f);
    // A rectangle to the ends of the integers takes the map's cells in it, and returns.
    land.extrudeRect(INT32_MIN, 4, 0, INT32_MAX, 1.0f, -100.0f, 100.0f);
    EXPECT_EQ(land.getCellHeight(0, 4), 2.0f);
    EXPECT_EQ(land.getCellHeight(0, land.getLandSize() - 1), 2.0f);
    EXPECT_EQ(land.getCellHeight(1, 4), 1.0f);
    EXPECT_EQ(land.getCellHeight(0, 3), 1.0f);
    // So do a cell and terraformed heights at the ends of the integers: the value of a cell is
    // at its place in the rectangle.
    land.setCellHeight(INT32_MAX, INT32_MIN, 7.0f);
    land.setCellHeight(INT32_MIN, INT32_MAX, 7.0f);
    land.setHeightRect(INT32_MAX - 1, 0, INT32_MAX, 0, {7.0f, 7.0f});
    land.setHeightRect(-2, INT32_MAX - 1, 0, INT32_MAX, {7.0f, 7.0f, 7.0f, 7.0f, 7.0f, 7.0f});
    land.setHeightRect(-2, 8, 1, INT32_MAX, {7.0f, 7.0f, 20.0f, 21.0f, 7.0f, 7.0f, 22.0f});
    EXPECT_EQ((std::vector<float>{land.getCellHeight(0, 8), land.getCellHeight(1, 8), land.getCellHeight(0, 9)}),
              (std::vector<float>{20, 21, 22}));
    EXPECT_EQ(land.getCellHeight(1, 9), 1.0f) << "no value left for it";
    EXPECT_TRUE(map.restartDistanceField);
    map.restartDistanceField = false;
    // Values are consumed row by row, also by cells outside the map.
    land.setHeightRect(-1, 10, 1, 11, {10, 11, 12, 13, 14, 15});
    EXPECT_EQ((std::vector<float>{land.getCellHeight(0, 10), land.getCellHeight(1, 10), land.getCellHeight(0, 11),
                                  land.getCellHeight(1, 11)}),
              (std::vector<float>{11, 12, 14, 15}));
    EXPECT_FALSE(map.restartDistanceField);
    // A step of one unit between cells 20 and 21: the forward slope of cell 20 is 45.
    land.extrudeRect(21, 0, 63, 63, 1.0f, -100.0f, 100.0f);
    EXPECT_EQ(land.getSlope(20, 30), 45);
    EXPECT_EQ(land.getSlope(22, 30), 0);
}

TEST_F(LandscapeDataTest, extrudeLandOnTheMapChangesTheLandscapesHeights) {
    makeLand(64);
    GameMap* map = GameMap::getInstance();
    map->changeLandscapeHeight(4, 4, 5, 5, 2.5f, -10.0f, 50.0f);
    EXPECT_EQ(map->getCellHeight(5, 5), 3.5f);
    EXPECT_EQ(map->getCellHeight(6, 5), 1.0f);
    EXPECT_TRUE(map->getLandscape()->getHeightMap().heightsChanged);
}

// ---- layers and roads ----

TEST_F(LandscapeDataTest, layerRectanglesAreClippedToTheMap) {
    Landscape& land = makeLand(32);
    land.setLayerRect(-5, 30, 2, 40, 12);
    EXPECT_TRUE(land.layerMapChanged);
    size_t painted = 0;
    for (const uint8_t layer : land.layerMap)
        painted += layer == 12;
    EXPECT_EQ(painted, 3u * 2u);
    EXPECT_EQ(land.getLayer(2, 31), 12);
    land.layerMapChanged = false;
    land.setLayerRect(0, 30, 0, 30, 12);
    EXPECT_FALSE(land.layerMapChanged) << "an unchanged byte is no change";
    GameMap::getInstance()->setGroundLayer(40, 0, 50, 50, 3);
    EXPECT_FALSE(GameMap::getInstance()->groundLetsGrassGrow(0, 30));
    EXPECT_FALSE(GameMap::getInstance()->groundLetsGrassGrow(20, 20));
    GameMap::getInstance()->setGroundLayer(20, 20, 20, 20, 3);
    EXPECT_TRUE(GameMap::getInstance()->groundLetsGrassGrow(20, 20));
}

TEST_F(LandscapeDataTest, roadKindsMarkTheFourCornersAndTheirLayers) {
    Landscape& land = makeLand(32);
    const size_t n = 32;
    auto inSet = [&](const CellBits& bits, int x, int y) {
        const size_t i = static_cast<size_t>(x) + static_cast<size_t>(y) * n;
        return ((bits[i >> 5] >> (i & 31)) & 1u) != 0;
    };
    land.setRoadType(0, 5, 1);
    EXPECT_EQ(land.layerMap, std::vector<uint8_t>(n * n, 0)) << "border cells are ignored";
    land.setRoadType(5, 5, 1);
    for (const auto& corner : {std::make_pair(5, 5), std::make_pair(6, 5), std::make_pair(5, 6), std::make_pair(6, 6)}) {
        EXPECT_TRUE(inSet(land.roadCells, corner.first, corner.second));
        EXPECT_EQ(land.getLayer(corner.first, corner.second), 17);
    }
    land.setRoadType(6, 5, 3);
    EXPECT_TRUE(inSet(land.roadCells, 6, 6));
    EXPECT_TRUE(inSet(land.plannedRoadCells, 6, 6));
    EXPECT_EQ(land.getLayer(6, 6), 16);
    EXPECT_EQ(land.getRoadType(6, 5), 3);
    land.setLayerRect(5, 5, 5, 5, 2);
    land.setRoadType(5, 5, 0);
    EXPECT_FALSE(inSet(land.roadCells, 5, 5));
    EXPECT_TRUE(inSet(land.roadCells, 5, 6));
    EXPECT_EQ(land.getLayer(5, 5), 2) << "the cleared vertex keeps its byte";
    EXPECT_EQ(land.getRoadType(5, 5), 0);
    land.clearRoadTypes();
    EXPECT_EQ(land.roadCells, CellBits(n * n / 32, 0));
    EXPECT_EQ(land.plannedRoadCells, CellBits(n * n / 32, 0));
    EXPECT_TRUE(land.getRoadCells(3).empty());
}

// ---- load and save ----

using testsupport::SavedBlocks;

// A current save of a 32 land: a road at cell (3, 3), a stone road at (8, 8), ramp heights,
// layer 9 everywhere.
SavedBlocks currentSave() {
    Landscape source(32, 1, 0);
    source.setRoadType(3, 3, 1);
    source.setRoadType(8, 8, 2);
    SavedBlocks save;
    save.put(Landscape::KEY_DATA_ROADS, source.roadCells);
    save.put(Landscape::KEY_DATA_STONE_ROADS, source.stoneRoadCells);
    std::vector<float> heights(32 * 32);
    for (size_t i = 0; i < heights.size(); ++i)
        heights[i] = static_cast<float>(i % 7);
    save.put(Landscape::KEY_DATA_HEIGHTS, heights);
    save.put(Landscape::KEY_DATA_LAYERS, std::vector<uint8_t>(32 * 32, 9));
    return save;
}

TEST_F(LandscapeDataTest, aCurrentSaveRestoresRoadsHeightsAndLayers) {
    Landscape& land = makeLand(32);
    SavedBlocks save = currentSave();
    ASSERT_EQ(land.load(save), Landscape::loadOk);
    EXPECT_EQ(save.asked, (std::vector<uint32_t>{5, 6, 7, 8}));
    EXPECT_EQ(land.getCellHeight(3, 0), 3.0f);
    EXPECT_EQ(land.getLayer(4, 4), 17) << "a road corner shows the road";
    EXPECT_EQ(land.getLayer(9, 9), 19);
    EXPECT_EQ(land.getLayer(20, 20), 9);
    EXPECT_FALSE(land.layerMapChanged);
    EXPECT_EQ(land.patches.size(), 1u) << "init ran";
    EXPECT_EQ(land.oreDeposits, GameMap::getInstance()->getUserMap("ore_deposits"));
    EXPECT_EQ(*land.oreDeposits, std::vector<uint8_t>(32 * 32, 0));
}

// Saves of one 32-bit kind a cell: each kind marks its cell's four corners, whichever of the
// two blocks holds it (older saves kept the plain and stone built roads in the first and the
// planned ones in the second).
TEST_F(LandscapeDataTest, savedRoadKindsMarkTheirCellsWhicheverBlockHoldsThem) {
    const uint32_t split[2][2][2] = {{{1, 3}, {2, 4}}, {{1, 2}, {3, 4}}};
    for (const auto& blocks : split) {
        SCOPED_TRACE(blocks[1][0]);
        Landscape& land = makeLand(32);
        SavedBlocks save = currentSave();
        const uint32_t keys[2] = {Landscape::KEY_DATA_ROADS, Landscape::KEY_DATA_STONE_ROADS};
        for (int b = 0; b < 2; ++b) {
            std::vector<uint32_t> kinds(32 * 32, 0);
            for (const uint32_t kind : blocks[b])
                kinds[(4 * kind) + 5 * 32] = kind;
            save.put(keys[b], kinds);
        }
        ASSERT_EQ(land.load(save), Landscape::loadOk);
        const struct {
            int x;
            CellBits Landscape::*set;
            uint8_t kind, layer;
        } cells[] = {{4, &Landscape::roadCells, 1, 17},
                     {8, &Landscape::stoneRoadCells, 2, 19},
                     {12, &Landscape::plannedRoadCells, 3, 16},
                     {16, &Landscape::plannedStoneRoadCells, 4, 18}};
        for (const auto& c : cells) {
            SCOPED_TRACE(int(c.kind));
            EXPECT_EQ(land.getRoadType(c.x, 5), c.kind);
            EXPECT_EQ(land.getRoadCells(c.kind), (std::vector<uint32_t>{uint32_t(c.x + 5 * 32)}));
            for (const auto& corner : {std::pair<int, int>{c.x, 5}, {c.x + 1, 5}, {c.x, 6}, {c.x + 1, 6}}) {
                const size_t i = size_t(corner.first) + size_t(corner.second) * 32;
                EXPECT_TRUE(((land.*c.set)[i / 32] >> (i % 32)) & 1u);
                EXPECT_EQ(land.getLayer(corner.first, corner.second), c.layer);
            }
        }
        EXPECT_EQ(land.getLayer(20, 20), 9);
        EXPECT_FALSE(land.layerMapChanged);
    }
}

// Saved kinds in both blocks, overlapping and of every kind: the load gives the road sets,
// kinds and lists that marking the cells one by one gives (the road block's in cell order,
// then the stone block's).
TEST_F(LandscapeDataTest, savedKindsInBothBlocksGiveWhatMarkingThemOneByOneGives) {
    constexpr uint16_t n = 64;
    uint32_t state = 12345;
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 16;
    };
    std::vector<uint32_t> kinds[2] = {std::vector<uint32_t>(n * n, 0), std::vector<uint32_t>(n * n, 0)};
    for (std::vector<uint32_t>& block : kinds)
        for (uint32_t& kind : block)
            kind = next() % 3 == 0 ? next() % 6 : 0;
    Landscape expected(n, 1, 0);
    for (int b = 0; b < 2; ++b)
        for (size_t cell = 0; cell < kinds[b].size(); ++cell)
            if (const uint32_t kind = kinds[b][cell])
                expected.setRoadType(int(cell % n), int(cell / n), uint8_t(kind <= 4 ? kind : b + 1));

    Landscape& land = makeLand(n);
    SavedBlocks save = currentSave();
    save.put(Landscape::KEY_DATA_ROADS, kinds[0]);
    save.put(Landscape::KEY_DATA_STONE_ROADS, kinds[1]);
    std::vector<float> heights(size_t(n) * n, 1.0f);
    save.put(Landscape::KEY_DATA_HEIGHTS, heights);
    save.put(Landscape::KEY_DATA_LAYERS, std::vector<uint8_t>(size_t(n) * n, 9));
    ASSERT_EQ(land.load(save), Landscape::loadOk);
    EXPECT_EQ(land.roadCells, expected.roadCells);
    EXPECT_EQ(land.stoneRoadCells, expected.stoneRoadCells);
    EXPECT_EQ(land.plannedRoadCells, expected.plannedRoadCells);
    EXPECT_EQ(land.plannedStoneRoadCells, expected.plannedStoneRoadCells);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            ASSERT_EQ(land.getRoadType(x, y), expected.getRoadType(x, y)) << x << ", " << y;
    for (uint8_t kind = 1; kind <= 4; ++kind) {
        EXPECT_FALSE(expected.getRoadCells(kind).empty());
        EXPECT_EQ(land.getRoadCells(kind), expected.getRoadCells(kind)) << int(kind);
    }
}

// A save of the road sets' own bits: each cell whose four corners are all in a block's bits
// (the cells the map takes as road cells) comes back a built road of that block, plain or
// stone, with the bits as saved; saved again, one kind a cell, and loaded, every cell keeps
// its kind.
TEST_F(LandscapeDataTest, aSaveOfRoadBitsKeepsItsRoadsAndKindsOverASaveAndALoad) {
    constexpr uint16_t n = 32;
    const struct {
        int x, y;
        uint8_t kind, layer;
    } roads[] = {{3, 3, 1, 17}, {4, 3, 1, 17}, {5, 3, 1, 17}, {10, 10, 2, 19}, {11, 10, 2, 19},
                 {10, 11, 2, 19}, {11, 11, 2, 19}, {20, 25, 2, 19}, {25, 20, 1, 17}};
    Landscape source(n, 1, 0);
    for (const auto& r : roads)
        source.setRoadType(r.x, r.y, r.kind);
    SavedBlocks save = currentSave();
    save.put(Landscape::KEY_DATA_ROADS, source.roadCells);
    save.put(Landscape::KEY_DATA_STONE_ROADS, source.stoneRoadCells);
    const auto expectRoads = [&](Landscape& land) {
        for (const uint8_t kind : {1, 2}) {
            std::vector<uint32_t> cells;
            for (const auto& r : roads)
                if (r.kind == kind)
                    cells.push_back(uint32_t(r.x + r.y * n));
            std::sort(cells.begin(), cells.end());
            EXPECT_EQ(land.getRoadCells(kind), cells) << int(kind);
        }
        for (const auto& r : roads) {
            EXPECT_EQ(land.getRoadType(r.x, r.y), r.kind) << r.x << ", " << r.y;
            EXPECT_EQ(land.getLayer(r.x, r.y), r.layer) << r.x << ", " << r.y;
        }
        EXPECT_EQ(land.roadCells, source.roadCells);
        EXPECT_EQ(land.stoneRoadCells, source.stoneRoadCells);
        EXPECT_TRUE(land.getRoadCells(3).empty() && land.getRoadCells(4).empty());
    };
    Landscape& land = makeLand(n);
    ASSERT_EQ(land.load(save), Landscape::loadOk);
    expectRoads(land);
    const std::vector<uint8_t> roadBlock = testsupport::producedBlock(Landscape::KEY_DATA_ROADS);
    const std::vector<uint8_t> stoneBlock = testsupport::producedBlock(Landscape::KEY_DATA_STONE_ROADS);

    GameMap::destroyInstance();
    save.blocks[Landscape::KEY_DATA_ROADS] = roadBlock;
    save.blocks[Landscape::KEY_DATA_STONE_ROADS] = stoneBlock;
    Landscape& again = makeLand(n);
    ASSERT_EQ(again.load(save), Landscape::loadOk);
    expectRoads(again);
    EXPECT_EQ(testsupport::producedBlock(Landscape::KEY_DATA_ROADS), roadBlock);
    EXPECT_EQ(testsupport::producedBlock(Landscape::KEY_DATA_STONE_ROADS), stoneBlock);
}

TEST_F(LandscapeDataTest, loadAnswersTheResultCodeOfTheFirstBadBlock) {
    const struct {
        const char* name;
        uint32_t version;
        uint32_t key;
        int size; // -1: the block is missing
        int32_t result;
    } cases[] = {
        {"old version", 3, 0, 0, 20},          {"no roads", 10, 5, -1, 7},
        {"long roads", 10, 5, 132, 8},         {"no stone roads", 10, 6, -1, 9},
        {"short stone roads", 10, 6, 64, 10},  {"no heights", 10, 7, -1, 11},
        {"empty heights", 10, 7, 0, 12},       {"no layers", 10, 8, -1, 19},
        {"short old layers", 10, 8, 2000, 25}, {"no packed deposits", 5, 101, -1, 13},
        {"short packed", 5, 101, 1024, 14},    {"no old stone", 4, 103, -1, 15},
        {"long old clay", 4, 102, 1025, 18},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Landscape& land = makeLand(32);
        SavedBlocks save = currentSave();
        save.version = c.version;
        save.blocks[101] = std::vector<uint8_t>(c.version == 5 ? 4 * 1024 : 1024, 1);
        save.blocks[102] = std::vector<uint8_t>(1024, 2);
        save.blocks[103] = std::vector<uint8_t>(1024, 3);
        if (c.size < 0)
            save.blocks.erase(c.key);
        else if (c.key != 0)
            save.blocks[c.key].resize(static_cast<size_t>(c.size));
        const std::vector<uint32_t> roadsBefore = land.roadCells;
        EXPECT_EQ(land.load(save), c.result);
        EXPECT_TRUE(land.patches.empty()) << "init does not run";
        if (c.result == 8) {
            EXPECT_EQ(land.roadCells, roadsBefore);
            EXPECT_EQ(save.asked, (std::vector<uint32_t>{5}));
        }
        if (c.result == 20) {
            EXPECT_TRUE(save.asked.empty());
        }
        GameMap::destroyInstance();
    }
}

TEST_F(LandscapeDataTest, aHeightBlockOfHeightsThatAreNoNumbersIsBad) {
    for (const float bad : {std::nanf(""), INFINITY, -INFINITY}) {
        SCOPED_TRACE(bad);
        Landscape& land = makeLand(32);
        SavedBlocks save = currentSave();
        std::vector<float> heights(32 * 32, 4.0f);
        heights[33] = bad;
        save.put(Landscape::KEY_DATA_HEIGHTS, heights);
        EXPECT_EQ(land.load(save), Landscape::loadBadHeights);
        EXPECT_EQ(save.asked, (std::vector<uint32_t>{5, 6, 7}));
        EXPECT_EQ(land.getCellHeight(2, 0), 1.0f) << "the land keeps its heights";
        GameMap::destroyInstance();
    }
}

TEST_F(LandscapeDataTest, olderSavesFillTheDepositsAndTheOldLayerLayout) {
    Landscape& land = makeLand(32);
    SavedBlocks save = currentSave();
    save.version = 5;
    save.put(101, std::vector<uint32_t>(32 * 32, 0x0A141E00u));
    std::vector<uint32_t> oldLayers(2 * 32 * 32, 0xFFFFFF00u);
    oldLayers[2 * 5] = 0x00000106u;
    save.put(8, oldLayers);
    ASSERT_EQ(land.load(save), Landscape::loadOk);
    EXPECT_EQ(land.getOreDeposit(1, 1), 0x0A);
    EXPECT_EQ(land.getStoneDeposit(1, 1), 0x14);
    EXPECT_EQ(land.getClayDeposit(1, 1), 0x1E);
    EXPECT_EQ(land.getLayer(5, 0), 6);
    EXPECT_EQ(land.getLayer(4, 4), 0) << "no road layers in the old layout";
    EXPECT_TRUE(land.layerMapChanged);
    GameMap::destroyInstance();

    Landscape& older = makeLand(32);
    SavedBlocks four = currentSave();
    four.version = 4;
    four.blocks[101] = std::vector<uint8_t>(1024, 1);
    four.blocks[102] = std::vector<uint8_t>(1024, 2);
    four.blocks[103] = std::vector<uint8_t>(1024, 3);
    ASSERT_EQ(older.load(four), Landscape::loadOk);
    EXPECT_EQ((std::vector<int>{older.getOreDeposit(2, 2), older.getStoneDeposit(2, 2), older.getClayDeposit(2, 2)}),
              (std::vector<int>{1, 3, 2}));
}

TEST_F(LandscapeDataTest, saveTexturesCopiesTheLayerBytes) {
    Landscape& land = makeLand(64);
    land.setLayerRect(3, 3, 10, 4, 14);
    ASSERT_EQ(land.saveTextures(), 64u * 64u);
    EXPECT_EQ(std::vector<uint8_t>(layerSaveBuffer, layerSaveBuffer + 64 * 64), land.layerMap);
}

// ---- GPU set-up data ----

TEST_F(LandscapeDataTest, theWaterPlaneAndTheParamsAreBuiltAsTheirPassesRead) {
    const std::vector<float> vertices = Landscape::buildWaterVertices();
    ASSERT_EQ(vertices.size(), 66049u * 4u);
    EXPECT_EQ(std::vector<float>(vertices.begin(), vertices.begin() + 4), (std::vector<float>{-1024, 0, -1024, 1}));
    EXPECT_EQ(std::vector<float>(vertices.end() - 4, vertices.end()), (std::vector<float>{3072, 0, 3072, 1}));
    const std::vector<uint32_t> indices = Landscape::buildWaterPatchIndices();
    ASSERT_EQ(indices.size(), 262144u);
    EXPECT_EQ(std::vector<uint32_t>(indices.begin(), indices.begin() + 4), (std::vector<uint32_t>{0, 1, 258, 257}));

    Landscape& land = makeLand(64, 7, hills);
    land.init();
    const std::vector<uint8_t> params = land.buildParams();
    ASSERT_EQ(params.size(), 64u * 64u * 4u);
    for (size_t i = 0; i < params.size(); ++i) {
        if (i % 4 == 3)
            ASSERT_EQ(static_cast<int8_t>(params[i]), land.aoMap[i / 4]);
        else
            ASSERT_GE(params[i], 200);
    }
}

} // namespace
