// How a map comes into being: the passability rule of a cell, the two brackets of every map
// initialisation and the map of a saved level (fish bits, road cells, refused blocks).
#include "tests/game/world/LiveWorldTestSupport.h"
#include "tests/support/LandscapeTestSupport.h"
#include "tests/support/LogMessages.h"
#include "tests/support/SavedBlocks.h"

#include <game/config/GameInfo.h>
#include <game/config/ResourceSourceConfig.h>
#include <game/render/Landscape.h>
#include <game/save/SaveBlocks.h>
#include <game/terrain/HeightMap.h>
#include <game/terrain/ResourceGridBase.h>
#include <game/world/Game.h>

#include <Navigation/MapQuadTree.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <vector>

using namespace QNL;

namespace mapcreationtest {

// A land of 16 x 16 heights at 1.0 whose cell (2, 2) the cases shape.
class CellPassabilityTest : public livetest::LiveWorldTest {
protected:
    GameMap& map() { return *GameMap::getInstance(); }
    void corners(float h00, float h10, float h01, float h11) {
        testsupport::setLandHeights(16, std::vector<float>(256, 1.0f));
        std::vector<float>& heights = map().getHeightMap().getHeights();
        heights[2 + 2 * 16] = h00;
        heights[3 + 2 * 16] = h10;
        heights[2 + 3 * 16] = h01;
        heights[3 + 3 * 16] = h11;
    }
};

TEST_F(CellPassabilityTest, ForcedTypesWinElseBothTrianglesMustBeDryAndGentlerThan35Degrees) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* name;
        float h00, h10, h01, h11;
        uint8_t type;
        bool passable;
    } cases[] = {
        {"flat", 1.0f, 1.0f, 1.0f, 1.0f, 1, true},
        {"a rise of 0.7 (34.99 degrees)", 0.5f, 1.2f, 0.5f, 1.2f, 1, true},
        {"a rise of 0.71 (35.37 degrees)", 0.5f, 1.21f, 0.5f, 1.21f, 1, false},
        {"the other triangle steep", 1.0f, 1.0f, 1.8f, 1.8f, 1, false},
        {"a corner at the water level", 0.0f, 5.0f, 5.0f, 5.0f, 1, false},
        {"a corner not a number", nan, 1.0f, 1.0f, 1.0f, 1, false},
        {"type 64 on a cliff", 1.0f, 9.0f, 1.0f, 9.0f, 64, true},
        {"type 128 on flat land", 1.0f, 1.0f, 1.0f, 1.0f, 128, false},
        {"type 66 follows the land", 1.0f, 9.0f, 1.0f, 9.0f, 66, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        corners(c.h00, c.h10, c.h01, c.h11);
        map().getPathfinder()->setCellType(2, 2, c.type);
        map().setCellPassability(2, 2, !c.passable);
        map().refreshCellPassability(2, 2);
        EXPECT_EQ(map().getCellPassability(2, 2), c.passable);
    }
}

TEST_F(CellPassabilityTest, CellsOffTheGridAreNeverPassable) {
    corners(1.0f, 1.0f, 1.0f, 1.0f);
    map().setCellPassability(14, 14, true);
    EXPECT_TRUE(map().getCellPassability(14, 14)) << "the last cell of the 15 x 15 grid";
    for (const auto& cell : {std::make_pair(15, 0), std::make_pair(-1, 0), std::make_pair(0, 15), std::make_pair(3, -1)}) {
        EXPECT_FALSE(map().getCellPassability(cell.first, cell.second));
        // A script's question about any cell is answered without reading past the heights.
        EXPECT_FALSE(map().checkLandscapePassability(cell.first, cell.second));
        EXPECT_FALSE(map().checkLandscapePassability(cell.first * 1000, cell.second * 1000));
    }
}

// ---- the brackets and the saved land ----

constexpr uint32_t savedSide = 512;

using MapSaveBlocks = testsupport::SavedBlocks;

void setVertex(CellBits& bits, uint32_t x, uint32_t y) {
    const size_t v = x + static_cast<size_t>(y) * savedSide;
    bits[v / 32] |= 1u << (v % 32);
}

// A 512 land 2 high with a lake at x < 8, a fish on every vertex, road marks on the corners
// of cell (20, 20) (both kinds) and (30, 30) (three road and four stone-road corners), three
// of each kind at (40, 40).
MapSaveBlocks savedLand() {
    MapSaveBlocks save;
    const size_t n = savedSide;
    save.put(KEY_DATA_FISHES, std::vector<uint64_t>(n * n / 64, ~uint64_t{0}));
    CellBits roads(n * n / 32, 0), stones(n * n / 32, 0);
    for (const auto& corner : {std::make_pair(0u, 0u), std::make_pair(1u, 0u), std::make_pair(0u, 1u),
                               std::make_pair(1u, 1u)}) {
        setVertex(roads, 20 + corner.first, 20 + corner.second);
        setVertex(stones, 20 + corner.first, 20 + corner.second);
        setVertex(stones, 30 + corner.first, 30 + corner.second);
        if (corner != std::make_pair(1u, 1u)) {
            setVertex(roads, 30 + corner.first, 30 + corner.second);
            setVertex(roads, 40 + corner.first, 40 + corner.second);
        }
        if (corner != std::make_pair(0u, 0u))
            setVertex(stones, 40 + corner.first, 40 + corner.second);
    }
    save.put(Landscape::KEY_DATA_ROADS, roads);
    save.put(Landscape::KEY_DATA_STONE_ROADS, stones);
    std::vector<float> heights(n * n, 2.0f);
    for (size_t i = 0; i < heights.size(); ++i)
        if (i % n < 8)
            heights[i] = -1.0f;
    heights[5 + 5 * n] = 0.0f;
    heights[6 + 5 * n] = 0.01f;
    save.put(Landscape::KEY_DATA_HEIGHTS, heights);
    save.put(Landscape::KEY_DATA_LAYERS, std::vector<uint8_t>(n * n, 1));
    return save;
}

class MapInitialisationTest : public livetest::LiveWorldTest {
protected:
    ~MapInitialisationTest() override { Game::instance().getGameInfo().setStartGameInfo(StartGameInfo()); }
    GameMap& map() { return *GameMap::getInstance(); }
};

TEST_F(MapInitialisationTest, TheBracketsMakeTheLandsObjectsAClearHazardMapAndABuiltPathFinder) {
    StartGameInfo start;
    start.landSize = 512;
    Game::instance().getGameInfo().setStartGameInfo(start);
    map().startMapInitialization();
    EXPECT_EQ(map().getLandSize(), 512);
    EXPECT_EQ(map().getPathfinder()->getWidth(), 511);
    EXPECT_EQ(map().getPathfinder()->getHeight(), 511);
    // Heights of a slope too steep in the middle, water at the edge.
    std::vector<float>& heights = map().getHeightMap().getHeights();
    std::fill(heights.begin(), heights.end(), 3.0f);
    heights[100 + 100 * 512] = 9.0f;
    heights[0] = -1.0f;
    std::fill(map().getHazardMap().begin(), map().getHazardMap().end(), uint8_t{7});
    map().finishMapInitialization();
    EXPECT_EQ(map().getHazardMap(), std::vector<uint8_t>(16384, 0));
    EXPECT_FALSE(map().getCellPassability(0, 0));
    EXPECT_FALSE(map().getCellPassability(99, 99));
    EXPECT_TRUE(map().getCellPassability(101, 101));
    ASSERT_NE(map().getQuadTree(), nullptr);
    EXPECT_NE(map().getQuadTree()->optimizedRoot, nullptr);
    const std::vector<std::string> lines = testsupport::logMessages();
    const auto at = std::find(lines.begin(), lines.end(), "finishMapInitialization");
    ASSERT_NE(at, lines.end());
    ASSERT_GE(lines.end() - at, 3);
    EXPECT_EQ(at[1], "start pathfinding build");
    EXPECT_EQ(at[2], "end pathfinding build");
}

TEST_F(MapInitialisationTest, ASavedLandKeepsFishOnlyInTheWaterAndTurnsRoadMarksIntoRoadCells) {
    MapSaveBlocks save = savedLand();
    ASSERT_EQ(map().initMap(save, savedSide), 0);
    EXPECT_EQ(save.asked.front(), KEY_DATA_FISHES);
    EXPECT_EQ(Game::instance().getGameInfo().getStartGameInfo().landSize, savedSide);
    EXPECT_TRUE(map().hasFish(5, 5)) << "height 0";
    EXPECT_FALSE(map().hasFish(6, 5)) << "height 0.01";
    EXPECT_TRUE(map().hasFish(3, 100)) << "the lake";
    EXPECT_FALSE(map().hasFish(100, 100));
    EXPECT_TRUE(map().hasFish(100, savedSide - 1)) << "the last row is not visited";
    EXPECT_TRUE(map().hasFish(savedSide - 1, 100)) << "nor the last column";
    EXPECT_EQ(map().getCellType(20, 20), 2) << "road before stone road";
    EXPECT_EQ(map().getCellType(30, 30), 4);
    EXPECT_EQ(map().getCellType(40, 40), PathfindingA::cellFree);
    EXPECT_FALSE(map().getCellPassability(5, 5));
    EXPECT_TRUE(map().getCellPassability(100, 100));
    EXPECT_TRUE(testsupport::logHas("end pathfinding build"));
}

// A save of one road kind a cell, as the game writes it: each built road becomes a road cell
// of its kind whatever lies beside it (marking a neighbour of another kind after it takes one
// of its corners out of its road bits), and a free cell between two roads stays free (their
// corners cover all four of its own).
TEST_F(MapInitialisationTest, ASaveOfRoadKindsGivesEachBuiltRoadItsPathCellAndNoOtherCell) {
    const struct {
        const char* name;
        uint32_t x, y;
        uint8_t kind;
        uint8_t type; // the path cell type after the load
    } cells[] = {
        {"road, a planned road east", 50, 50, 1, PathfindingA::cellRoad},
        {"planned road", 51, 50, 3, PathfindingA::cellFree},
        {"road, a planned road south", 50, 60, 1, PathfindingA::cellRoad},
        {"planned road", 50, 61, 3, PathfindingA::cellFree},
        {"road, a planned stone road south-east", 50, 70, 1, PathfindingA::cellRoad},
        {"planned stone road", 51, 71, 4, PathfindingA::cellFree},
        {"road, a stone road east", 50, 80, 1, PathfindingA::cellRoad},
        {"stone road", 51, 80, 2, PathfindingA::cellStoneRoad},
        {"stone road, a planned stone road east", 50, 90, 2, PathfindingA::cellStoneRoad},
        {"planned stone road", 51, 90, 4, PathfindingA::cellFree},
        {"road north of a gap", 50, 110, 1, PathfindingA::cellRoad},
        {"the gap", 50, 111, 0, PathfindingA::cellFree},
        {"road south of a gap", 50, 112, 1, PathfindingA::cellRoad},
    };
    MapSaveBlocks save = savedLand();
    std::vector<uint32_t> roads(savedSide * savedSide, 0), stones(savedSide * savedSide, 0);
    for (const auto& c : cells)
        if (c.kind != 0)
            (c.kind % 2 != 0 ? roads : stones)[c.x + c.y * savedSide] = c.kind;
    save.put(Landscape::KEY_DATA_ROADS, roads);
    save.put(Landscape::KEY_DATA_STONE_ROADS, stones);
    ASSERT_EQ(map().initMap(save, savedSide), 0);
    for (const auto& c : cells) {
        EXPECT_EQ(map().getCellType(static_cast<int32_t>(c.x), static_cast<int32_t>(c.y)), c.type) << c.name;
        EXPECT_EQ(map().getLandscape()->getRoadType(static_cast<int>(c.x), static_cast<int>(c.y)), c.kind) << c.name;
    }
}

TEST_F(MapInitialisationTest, AFishBlockThatIsMissingOrLongerThanTheLandsBitsIsRefused) {
    const size_t bits = static_cast<size_t>(savedSide) * savedSide / 8;
    const struct {
        const char* name;
        long size; // -1: no block
        int result;
    } cases[] = {
        {"no block", -1, 6},
        {"one byte too long", static_cast<long>(bits) + 1, 6},
        {"a 64-bit record per vertex", static_cast<long>(bits) * 64, 0},
        {"a short block", 16, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MapSaveBlocks save = savedLand();
        if (c.size < 0)
            save.blocks.erase(KEY_DATA_FISHES);
        else
            save.blocks[KEY_DATA_FISHES].assign(static_cast<size_t>(c.size), uint8_t{1});
        EXPECT_EQ(map().initMap(save, savedSide), c.result);
        if (c.result != 0) {
            EXPECT_EQ(save.asked, std::vector<uint32_t>{KEY_DATA_FISHES}) << "the landscape is not loaded";
            continue;
        }
        // Records of 1 and bytes of 1 both give a fish on the first vertex of the lake.
        EXPECT_TRUE(map().hasFish(0, 0));
        EXPECT_EQ(map().hasFish(1, 0), c.size > 16) << "a byte of 1 sets every eighth bit";
    }
}

TEST(IsBigResourceTest, OnlyPlantsAndHerbsLiveInTheSmallGrid) {
    for (const auto& c : {std::make_pair(8u, false), std::make_pair(32u, false), std::make_pair(1u, true),
                          std::make_pair(16u, true), std::make_pair(64u, true), std::make_pair(40u, true)}) {
        ResourceSourceConfig config;
        config.resourceClass = c.first;
        EXPECT_EQ(isBigResource(config), c.second) << c.first;
    }
}

} // namespace mapcreationtest

namespace mapcreationtest {

// ---- water decorations ----

class WaterDecorationsTest : public livetest::LiveWorldTest {
protected:
    GameMap& map() { return *GameMap::getInstance(); }
    // A 64 land 2 high with a sheltered pond at 24..35 x 24..35 (0.5 deep, four cells of the
    // depths the cases name) and open water from row 40 on.
    void pondLand() {
        std::vector<float> heights(64 * 64, 2.0f);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                if (y >= 40 || (x >= 24 && x < 36 && y >= 24 && y < 36))
                    heights[static_cast<size_t>(x + y * 64)] = -0.5f;
        heights[28 + 28 * 64] = -1.5f;
        heights[29 + 28 * 64] = -0.1f;
        heights[30 + 28 * 64] = -2.0f;
        heights[31 + 28 * 64] = -1.0f;
        testsupport::setLandHeights(64, heights);
    }
};

TEST_F(WaterDecorationsTest, ShelteredShallowWaterGetsReedsDeeperWaterLiliesOpenWaterNothing) {
    pondLand();
    map().waterDecorations.clear();
    map().createWaterDecorations();
    const auto& reeds = map().waterDecorations["/models/tree/Sedge_01.prefab"];
    EXPECT_EQ(reeds.size(), 140u) << "every pond cell 0.5 deep";
    for (const GameMap::StaticObject& reed : reeds) {
        EXPECT_EQ(reed.height, -0.5f);
        EXPECT_TRUE(reed.x >= 23.5f && reed.x < 35.5f && reed.y >= 23.5f && reed.y < 35.5f) << reed.x << ", " << reed.y;
        EXPECT_TRUE(testsupport::holdsBrush(reed.brush));
    }
    // The lilies of cells (28, 28) and (31, 28) float at 0 and 0.05; -0.1 and -2 get nothing.
    std::vector<std::pair<int, float>> lilies;
    for (const auto& [name, records] : map().waterDecorations) {
        if (name.rfind("/models/tree/Lilies_0", 0) != 0)
            continue;
        EXPECT_EQ(name.size(), std::string("/models/tree/Lilies_01.prefab").size()) << name;
        for (const GameMap::StaticObject& lily : records)
            lilies.emplace_back(static_cast<int>(std::lround(lily.x)), lily.height);
    }
    std::sort(lilies.begin(), lilies.end());
    ASSERT_EQ(lilies.size(), 2u);
    EXPECT_EQ(lilies[0].first, 28);
    EXPECT_FLOAT_EQ(lilies[0].second, 0.0f);
    EXPECT_EQ(lilies[1].first, 31);
    EXPECT_FLOAT_EQ(lilies[1].second, 0.05f);
}

} // namespace mapcreationtest
