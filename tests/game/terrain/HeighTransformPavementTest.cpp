// The pavement transform of a 4 x 4 tile: the square rule, the open or closed edges from the
// neighbour tiles, the vertex statuses from the terrain, the neighbours' pavements, the edge
// halves and corners the scripts open, and the heights each status takes by height mode.
#include "tests/game/terrain/TerrainPlaceTestSupport.h"

#include <game/terrain/HeightPavementTransform.h>

using namespace QNL;
using namespace QNL::placetest;

namespace {

class HeighTransformPavementTest : public TerrainPlaceTest {
protected:
    HeighTransformPavementTest() {
        runScript(R"(
            pavementTiles = {}
            edgeStatus = {}
            cornerHeight = {}
            edgeRange = {}
            local function key(x, y) return x .. ',' .. y end
            function GameMap:hasPavement(x, y) return pavementTiles[key(x, y)] == true end
            function GameMap:getPavementEdgeStatus(px, py, dx, dy) return edgeStatus[key(dx, dy)] or 0 end
            function GameMap:getPavementCornerHeight(x, y, dx, dy) return cornerHeight[key(x, y)] or 100 end
            function GameMap:getNeigborEdgeRange(px, py, dx, dy) return edgeRange[key(dx, dy)] or {100, 100} end
            local function heightAt(kind, value)
                return function(self, x, y) lastKind = kind; lastX = x; lastY = y; return value end
            end
            GameMap.getPavementHeight = heightAt(1, 5)
            GameMap.getPavementOrTerrainHeight = heightAt(2, 6)
            GameMap.getPavementOrTerrainHeightForCenter = heightAt(3, 7)
        )");
    }

    // Tile (1, 1): cells 4..7, vertices 4..8 around the centre vertex (6, 6).
    static CellRect tile() { return placeRect(3, 3, 8, 8); }
};

TEST_F(HeighTransformPavementTest, theAreaMustBeSquare) {
    PLACE_EXPECT_STOP(HeightPavementTransform(placeRect(3, 3, 8, 7), 3.0f, 0, 0, false),
                      "Error! Pavement area must be square.");
}

TEST_F(HeighTransformPavementTest, squareModeShapesTheInnerSquareAndHighTerrain) {
    setHeight(8, 6, 5.0f);
    setHeight(4, 4, 3.0f);
    HeightPavementTransform square(tile(), 3.0f, 0, 0, false);
    EXPECT_TRUE(square.openEdges);
    EXPECT_FALSE(square.keepBuildingVertices);
    EXPECT_EQ(square.vertexStatus.size(), 49u);
    for (int32_t y = 5; y <= 7; ++y)
        for (int32_t x = 5; x <= 7; ++x)
            EXPECT_EQ(square.getVertexStatus(x, y), 1) << x << "," << y;
    EXPECT_EQ(square.getVertexStatus(8, 6), 4);
    EXPECT_EQ(square.getVertexStatus(4, 4), 0);
    EXPECT_FLOAT_EQ(square.apply(6, 6, 1.0f), 3.0f);
    EXPECT_FLOAT_EQ(square.apply(8, 6, 5.0f), 3.0f);
    EXPECT_FLOAT_EQ(square.apply(4, 6, 1.0f), 1.0f);
    EXPECT_FLOAT_EQ(square.apply(3, 3, 1.0f), 1.0f);

    // Mode 2 changes only where the terrain stood above the pavement.
    HeightPavementTransform cut(tile(), 3.0f, 0, 2, false);
    EXPECT_FLOAT_EQ(cut.apply(6, 6, 1.0f), 1.0f);
    EXPECT_FLOAT_EQ(cut.apply(8, 6, 5.0f), 3.0f);

    // A pavement on the neighbour tile in +y keeps that whole edge, high terrain included.
    setHeight(6, 8, 5.0f);
    runScript("pavementTiles['1,2'] = true");
    HeightPavementTransform joined(tile(), 3.0f, 0, 0, false);
    for (int32_t x = 4; x <= 8; ++x)
        EXPECT_EQ(joined.getVertexStatus(x, 8), 0) << x;
    EXPECT_FLOAT_EQ(joined.apply(6, 8, 5.0f), 5.0f);
    EXPECT_EQ(joined.getVertexStatus(8, 6), 4);
}

TEST_F(HeighTransformPavementTest, stairsAskTheScriptsPerShapedVertex) {
    // Edge (1, 0): both halves open; edge (0, 1): the high half; corner (1, 1) within 0.6.
    runScript("edgeStatus['1,0'] = 3; edgeStatus['0,1'] = 2; cornerHeight['2,2'] = 3.5");
    // Closed: the next edge's range is low enough to close direction 0.
    runScript("edgeRange['0,1'] = {100, 1}");
    HeightPavementTransform closed(tile(), 3.0f, 0, 1, false);
    EXPECT_FALSE(closed.openEdges);
    EXPECT_EQ(closed.getVertexStatus(6, 6), 3);
    EXPECT_EQ(closed.getVertexStatus(8, 5), 2);
    EXPECT_EQ(closed.getVertexStatus(8, 7), 2);
    EXPECT_EQ(closed.getVertexStatus(8, 4), 0);
    EXPECT_EQ(closed.getVertexStatus(5, 8), 0);
    EXPECT_EQ(closed.getVertexStatus(6, 8), 2);
    EXPECT_EQ(closed.getVertexStatus(7, 8), 2);
    EXPECT_EQ(closed.getVertexStatus(8, 8), 2);
    EXPECT_EQ(closed.getVertexStatus(4, 4), 0);
    EXPECT_FLOAT_EQ(closed.apply(6, 6, 1.0f), 7.0f - 0.01f - 0.05f);
    EXPECT_EQ(scriptNumber("lastKind"), 3);
    // The tile's boundary vertices sample just inside it.
    EXPECT_FLOAT_EQ(closed.apply(8, 5, 1.0f), 6.0f - 0.01f - 0.05f);
    EXPECT_EQ(scriptNumber("lastKind"), 2);
    EXPECT_NEAR(scriptNumber("lastX"), 7.99, 1e-5);
    EXPECT_NEAR(scriptNumber("lastY"), 5.0, 1e-5);
    EXPECT_FLOAT_EQ(closed.apply(8, 8, 1.0f), 6.0f - 0.01f - 0.05f);
    EXPECT_NEAR(scriptNumber("lastY"), 7.99, 1e-5);
    EXPECT_FLOAT_EQ(closed.apply(5, 8, 1.0f), 1.0f);

    // The dig-out forces the edges open: the same vertices ask for the pavement's height.
    HeightPavementTransform open(tile(), 3.0f, 0, 1, true);
    EXPECT_TRUE(open.openEdges);
    EXPECT_EQ(open.getVertexStatus(6, 6), 1);
    EXPECT_EQ(open.getVertexStatus(8, 8), 1);
    EXPECT_FLOAT_EQ(open.apply(8, 8, 1.0f), 5.0f - 0.01f - 0.05f);
    EXPECT_EQ(scriptNumber("lastKind"), 1);
    // A corner too far from the neighbour's height stays as it is.
    runScript("cornerHeight['2,2'] = 3.7");
    EXPECT_EQ(HeightPavementTransform(tile(), 3.0f, 0, 1, true).getVertexStatus(8, 8), 0);
}

TEST_F(HeighTransformPavementTest, stairsAreOpenByTheirNeighbours) {
    // Direction 1 looks along (1, 0): behind is tile (0, 1), ahead tile (2, 1).
    struct Case {
        const char* name;
        const char* script;
        float height;
        bool open;
    };
    const Case cases[] = {
        {"a pavement behind", "pavementTiles['0,1'] = true", 3.0f, true},
        {"the edge behind no higher", "edgeRange['-1,0'] = {3, 100}", 3.0f, true},
        {"below 0 the edge behind is not asked",
         "edgeRange['-1,0'] = {-20, 100}; edgeRange['1,0'] = {100, 0}", -1.0f, false},
        {"a pavement ahead", "pavementTiles['2,1'] = true", 3.0f, false},
        {"the edge ahead within reach", "edgeRange['1,0'] = {100, 4.5}", 3.0f, false},
        {"the edge ahead too high", "edgeRange['1,0'] = {100, 4.81}", 3.0f, true},
    };
    for (const Case& c : cases) {
        runScript("pavementTiles = {}; edgeRange = {}");
        runScript(c.script);
        EXPECT_EQ(HeightPavementTransform(tile(), c.height, 1, 1, false).openEdges, c.open) << c.name;
    }
    PLACE_EXPECT_STOP(HeightPavementTransform(tile(), 3.0f, -1, 1, false), "Error: wrong pavement angle");
}

} // namespace
