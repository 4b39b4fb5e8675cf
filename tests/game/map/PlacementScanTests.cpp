// The placement scan of a fixed-size building: its result codes over the path grid's cells, the
// wet and steep cells, the refused cell types, the neighbours touching the rectangle's border
// diagonally, the height transform, the turning of a cell mask and the script operation canBuild.
#include "tests/game/world/LiveWorldTestSupport.h"

#include <game/config/ConfigDifficult.h>
#include <game/terrain/BuildPlaceChecker.h>
#include <game/render/Landscape.h>
#include <game/terrain/HeighTransform.h>
#include <game/terrain/HeightMap.h>

#include <cstdint>
#include <utility>

using namespace QNL;
using namespace QNL::livetest;

namespace {

using PlacementRect = BuildPlaceChecker::CellRect;

PlacementRect placementRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    PlacementRect r;
    r.x0 = x0;
    r.y0 = y0;
    r.x1 = x1;
    r.y1 = y1;
    return r;
}

// Raises every corner to a fixed height.
class PlacementFlatten : public HeighTransform {
public:
    PlacementFlatten() : HeighTransform(CellRect{}, 2.0f, 0, false) {}
    float apply(int32_t, int32_t, float) override { return amount; }
};

// Leaves every corner as it is.
class PlacementKeep : public HeighTransform {
public:
    PlacementKeep() : HeighTransform(CellRect{}, 0.0f, 0, false) {}
    float apply(int32_t, int32_t, float current) override { return current; }
};

class PlacementScanTest : public LiveWorldTest {
protected:
    static constexpr uint16_t land = 16;

    PlacementScanTest() {
        map().createLandscape(land, 0, 0);
        map().getLandscape()->getHeightMap().getHeights().assign(land * land, 1.0f);
        rule.cosAngleMax = std::cos(5.0f * 3.14159265f / 180.0f);
        terraform.type = Work;
        terraform.width = 2;
        terraform.length = 2;
    }

    ~PlacementScanTest() override { GameConfig::getInstance()->buildingCfgs = nullptr; }

    GameMap& map() { return *GameMap::getInstance(); }

    void setHeight(int32_t x, int32_t y, float h) {
        map().getLandscape()->getHeightMap().getHeights()[static_cast<size_t>(x) + static_cast<size_t>(y) * land] = h;
    }

    // A reshaping building whose footprint covers the cells x0..x1, y0..y1.
    std::shared_ptr<Building> neighbour(int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool reshapes = true) {
        auto b = std::make_shared<Building>(&terraform);
        b->area = BuildingArea::fromCells(x0, y0, x1, y1);
        if (reshapes)
            b->terramorphingCells.push_back(TerramorphingCell{});
        map().addBuilding(b);
        return b;
    }

    uint32_t scan(const PlacementRect& r, HeighTransform* transform = nullptr) {
        return map().scanBuildingPlace(r, transform, rule);
    }

    std::vector<int32_t> kinds;
    BuildPlaceChecker::BuildingPlace rule{&kinds, 0, 0, 0.0f};
    BuildingConfig terraform;
};

TEST_F(PlacementScanTest, codesFollowTheLandAndTheRule) {
    struct Case {
        const char* name;
        PlacementRect rect;
        uint32_t code;
    };
    const Case cases[] = {
        {"inner cells", placementRect(2, 2, 5, 4), 0},
        {"first row and column", placementRect(0, 0, 3, 3), 0},
        {"last inner cells", placementRect(12, 12, land - 2, land - 2), 0},
        {"the last row needs its far corners", placementRect(2, 12, 4, land - 1), 3},
        {"the last column needs its far corners", placementRect(12, 2, land - 1, 4), 3},
        {"negative cells", placementRect(-1, 2, 3, 4), 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scan(c.rect), c.code) << c.name;
    // A cell of a building in construction state 2 is refused; a pavement cell is not.
    map().getPathfinder()->setCellType(3, 3, 64);
    EXPECT_EQ(scan(placementRect(2, 2, 5, 4)), 0u);
    map().getPathfinder()->setCellType(3, 3, 32);
    EXPECT_EQ(scan(placementRect(2, 2, 5, 4)), 3u);
    // The first failing cell answers: a steep cell before the refused one.
    setHeight(2, 3, 3.0f);
    EXPECT_EQ(scan(placementRect(2, 2, 5, 4)), 4u);
}

using PlacementNoLandTest = LiveWorldTest;

TEST_F(PlacementNoLandTest, withoutALandscapeTheAnswerIs2) {
    GameMap::getInstance()->releaseLandscape();
    std::vector<int32_t> kinds;
    const BuildPlaceChecker::BuildingPlace rule(&kinds, 0, 0, 0.5f);
    EXPECT_EQ(GameMap::getInstance()->scanBuildingPlace(placementRect(0, 0, 1, 1), nullptr, rule), 2u);
}

TEST_F(PlacementScanTest, steepAndWetCellsFollowTheMask) {
    setHeight(4, 4, 3.0f);
    EXPECT_EQ(scan(placementRect(2, 2, 3, 3)), 4u);
    // Flattened by the building itself, the same cells pass.
    PlacementFlatten flatten;
    EXPECT_EQ(scan(placementRect(2, 2, 3, 3), &flatten), 0u);
    setHeight(4, 4, 1.0f);

    // One corner exactly at 0 makes the cell wet.
    setHeight(8, 8, 0.0f);
    const PlacementRect wetCell = placementRect(7, 7, 7, 7);
    struct Case {
        int32_t mask;
        uint32_t code;
    };
    // Wet cells that must be wet pass at once, however steep; dry ones are refused.
    for (const Case c : {Case{1, 0}, Case{0, 3}, Case{2, 4}}) {
        kinds = {c.mask};
        rule.width = 1;
        rule.length = 1;
        EXPECT_EQ(scan(wetCell), c.code) << "mask " << c.mask;
    }
    kinds = {1};
    EXPECT_EQ(scan(placementRect(2, 2, 2, 2)), 3u);
}

TEST_F(PlacementScanTest, aFlatDryCellPassesForAnyAllowedAngle) {
    for (float degrees : {0.5f, 5.0f, 45.0f, 89.0f}) {
        rule.cosAngleMax = std::cos(degrees * 3.14159265f / 180.0f);
        EXPECT_EQ(scan(placementRect(3, 3, 4, 4)), 0u) << degrees;
    }
}

TEST_F(PlacementScanTest, onlyBorderCellsTestTheirDiagonalNeighbours) {
    const PlacementRect r = placementRect(4, 4, 8, 8);
    // Diagonal to the corner cell (4, 4).
    auto corner = neighbour(2, 2, 3, 3);
    EXPECT_EQ(scan(r), 3u);
    map().removeBuilding(corner.get());
    // Diagonal to interior cells only: not detected.
    auto inside = neighbour(6, 6, 6, 6);
    EXPECT_EQ(scan(r), 0u);
    map().removeBuilding(inside.get());
    // Sharing only an edge with a one-row rectangle: left of its only row, not diagonal.
    auto left = neighbour(1, 4, 3, 4);
    EXPECT_EQ(scan(placementRect(4, 4, 8, 4)), 0u);
    map().removeBuilding(left.get());
    // Without a transform a building that does not reshape the terrain is no neighbour;
    // with one, every building is.
    neighbour(2, 2, 3, 3, false);
    EXPECT_EQ(scan(r), 0u);
    PlacementKeep keep;
    EXPECT_EQ(scan(r, &keep), 3u);
}

TEST(PlacementMask, quarterTurnsTurnTheMaskAndItsSize) {
    // 3 wide, 2 high:  a b c / d e f
    const std::vector<int32_t> source{1, 2, 3, 4, 5, 6};
    struct Case {
        uint32_t turns;
        uint32_t width, height;
        std::vector<int32_t> mask;
    };
    const Case cases[] = {
        {0, 3, 2, {1, 2, 3, 4, 5, 6}},
        {1, 2, 3, {3, 6, 2, 5, 1, 4}},
        {2, 3, 2, {6, 5, 4, 3, 2, 1}},
        {3, 2, 3, {4, 1, 5, 2, 6, 3}},
        {4, 3, 2, {1, 2, 3, 4, 5, 6}},
    };
    for (const Case& c : cases) {
        std::vector<int32_t> target{9};
        uint32_t width = 3, height = 2;
        rotateCellMask(source, target, width, height, c.turns);
        EXPECT_EQ(width, c.width) << c.turns;
        EXPECT_EQ(height, c.height) << c.turns;
        EXPECT_EQ(target, c.mask) << c.turns;
    }
}

TEST_F(PlacementScanTest, canBuildCentresTheTurnedMaskOnTheCell) {
    BuildingCfgs configs;
    BuildingConfig well;
    well.name = "well";
    well.width = 3;
    well.length = 1;
    // The east end must stand in water.
    well.indoorCells = {0, 0, 1};
    configs["well"] = well;
    GameConfig::getInstance()->buildingCfgs = &configs;
    runScript("buildAnswer = getGameMap():canBuild('well', 5, 5, 0, 0, 0)");
    {
        lua_State* L = GameLuaMachine::getInstance()->getMainState();
        LuaMutexGuard lock(L);
        lua_getglobal(L, "buildAnswer");
        EXPECT_TRUE(lua_isboolean(L, -1));
        EXPECT_FALSE(lua_toboolean(L, -1));
        lua_pop(L, 1);
    }
    // Cells 4..6 of row 5: water under the east cell (6, 5).
    setHeight(7, 6, -1.0f);
    EXPECT_EQ(map().canBuild("well", 5, 5, 0), 0u);
    // A half turn puts the water cell west.
    EXPECT_EQ(map().canBuild("well", 5, 5, 2), 3u);
    EXPECT_EQ(map().canBuild("well", 8, 5, 2), 0u);
    EXPECT_EQ(map().canBuild("well", land - 1, 5, 0), 3u);
    // Cells whose rectangle leaves the integer range are off the land, not a wrapped empty rectangle.
    for (const auto& [x, y] : {std::pair<int32_t, int32_t>{INT32_MAX, 5}, {INT32_MIN, 5}, {5, INT32_MAX}})
        for (uint32_t turn : {0u, 1u})
            EXPECT_EQ(map().canBuild("well", x, y, turn), 3u) << x << " " << y << " " << turn;
}

} // namespace
