// The placement checkers: accepted cell types by class, the vertex sets, the four evaluators
// with their order of tests and inclusive slope test, the road overlay colours, and a table
// of placements over slopes, water, map edges and other buildings scanned as a fill routine
// does, through the height transforms.
#include "tests/game/terrain/TerrainPlaceTestSupport.h"

#include <game/terrain/BuildPlaceChecker.h>
#include <game/terrain/HeightTransform.h>
#include <game/terrain/MedianBuildingAreaFilterTransform.h>

#include <cmath>
#include <memory>

using namespace QNL;
using namespace QNL::placetest;

namespace {

using BuildPlaceCheckerTest = TerrainPlaceTest;

const D3DXVECTOR3 checkerUp(0.0f, 1.0f, 0.0f);

float checkerCos(float degrees) {
    return std::cos(degrees * 0.017453292f);
}

TEST_F(BuildPlaceCheckerTest, eachClassAcceptsItsCellTypes) {
    BuildingConfig config;
    const BuildPlaceChecker::TerramorphingPlace terra(nullptr, true);
    const BuildPlaceChecker::PavementPlace pavement(true);
    const BuildPlaceChecker::RoadPlace road(false, false);
    const BuildPlaceChecker::BuildingPlace building(nullptr, 1, 1, 0.5f);
    BuildPlaceChecker::BuildingAreaPlace area(config);
    BuildPlaceChecker::SizableBuildingPlace sizable(0.5f, false, false);
    const BuildPlaceChecker::PlaceChecker base;
    const BuildPlaceChecker::ZonePlace zone(3);
    const BuildPlaceChecker::RedPlace red;
    struct Case {
        const BuildPlaceChecker::PlaceChecker* checker;
        const char* name;
        std::vector<uint32_t> accepted;
    };
    const std::vector<uint32_t> all{1, 2, 4, 8, 16, 32, 64, 128, 0, 3};
    const Case cases[] = {
        {&base, "BuildPlaceChecker::PlaceChecker", all},
        {&zone, "BuildPlaceChecker::ZonePlace", all},
        {&red, "BuildPlaceChecker::RedPlace", all},
        {&terra, "BuildPlaceChecker::TerramorphingPlace", {1, 2, 4, 8, 16}},
        {&pavement, "BuildPlaceChecker::PavementPlace", {1, 2, 4, 8}},
        {&road, "BuildPlaceChecker::RoadPlace", {1, 2, 4, 8}},
        {&building, "BuildPlaceChecker::BuildingPlace", {1, 2, 4, 8, 64}},
        {&area, "BuildPlaceChecker::BuildingAreaPlace", {1, 2, 4, 8}},
        {&sizable, "BuildPlaceChecker::SizableBuildingPlace", {1, 2, 4, 8}},
    };
    for (const Case& c : cases)
        for (uint32_t type : all) {
            const bool expected = std::find(c.accepted.begin(), c.accepted.end(), type) != c.accepted.end();
            EXPECT_EQ(c.checker->acceptsCellType(type), expected) << c.name << " type " << type;
        }
    area.canBePlacedAtPavement = true;
    sizable.canBePlacedAtPavement = true;
    EXPECT_TRUE(area.acceptsCellType(64));
    EXPECT_TRUE(sizable.acceptsCellType(64));
    EXPECT_FALSE(area.acceptsCellType(32));
    EXPECT_TRUE(area.isBuildingPlace() && sizable.isBuildingPlace() && building.isBuildingPlace());
    EXPECT_FALSE(terra.isBuildingPlace() || road.isBuildingPlace() || base.isBuildingPlace());
}

TEST_F(BuildPlaceCheckerTest, vertexSetsDecideCellsAndCorners) {
    const BuildPlaceChecker::TerramorphingPlace open(nullptr, true);
    EXPECT_TRUE(open.checkPlace(-3, 400));
    EXPECT_TRUE(open.checkCell(7, 7));
    // The corners of cell (4, 5) but (5, 5).
    const std::set<uint32_t> vertices{BuildPlaceChecker::vertexIndex(4, 5),
                                      BuildPlaceChecker::vertexIndex(4, 6),
                                      BuildPlaceChecker::vertexIndex(5, 6)};
    EXPECT_EQ(BuildPlaceChecker::vertexIndex(4, 5), 5u * (land + 1) + 4u);
    const BuildPlaceChecker::TerramorphingPlace tool(&vertices, true);
    EXPECT_FALSE(tool.checkPlace(4, 5));
    EXPECT_TRUE(tool.checkCell(4, 5));
    EXPECT_FALSE(tool.checkCell(5, 5));
    const std::set<uint32_t> full{BuildPlaceChecker::vertexIndex(4, 5), BuildPlaceChecker::vertexIndex(4, 6),
                                  BuildPlaceChecker::vertexIndex(5, 6), BuildPlaceChecker::vertexIndex(5, 5)};
    EXPECT_TRUE(BuildPlaceChecker::TerramorphingPlace(&full, true).checkPlace(4, 5));
    // The pavement tool has no set.
    EXPECT_EQ(BuildPlaceChecker::PavementPlace(true).cellSet, nullptr);
    EXPECT_TRUE(BuildPlaceChecker::PavementPlace(true).checkPlace(4, 5));
}

TEST_F(BuildPlaceCheckerTest, evaluatorsTestTypeThenKindThenSlope) {
    const CellRect rect = placeRect(2, 2, 4, 3);
    // Normals 45 degrees steep in the second triangle.
    const D3DXVECTOR3 steep(0.0f, std::sqrt(0.5f), std::sqrt(0.5f));
    // Row 0: normal, water, neutral; row 1: neutral, normal, water.
    const std::vector<int32_t> kinds{0, 1, 2, 2, 0, 1};
    const BuildPlaceChecker::BuildingPlace building(&kinds, 3, 2, checkerCos(30.0f));
    const BuildPlaceChecker::SizableBuildingPlace sizable(checkerCos(30.0f), true, false);
    struct Case {
        const char* name;
        int32_t x, y;
        uint8_t type;
        bool steep, wet;
        uint32_t building, sizable;
    };
    const Case cases[] = {
        {"dry flat normal", 2, 2, 1, false, false, 0, 0},
        {"wet normal", 2, 2, 1, false, true, 3, 3},
        {"steep normal", 2, 2, 1, true, false, 4, 4},
        {"dry water cell", 3, 2, 1, false, false, 3, 0},
        {"wet steep water cell", 3, 2, 1, true, true, 0, 3},
        {"wet neutral steep", 4, 2, 1, true, true, 4, 3},
        {"wet neutral flat", 2, 3, 1, false, true, 0, 3},
        {"pavement", 3, 3, 64, false, false, 0, 3},
        {"construction state 2", 4, 3, 32, false, true, 3, 3},
        {"built road", 3, 3, 2, true, false, 4, 4},
        {"building", 2, 3, 16, false, false, 3, 3},
    };
    for (const Case& c : cases) {
        setCell(c.x, c.y, c.type);
        const D3DXVECTOR3& normalB = c.steep ? steep : checkerUp;
        EXPECT_EQ(building.evaluateCell(rect, c.x, c.y, checkerUp, normalB, c.wet), c.building) << c.name;
        EXPECT_EQ(sizable.evaluateCell(rect, c.x, c.y, normalB, checkerUp, c.wet), c.sizable) << c.name;
        setCell(c.x, c.y, 1);
    }
    // Inclusive: exactly as steep as allowed is too steep; an allowed angle of 0 refuses flat.
    const D3DXVECTOR3 limit(0.0f, checkerCos(45.0f), 0.5f);
    EXPECT_EQ(BuildPlaceChecker::BuildingPlace(&kinds, 3, 2, checkerCos(45.0f))
                  .evaluateCell(rect, 4, 2, checkerUp, limit, false),
              BuildPlaceChecker::placeTooSteep);
    EXPECT_EQ(BuildPlaceChecker::BuildingPlace(&kinds, 3, 2, checkerCos(45.5f))
                  .evaluateCell(rect, 4, 2, checkerUp, limit, false),
              BuildPlaceChecker::placeFree);
    EXPECT_EQ(BuildPlaceChecker::SizableBuildingPlace(1.0f, false, false)
                  .evaluateCell(rect, 2, 2, checkerUp, checkerUp, false),
              BuildPlaceChecker::placeTooSteep);
    EXPECT_EQ(BuildPlaceChecker::BuildingPlace(&kinds, 3, 2, 1.0f)
                  .evaluateCell(rect, 4, 2, checkerUp, checkerUp, false),
              BuildPlaceChecker::placeTooSteep);
}

TEST_F(BuildPlaceCheckerTest, pavementAndTerraformingEvaluators) {
    const CellRect rect = placeRect(2, 2, 6, 6);
    setCell(2, 4, 16);
    setCell(4, 4, 16);
    setCell(5, 5, 32);
    const BuildPlaceChecker::PavementPlace pavement(true);
    EXPECT_EQ(pavement.evaluateCell(rect, 2, 4, checkerUp, checkerUp, true), BuildPlaceChecker::placeFree);
    EXPECT_EQ(pavement.evaluateCell(rect, 4, 4, checkerUp, checkerUp, false),
              BuildPlaceChecker::placeForbidden);
    EXPECT_EQ(BuildPlaceChecker::PavementPlace(false).evaluateCell(rect, 4, 4, checkerUp, checkerUp, false),
              BuildPlaceChecker::placeFree);

    const BuildPlaceChecker::TerramorphingPlace terra(nullptr, true);
    EXPECT_EQ(terra.evaluateCell(rect, 4, 4, checkerUp, checkerUp, true), BuildPlaceChecker::placeFree);
    EXPECT_EQ(terra.evaluateCell(rect, 5, 5, checkerUp, checkerUp, false), BuildPlaceChecker::placeForbidden);
    EXPECT_EQ(BuildPlaceChecker::TerramorphingPlace(nullptr, false)
                  .evaluateCell(rect, 5, 5, checkerUp, checkerUp, false),
              BuildPlaceChecker::placeFree);
    // An existing terraforming area (no configuration) covers cells 3..4 x 3; a configured
    // building does not count.
    auto area = std::make_shared<Building>(nullptr);
    area->area = BuildingArea::fromCells(3, 3, 4, 3);
    map().addBuilding(area);
    BuildingConfig config;
    auto house = std::make_shared<Building>(&config);
    house->area = BuildingArea::fromCells(5, 3, 5, 3);
    map().addBuilding(house);
    EXPECT_EQ(terra.evaluateCell(rect, 4, 3, checkerUp, checkerUp, false), BuildPlaceChecker::placeForbidden);
    EXPECT_EQ(terra.evaluateCell(rect, 5, 3, checkerUp, checkerUp, false), BuildPlaceChecker::placeFree);
    EXPECT_EQ(terra.evaluateCell(rect, 3, 4, checkerUp, checkerUp, false), BuildPlaceChecker::placeFree);
}

TEST_F(BuildPlaceCheckerTest, roadOverlayColours) {
    const CellRect rect = placeRect(0, 0, 6, 0);
    const uint8_t types[] = {1, 2, 4, 8, 16, 64, 32};
    for (int32_t x = 0; x < 7; ++x)
        setCell(x, 0, types[x]);
    const uint32_t G = BuildPlaceChecker::roadColorGreen, W = BuildPlaceChecker::roadColorWhite;
    struct Case {
        bool remove, stone;
        uint32_t colours[7];
    };
    const Case cases[] = {
        {false, false, {G, W, W, W, W, W, W}},
        {false, true, {G, G, W, W, W, W, W}},
        {true, false, {W, G, G, G, W, W, W}},
    };
    for (const Case& c : cases)
        for (int32_t x = 0; x < 7; ++x)
            EXPECT_EQ(BuildPlaceChecker::RoadPlace(c.remove, c.stone).cellColor(rect, x, 0), c.colours[x])
                << c.remove << c.stone << " type " << int(types[x]);
    // Outside the grid the type is 1.
    EXPECT_EQ(BuildPlaceChecker::RoadPlace(false, false).cellColor(rect, -1, 0), G);
    EXPECT_EQ(BuildPlaceChecker::RoadPlace(true, false).cellColor(rect, 0, land), W);
}

// Scans the rectangle as a fill routine does: corner heights through the transform, the
// normals of the two triangles and the wet flag; the first non-zero status answers.
uint32_t checkerScan(const BuildPlaceChecker::BuildingPlace& checker, const CellRect& rect,
                     HeighTransform* transform) {
    const HeightMap& heights = GameMap::getInstance()->getLandscape()->getHeightMap();
    const auto corner = [&](int32_t x, int32_t y) {
        const float h = heights.getSample(x, y);
        return D3DXVECTOR3(static_cast<float>(x), transform ? transform->apply(x, y, h) : h,
                           static_cast<float>(y));
    };
    const auto normal = [](const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c) {
        const D3DXVECTOR3 u(b.x - a.x, b.y - a.y, b.z - a.z), v(c.x - a.x, c.y - a.y, c.z - a.z);
        D3DXVECTOR3 n(u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x);
        const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        n = D3DXVECTOR3(n.x / length, n.y / length, n.z / length);
        return n.y < 0.0f ? D3DXVECTOR3(-n.x, -n.y, -n.z) : n;
    };
    for (int32_t y = rect.y0; y <= rect.y1; ++y)
        for (int32_t x = rect.x0; x <= rect.x1; ++x) {
            const D3DXVECTOR3 p00 = corner(x, y), p10 = corner(x + 1, y), p01 = corner(x, y + 1),
                              p11 = corner(x + 1, y + 1);
            const bool wet = p00.y <= 0.0f || p10.y <= 0.0f || p01.y <= 0.0f || p11.y <= 0.0f;
            if (const uint32_t status =
                    checker.evaluateCell(rect, x, y, normal(p00, p10, p11), normal(p00, p11, p01), wet))
                return status;
        }
    return BuildPlaceChecker::placeFree;
}

TEST_F(BuildPlaceCheckerTest, placementsOverSlopesWaterEdgesAndBuildings) {
    // A slope rising 1 a vertex east of column 10, a lake at cells 2..3 x 10..11 (its corners
    // at -1), a building on cells 6..7 x 6..7.
    for (int32_t y = 0; y < land; ++y)
        for (int32_t x = 11; x < land; ++x)
            setHeight(x, y, static_cast<float>(x - 10));
    for (int32_t y = 10; y <= 12; ++y)
        for (int32_t x = 2; x <= 4; ++x)
            setHeight(x, y, -1.0f);
    for (int32_t y = 6; y <= 7; ++y)
        for (int32_t x = 6; x <= 7; ++x)
            setCell(x, y, 16);
    const std::vector<int32_t> dry(4, INDOOR_NORMAL), water(4, INDOOR_WATER), neutral(4, INDOOR_NEUTRALLY);
    struct Case {
        const char* name;
        CellRect rect;
        const std::vector<int32_t>* kinds;
        bool flatten;
        uint32_t status;
    };
    const Case cases[] = {
        {"flat ground", placeRect(2, 2, 3, 3), &dry, false, 0},
        {"on the slope", placeRect(11, 2, 12, 3), &dry, false, 4},
        {"the slope flattened", placeRect(11, 2, 12, 3), &dry, true, 0},
        {"below the slope's foot", placeRect(9, 2, 10, 3), &dry, false, 0},
        {"across the slope's foot", placeRect(10, 2, 11, 3), &dry, false, 4},
        {"dry kinds in the lake", placeRect(2, 10, 3, 11), &dry, false, 3},
        {"water kinds in the lake", placeRect(2, 10, 3, 11), &water, false, 0},
        {"water kinds on dry land", placeRect(2, 2, 3, 3), &water, false, 3},
        {"neutral kinds at the shore", placeRect(4, 11, 5, 12), &neutral, false, 4},
        {"over a building", placeRect(5, 5, 6, 6), &dry, false, 3},
        {"beside a building", placeRect(4, 6, 5, 7), &dry, false, 0},
        // The last cells: their far corners at W - 1 are inside; beyond, the samples read -10.
        {"last cells of the map", placeRect(land - 3, 0, land - 2, 1), &neutral, true, 0},
        {"past the east edge the land is water", placeRect(land - 1, 4, land - 1, 5), &dry, false, 3},
        {"past the south-west corner", placeRect(-1, -1, 0, 0), &neutral, false, 4},
    };
    for (const Case& c : cases) {
        const BuildPlaceChecker::BuildingPlace checker(c.kinds, 2, 2, checkerCos(20.0f));
        std::unique_ptr<HeighTransform> transform;
        if (c.flatten)
            transform.reset(new HeightTransform(
                placeRect(c.rect.x0 - 1, c.rect.y0 - 1, c.rect.x1 + 1, c.rect.y1 + 1), 20.0f));
        EXPECT_EQ(checkerScan(checker, c.rect, transform.get()), c.status) << c.name;
    }
    // A building's median foundation on the slope: the flattened corners are level enough.
    MedianBuildingAreaFilterTransform median(BuildingArea::fromCells(11, 2, 12, 3), 2);
    EXPECT_EQ(checkerScan(BuildPlaceChecker::BuildingPlace(&dry, 2, 2, checkerCos(60.0f)),
                          placeRect(11, 2, 12, 3), &median),
              0u);
}

} // namespace
