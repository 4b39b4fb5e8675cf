// The map's prefab brushes: placement transforms, random turns in whole degrees, removal
// through empty and live handles, the block a brush lands in, and the decorations that an
// area takes away.
#include "tests/game/world/LiveWorldTestSupport.h"

#include <engine/scene/SceneBlocks.h>
#include <game/actions/BuildingArea.h>
#include <game/script/ShareToScripts.h>

#include <cmath>

using namespace QNL;
using namespace QNL::livetest;

namespace {

const std::wstring lamp = L"models/test/lamp.prefab";

class PrefabBrushTest : public LiveWorldTest {
protected:
    GameMap& map() { return *GameMap::getInstance(); }
    // A lamp filed as a decoration of the kind at (x, y).
    void place(GameMap::StaticObjectTable& table, const char* kind, float x, float y) {
        GameMap::StaticObject record;
        record.x = x;
        record.y = y;
        record.brush = map().loadPrefab(lamp, D3DXVECTOR3(x, 0, y));
        table[kind].push_back(record);
    }
};

void expectMatrixNear(const D3DXMATRIX& got, const D3DXMATRIX& want) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(got.m[r][c], want.m[r][c], 1e-5f) << "[" << r << "][" << c << "]";
}

TEST_F(PrefabBrushTest, aPlacedPrefabIsTurnedThenScaledThenMoved) {
    const struct {
        float angle, scale;
        D3DXVECTOR3 position;
    } cases[] = {{1.5707964f, 2.0f, {10, 0, 5}}, {0.0f, 1.0f, {0, 3, 0}}, {3.1415927f, 0.5f, {-4, 1, 7}}};
    for (const auto& c : cases) {
        const BrushHandle brush = map().loadPrefab(lamp, c.position, false, c.angle, c.scale);
        ASSERT_TRUE(brush.isValid());
        const float cs = std::cos(c.angle), sn = std::sin(c.angle);
        const D3DXMATRIX rotation(cs, 0, -sn, 0, 0, 1, 0, 0, sn, 0, cs, 0, 0, 0, 0, 1);
        const D3DXMATRIX scaling(c.scale, 0, 0, 0, 0, c.scale, 0, 0, 0, 0, c.scale, 0, 0, 0, 0, 1);
        const D3DXMATRIX translation(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, c.position.x, c.position.y,
                                     c.position.z, 1);
        expectMatrixNear(brush.getWorldMatrix(), rotation * scaling * translation);
        EXPECT_NEAR(brush.getBoundingSphere().w, c.scale, 1e-5f);
        EXPECT_EQ(brush.getPrefab()->prefabName, lamp);
    }
    // The narrow form names the same prefab.
    EXPECT_EQ(map().loadPrefab(std::string("models/test/lamp.prefab"), D3DXVECTOR3(0, 0, 0)).getPrefab(),
              map().loadPrefab(lamp, D3DXVECTOR3(0, 0, 0)).getPrefab());
}

// The scripts' prefab placement goes through the map and turns the brush about its own axis.
TEST_F(PrefabBrushTest, aScriptPlacedPrefabLandsInTheMapTurnedAboutItsOwnAxis) {
    const size_t before = testsupport::brushCount(map().getScene());
    std::string name = "models/test/lamp.prefab";
    loadPrefab(1, 2, 3, name, 90);
    ASSERT_EQ(testsupport::brushCount(map().getScene()), before + 1);
    const D3DXMATRIX* placed = nullptr;
    for (const SceneBlocks* block : map().getScene().blocks)
        for (uint32_t i = 0; block && i < block->count; ++i)
            if (block->worlds[i]._41 == 1 && block->worlds[i]._42 == 2 && block->worlds[i]._43 == 3)
                placed = &block->worlds[i];
    ASSERT_NE(placed, nullptr);
    const D3DXMATRIX turnedY(0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1, 2, 3, 1);
    expectMatrixNear(*placed, turnedY);
    std::string none;
    loadPrefab(4, 5, 6, none, 45);
    EXPECT_EQ(testsupport::brushCount(map().getScene()), before + 1);
}

TEST_F(PrefabBrushTest, aRandomTurnIsAWholeNumberOfDegrees) {
    std::srand(11);
    for (int i = 0; i < 20; ++i) {
        const BrushHandle brush = map().loadPrefab(lamp, D3DXVECTOR3(0, 0, 0), true, 0.25f, 1.0f);
        const D3DXMATRIX& m = brush.getWorldMatrix();
        const double degrees = std::atan2(-m._13, m._11) * 180.0 / 3.14159265358979;
        const double whole = std::round(degrees);
        EXPECT_NEAR(degrees, whole, 1e-3) << i;
    }
}

TEST_F(PrefabBrushTest, removalEmptiesTheHandleAndAnEmptyHandleChangesNothing) {
    BrushHandle kept = map().loadPrefab(lamp, D3DXVECTOR3(1, 0, 1));
    BrushHandle brush = map().loadPrefab(lamp, D3DXVECTOR3(2, 0, 2));
    EXPECT_EQ(testsupport::brushCount(map().getScene()), 2u);
    map().removeBrush(brush);
    EXPECT_FALSE(brush.isValid());
    EXPECT_EQ(brush.id, SceneBlocks::none);
    EXPECT_EQ(brush.blockIndex, SceneBlocks::none);
    map().removeBrush(brush);
    EXPECT_EQ(testsupport::brushCount(map().getScene()), 1u);
    EXPECT_TRUE(testsupport::holdsBrush(kept));
    // An empty name asks for no model.
    EXPECT_FALSE(map().loadPrefab(L"", D3DXVECTOR3(0, 0, 0)).isValid());
}

TEST_F(PrefabBrushTest, theBrushAfterAFullBlockOpensTheNextOne) {
    std::vector<BrushHandle> brushes;
    for (int i = 0; i < 256; ++i)
        brushes.push_back(map().loadPrefab(lamp, D3DXVECTOR3(float(i), 0, 0)));
    EXPECT_EQ(brushes[254].blockIndex, 0);
    EXPECT_EQ(brushes[254].id, 254);
    EXPECT_EQ(brushes[255].blockIndex, 1);
    EXPECT_EQ(brushes[255].id, 0);
    EXPECT_FLOAT_EQ(brushes[255].getWorldMatrix()._41, 255.0f);
}

TEST_F(PrefabBrushTest, decorationsInsideTheAreaAreRemoved) {
    // The cells 4..6 x 4..6: points from 4 up to (not including) 7.
    const BuildingArea area = BuildingArea::fromCells(4, 4, 6, 6);
    place(map().staticObjects, "rock", 7.0f, 5.0f);    // on the upper bound: stays
    place(map().staticObjects, "rock", 6.99f, 5.0f);   // inside
    place(map().staticObjects, "rock", 5.0f, 5.0f);    // its neighbour in the list, inside too
    place(map().staticObjects, "bush", 3.9f, 5.0f);    // below the lower bound: stays
    place(map().waterDecorations, "reed", 4.5f, 6.5f); // inside
    map().removeStaticsInArea(area);
    ASSERT_EQ(map().staticObjects["rock"].size(), 1u);
    EXPECT_EQ(map().staticObjects["rock"][0].x, 7.0f);
    EXPECT_EQ(map().staticObjects["bush"].size(), 1u);
    EXPECT_TRUE(map().waterDecorations["reed"].empty());
    EXPECT_EQ(map().waterDecorations.count("reed"), 1u);
    EXPECT_EQ(testsupport::brushCount(map().getScene()), 2u);
}

TEST_F(PrefabBrushTest, aTerramorphingAreaTakesAwayTheDecorationsOnItsGround) {
    testsupport::setLandHeights(64, std::vector<float>(64 * 64, 2.5f));
    testsupport::buildOpenNavigation();
    place(map().staticObjects, "rock", 41.5f, 11.5f);    // on the area's ground
    place(map().staticObjects, "rock", 30.5f, 11.5f);    // beside it
    place(map().waterDecorations, "reed", 42.5f, 12.5f); // on the area's ground
    const std::vector<TerramorphingCell> cells{TerramorphingCell{3.0f, 2.5f, 1.0f, 41, 11}};
    ASSERT_TRUE(map().createTerramorphingArea(D3DXVECTOR2(42.0f, 12.0f), 4, 4, cells));
    ASSERT_EQ(map().staticObjects["rock"].size(), 1u);
    EXPECT_EQ(map().staticObjects["rock"][0].x, 30.5f);
    EXPECT_TRUE(map().waterDecorations["reed"].empty());
}

} // namespace
