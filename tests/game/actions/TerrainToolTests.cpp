// The terramorphing overlay and area check, the brush and the shape terramorphing tools on a
// real map: verdicts and colours per place, the patch and the area previews, sites that the
// builders' work then levels, refusals at the map edge, in water and off the terrain.
#include "tests/game/actions/TerrainToolFixture.h"

#include <game/actions/ActionBrushTerramorphing.h>
#include <game/actions/ActionControllerArea3D.h>
#include <game/actions/ActionManager.h>
#include <game/actions/ActionTerramorphing.h>
#include <game/actions/TerramorphingOverlay.h>
#include <game/config/GameConfig.h>
#include <game/config/GameParams.h>
#include <game/render/WorldRenderer.h>
#include <game/terrain/BuildPlaceChecker.h>
#include <game/terrain/HeightTransform.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

using namespace QNL;
using namespace QNL::livetest;

namespace terraintooltests {

TEST_F(TerrainToolTest, OverlayAndCheckJudgeEveryPlaceWithItsColours) {
    // A cell taken by a wall (type 32) and an existing site over cells 30..33 x 10..13.
    testsupport::setNavigationCellTypes(12, 30, 12, 30, 32);
    std::vector<TerramorphingCell> none{TerramorphingCell{3.0f, ground, 0.0f, 31, 11}};
    map().createTerramorphingArea(D3DXVECTOR2(32.0f, 12.0f), 4, 4, none);
    struct Case {
        const char* what;
        CellRect rect;
        int32_t overlay, check;
        size_t quads, refused;
    };
    const Case cases[] = {
        {"dry land", {10, 10, 13, 13}, 0, 0, 16, 0},
        {"in the lake", {44, 44, 47, 47}, 1, 0, 16, 12},
        {"lake shore", {36, 44, 39, 47}, 0, 0, 16, 0},
        {"map edge", {60, 10, 63, 13}, 3, 3, 12, 0},
        {"negative", {-2, 10, 1, 13}, 3, 3, 8, 0},
        {"wall cell", {11, 29, 13, 31}, 3, 3, 9, 1},
        {"other site", {28, 8, 31, 11}, 3, 3, 16, 4},
    };
    const BuildPlaceChecker::TerramorphingPlace checker(nullptr, true);
    for (const Case& c : cases) {
        std::vector<OverlayVertex> vertices;
        EXPECT_EQ(fillBuildingOverlay(vertices, c.rect, checker, nullptr), c.overlay) << c.what;
        EXPECT_EQ(checkPlaceCells(c.rect, checker), c.check) << c.what;
        const Quads q = countQuads(vertices);
        EXPECT_EQ(q.count, c.quads) << c.what;
        EXPECT_EQ(q.refused, c.refused) << c.what;
        EXPECT_EQ(q.painted + q.refused, q.count) << c.what << ": without a set every cell is opaque";
        for (size_t i = 0; i < vertices.size(); i += 6)
            EXPECT_FLOAT_EQ(vertices[i + 2].u, 1.0f) << c.what;
    }
    // With the cell check off only the place itself counts.
    std::vector<OverlayVertex> vertices;
    EXPECT_EQ(fillBuildingOverlay(vertices, {11, 29, 13, 31}, BuildPlaceChecker::TerramorphingPlace(nullptr, false),
                                  nullptr),
              0);
}

TEST_F(TerrainToolTest, AVertexSetPaintsItsCellsAndOnlyItsCornersFollowTheTransform) {
    // Cell (11, 11) painted in a 3 x 3 rectangle; (12, 12) is a wall, not painted.
    testsupport::setNavigationCellTypes(12, 12, 12, 12, 32);
    std::set<uint32_t> painted;
    for (int32_t y = 11; y <= 12; ++y)
        for (int32_t x = 11; x <= 12; ++x)
            painted.insert(BuildPlaceChecker::vertexIndex(x, y));
    HeightTransform raise(CellRect{10, 10, 12, 12}, 4.0f);
    std::vector<OverlayVertex> vertices;
    EXPECT_EQ(fillBuildingOverlay(vertices, {10, 10, 12, 12}, BuildPlaceChecker::TerramorphingPlace(&painted, true),
                                  &raise),
              3)
        << "a refused cell that is not painted still refuses";
    const Quads q = countQuads(vertices);
    EXPECT_EQ(q.count, 9u);
    EXPECT_EQ(q.painted, 1u);
    EXPECT_EQ(q.refused, 1u);
    EXPECT_EQ(q.unpainted, 7u);
    // Cell (11, 11) is the fifth quad: its (11, 11) corner moved, cell (10, 10)'s (10, 10) did not.
    EXPECT_FLOAT_EQ(vertices[4 * 6].height, 4.0f);
    EXPECT_FLOAT_EQ(vertices[0].height, ground);

    // Without a landscape nothing is drawn.
    testsupport::setLandHeights(0, {});
    vertices.clear();
    EXPECT_EQ(fillBuildingOverlay(vertices, {10, 10, 12, 12}, BuildPlaceChecker::TerramorphingPlace(nullptr, true),
                                  nullptr),
              2);
    EXPECT_EQ(checkPlaceCells({10, 10, 12, 12}, BuildPlaceChecker::TerramorphingPlace(nullptr, true)), 2);
    EXPECT_TRUE(vertices.empty());
}

TEST_F(TerrainToolTest, TheBrushLevelsAPaintedPatchToThePickedHeightAndBuildersLevelIt) {
    TestBrushTool& tool = current<TestBrushTool>(0);
    EXPECT_EQ(tool.type, 12u);
    EXPECT_EQ(tool.help.front().text, "@help_action_ter_get_height@");
    EXPECT_EQ(tool.card.title, "@ter_brush_align@");
    EXPECT_FLOAT_EQ(tool.getRangeRadius(), 0.0f);

    // The height click on the plateau.
    tool.cursor = D3DXVECTOR2(23.5f, 43.5f);
    brushPoint(tool);
    brushPoint(tool);
    EXPECT_FLOAT_EQ(tool.pickedHeight, plateau);
    EXPECT_EQ(tool.help.front().text, "@help_action_ter_start@");
    EXPECT_FLOAT_EQ(tool.getRangeRadius(), 3.0f);

    // Hovering draws no patch; the press starts painting at the cursor.
    tool.cursor = D3DXVECTOR2(10.5f, 10.5f);
    tool.getController()->changed = true;
    tool.getController()->previewUpdate();
    EXPECT_EQ(tool.previewRebuilds, 0u);
    brushPoint(tool);
    EXPECT_EQ(tool.help.front().text, "@help_action_ter_end@");
    const uint32_t before = tool.previewRebuilds;
    tool.getController()->changed = true;
    tool.getController()->previewUpdate();
    EXPECT_EQ(tool.previewRebuilds, before + 1);
    tool.cursor = D3DXVECTOR2(10.9f, 10.2f);
    tool.getController()->changed = true;
    tool.getController()->previewUpdate();
    EXPECT_EQ(tool.previewRebuilds, before + 1) << "the same cell builds nothing new";
    tool.cursor = D3DXVECTOR2(12.5f, 10.5f);
    tool.getController()->changed = true;
    tool.getController()->previewUpdate();
    EXPECT_EQ(tool.previewRebuilds, before + 2);
    EXPECT_EQ(tool.checkStatus, 0);
    EXPECT_EQ(tool.paintedArea.x0, 6);
    EXPECT_EQ(tool.paintedArea.x1, 16);

    brushPoint(tool);
    const size_t sitesBefore = sites().size();
    manager().processAction();
    ASSERT_EQ(sites().size(), sitesBefore + 1);
    EXPECT_EQ(manager().getAction(), &tool) << "the brush stays for the next patch";
    EXPECT_TRUE(tool.getController()->points.empty());
    EXPECT_EQ(tool.help.front().text, "@help_action_ter_get_height@");

    const std::shared_ptr<Building> site = sites().back();
    for (const TerramorphingCell& cell : site->terramorphingCells)
        EXPECT_FLOAT_EQ(cell.targetHeight, plateau);
    EXPECT_TRUE(levelSite(site)) << "the builders finished the site";
    EXPECT_FLOAT_EQ(heightAt(11, 11), plateau);
    EXPECT_FLOAT_EQ(heightAt(12, 11), plateau);
    EXPECT_FLOAT_EQ(heightAt(30, 30), ground);
}

TEST_F(TerrainToolTest, TheBrushRefusesTheMapEdgeWaterAndOtherModesWithoutACrash) {
    struct Case {
        const char* what;
        int32_t mode;
        D3DXVECTOR2 paint;
        int32_t status;
    };
    const Case cases[] = {{"map edge", 0, {61.5f, 10.5f}, 3},
                          {"lower corner", 0, {0.5f, 0.5f}, 3},
                          {"lake middle", 0, {47.5f, 47.5f}, 1},
                          {"other mode", 1, {10.5f, 10.5f}, 0}};
    for (const Case& c : cases) {
        TestBrushTool& tool = current<TestBrushTool>(c.mode);
        tool.cursor = D3DXVECTOR2(23.5f, 43.5f);
        brushPoint(tool);
        brushPoint(tool);
        tool.cursor = c.paint;
        brushPoint(tool);
        tool.getController()->changed = true;
        tool.getController()->previewUpdate();
        EXPECT_EQ(tool.checkStatus, c.status) << c.what;
        // Dragging out of the window: no point, no change.
        tool.overLand = false;
        tool.getController()->changed = true;
        tool.getController()->previewUpdate();
        tool.overLand = true;
        brushPoint(tool);
        const size_t before = sites().size();
        EXPECT_FALSE(tool.process()) << c.what;
        EXPECT_EQ(sites().size(), before) << c.what;
    }
    // Cancel: with points back to the height click, without them the tool ends.
    TestBrushTool& tool = current<TestBrushTool>(0);
    brushPoint(tool);
    brushPoint(tool);
    tool.overLand = false;
    brushPoint(tool);
    tool.getController()->points.clear();
    tool.getController()->onPointsChanged();
    EXPECT_EQ(tool.help.front().text, "@help_action_ter_get_height@");
    tool.getController()->cancelled = true;
    manager().processAction();
    EXPECT_NE(manager().getAction(), &tool);
}

TEST_F(TerrainToolTest, AReleaseOverTheSkyEndsTheBrushsPressWhereverTheCursorIs) {
    TestBrushTool& tool = current<TestBrushTool>(0);
    D3DXVECTOR2 ignored;
    ASSERT_FALSE(ActionController::pickPoint(0, 0, ignored)) << "no view here: every release is off the land";
    const int primary = 1 - ActionController::secondaryDeviceButton();
    // A height click released over the sky starts again.
    tool.cursor = D3DXVECTOR2(23.5f, 43.5f);
    brushPoint(tool);
    tool.overLand = false;
    tool.getController()->onMouseUp(nullptr, 0, 0, primary);
    EXPECT_TRUE(tool.getController()->points.empty()) << "no height, and no stroke begun by the next release";
    EXPECT_EQ(tool.help.front().text, "@help_action_ter_get_height@");

    // A stroke released over the sky ends there and is applied.
    tool.overLand = true;
    previewedStroke(tool);
    ASSERT_EQ(tool.checkStatus, 0);
    tool.overLand = false;
    tool.getController()->onMouseUp(nullptr, 0, 0, primary);
    EXPECT_TRUE(tool.getController()->completed) << "the brush does not paint on with the button up";
    const size_t before = sites().size();
    manager().processAction();
    EXPECT_EQ(sites().size(), before + 1);
}

TEST_F(TerrainToolTest, TheShapeAreaIsAtLeastFourCellsAndAtMostTheSizeLimit) {
    TestShapeTool& tool = current<TestShapeTool>(ActionTerramorphing::Up);
    const int32_t most = static_cast<int32_t>(GameConfig::getInstance()->params.getUint("terramorphingSizeMax"));
    ASSERT_GT(most, 4);
    struct Case {
        int32_t x, y;
        CellRect area;
    };
    const Case cases[] = {{10, 10, {10, 10, 13, 13}},
                          {8, 12, {7, 10, 10, 13}},
                          {16, 9, {10, 7, 16, 10}},
                          {10 + 3 * most, 10, {10, 10, 10 + most - 1, 13}},
                          {-40, -40, {10 - most + 1, 10 - most + 1, 10, 10}}};
    tool.getController()->points.push_back(D3DXVECTOR2(10.5f, 10.5f));
    for (const Case& c : cases) {
        const CellRect a = tool.makeArea(c.x, c.y);
        EXPECT_EQ(a.x0, c.area.x0) << c.x << "," << c.y;
        EXPECT_EQ(a.y0, c.area.y0) << c.x << "," << c.y;
        EXPECT_EQ(a.x1, c.area.x1) << c.x << "," << c.y;
        EXPECT_EQ(a.y1, c.area.y1) << c.x << "," << c.y;
    }
    tool.getController()->points.clear();
    const CellRect single = tool.makeArea(5, 6);
    EXPECT_TRUE(single.x0 == 5 && single.x1 == 5 && single.y0 == 6 && single.y1 == 6);
}

TEST_F(TerrainToolTest, TheShapePanelCountsTheBuildersRoundedUp) {
    const std::vector<std::string>& names = GameParams::uintNames;
    const size_t at = static_cast<size_t>(
        std::find(names.begin(), names.end(), "terramorphingCellsPerBuilder") - names.begin());
    std::vector<uint32_t>& values = GameConfig::getInstance()->params.uintValues;
    ASSERT_LT(at, values.size());
    const uint32_t shipped = values[at];
    // A 4 x 4 area: 16 cells.
    const struct Case {
        uint32_t perBuilder, builders;
    } cases[] = {{10, 2}, {16, 1}, {5, 4}, {3, 6}, {100, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.perBuilder);
        values[at] = c.perBuilder;
        TestShapeTool& tool = current<TestShapeTool>(ActionTerramorphing::Up);
        dragArea(tool, 10, 10, 13, 13);
        ASSERT_TRUE(tool.panel.shown);
        EXPECT_EQ(tool.panel.width, 4);
        EXPECT_EQ(tool.panel.length, 4);
        EXPECT_EQ(tool.panel.builders, c.builders);
    }
    values[at] = shipped;
}

TEST_F(TerrainToolTest, TheShapeToolRaisesAnAreaThatBuildersThenLevel) {
    TestShapeTool& tool = current<TestShapeTool>(ActionTerramorphing::Up);
    EXPECT_EQ(tool.getName(), "ActionTerramorphing");
    EXPECT_EQ(tool.card.title, "@ter_up@");
    EXPECT_EQ(tool.help.front().text, "@help_action_ter_start@");
    dragArea(tool, 10, 10, 14, 12);
    EXPECT_EQ(tool.areaState, 0);
    EXPECT_EQ(tool.axis, 0) << "wider along x";
    EXPECT_EQ(tool.help.size(), 3u);
    chooseHeight(tool, 5.0f);
    EXPECT_EQ(tool.heightPreviews, 1u);
    EXPECT_TRUE(tool.panel.shown);
    EXPECT_FALSE(tool.panel.infoShown);
    EXPECT_EQ(tool.panel.width, 5);
    EXPECT_EQ(tool.panel.length, 4);
    EXPECT_GT(tool.panel.work, 0u);
    chooseHeight(tool, 5.00001f);
    EXPECT_EQ(tool.heightPreviews, 1u) << "an unchanged height builds nothing";
    tool.resetLastHeight();
    chooseHeight(tool, 5.00001f);
    EXPECT_EQ(tool.heightPreviews, 2u);

    completeShape(tool);
    const size_t before = sites().size();
    manager().processAction();
    ASSERT_EQ(sites().size(), before + 1);
    EXPECT_EQ(manager().getAction(), &tool);
    EXPECT_TRUE(tool.getController()->points.empty());
    const std::shared_ptr<Building> site = sites().back();
    EXPECT_EQ(site->terramorphingCells.size(), 4u * 3u) << "the inner vertices of a 5 x 4 area";
    EXPECT_TRUE(levelSite(site));
    EXPECT_NEAR(heightAt(12, 12), 5.0f, 1e-4f);
    EXPECT_FLOAT_EQ(heightAt(10, 10), ground) << "the border stays";
}

// The panel's work from the raised inner vertices of a 5 x 4 area (12 vertices, ground 2.5): a
// cursor height far up the sky or a mod's huge rate shows the most the count holds, a rate of
// no number or below 0 no work.
TEST_F(TerrainToolTest, TheShapeWorkIsHeldInItsCountForAnyHeightAndRate) {
    GameParams& params = GameConfig::getInstance()->params;
    const float shipped = params.getFloat("terramorphingWorkPerMeter");
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const uint32_t most = std::numeric_limits<uint32_t>::max();
    const struct Case {
        float rate, height;
        uint32_t work;
    } cases[] = {
        {1.0f, 5.0f, 30u},   {2.0f, 5.0f, 60u},   {0.0f, 5.0f, 0u},    {-3.0f, 5.0f, 0u},
        {nan, 5.0f, 0u},     {inf, 5.0f, most},   {1e30f, 5.0f, most}, {1.0f, 1e9f, most},
        {1.0f, 3e38f, most},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " " << c.height);
        ASSERT_TRUE(testsupport::setGameParamByName(params, "terramorphingWorkPerMeter", c.rate));
        TestShapeTool& tool = current<TestShapeTool>(ActionTerramorphing::Up);
        dragArea(tool, 10, 10, 14, 12);
        chooseHeight(tool, c.height);
        ASSERT_EQ(tool.heightPreviews, 1u);
        EXPECT_EQ(tool.panel.work, c.work);
    }
    ASSERT_TRUE(testsupport::setGameParamByName(params, "terramorphingWorkPerMeter", shipped));
}

TEST_F(TerrainToolTest, TheShapeToolRefusesBadAreasAndSurvivesTheEdges) {
    struct Case {
        const char* what;
        int32_t mode;
        int32_t ax, ay, bx, by;
        int32_t state;
    };
    const Case cases[] = {{"lake", ActionTerramorphing::Up, 44, 44, 47, 47, 1},
                          {"map edge", ActionTerramorphing::Hill, 58, 10, 63, 13, 3},
                          {"beyond the edge", ActionTerramorphing::Ramp, 62, 62, 70, 70, 3},
                          {"unknown mode", 9, 10, 10, 13, 13, 0}};
    for (const Case& c : cases) {
        TestShapeTool& tool = current<TestShapeTool>(c.mode);
        dragArea(tool, c.ax, c.ay, c.bx, c.by);
        EXPECT_EQ(tool.areaState, c.state) << c.what;
        EXPECT_EQ(tool.panel.infoShown, c.state != 0) << c.what;
        if (c.state != 0)
            EXPECT_EQ(tool.panel.infoText, "@bld_bad_place@") << c.what;
        chooseHeight(tool, 8.0f);
        const size_t before = sites().size();
        completeShape(tool);
        EXPECT_FALSE(tool.process()) << c.what;
        EXPECT_EQ(sites().size(), before) << c.what;
        EXPECT_TRUE(tool.getController()->points.empty()) << c.what;
    }
    // Off the terrain: no preview, no crash.
    TestShapeTool& tool = current<TestShapeTool>(ActionTerramorphing::Up);
    tool.overLand = false;
    tool.getController()->changed = true;
    tool.getController()->previewUpdate();
    EXPECT_TRUE(tool.placeOverlay.empty());
}

TEST_F(TerrainToolTest, TheRampShowsArrowsOnItsEdgesAndRotatesItsDirection) {
    TestShapeTool& tool = current<TestShapeTool>(ActionTerramorphing::Ramp);
    dragArea(tool, 10, 10, 13, 15);
    EXPECT_EQ(tool.axis, 1) << "longer along y";
    ASSERT_EQ(tool.help.size(), 4u);
    EXPECT_EQ(tool.help[2].key, "R");
    chooseHeight(tool, 10.0f);
    EXPECT_EQ(tool.rampOverlay.size(), 2u * 4u * 6u) << "one quad per cell of the two edges";
    for (int turn = 2; turn <= 4; ++turn) {
        tool.rotate();
        EXPECT_EQ(tool.axis, turn % 4);
    }
    EXPECT_EQ(tool.rampOverlay.size(), 2u * 6u * 6u) << "along x the edges are the columns";
    EXPECT_TRUE(tool.rampOverlay[0].u == 0.5f || tool.rampOverlay[0].u == 0.75f);
}

TEST_F(TerrainToolTest, ScriptsStartEachToolWithItsArguments) {
    struct Case {
        const char* make;
        const char* name;
        uint32_t type;
    };
    const Case cases[] = {{"ActionTerramorphing:new(TERRAMORPHING_RAMP)", "ActionTerramorphing", 12},
                          {"ActionBrushTerramorphing:new(TERRAMORPHING_BRUSH_ALIGN)", "ActionBrushTerramorphing", 12},
                          {"ActionResCollect:new(1)", "ActionResCollect", 2},
                          {"ActionResCollectCancel:new()", "ActionResCollectCancel", 13},
                          {"ActionSizableBuilding:new('Field')", "ActionSizableBuilding", 8}};
    for (const Case& c : cases) {
        runScript(std::string("local tool = ") + c.make + " getGame():getActionManager():setAction(tool)");
        Action* tool = manager().getAction();
        ASSERT_NE(tool, nullptr) << c.make;
        EXPECT_EQ(tool->getName(), c.name);
        EXPECT_EQ(tool->type, c.type) << c.make;
        EXPECT_NE(tool->getController(), nullptr) << c.make << ": activated";
    }
    runScript("getGame():getActionManager():setAction(ActionTerramorphing:new(TERRAMORPHING_RAMP))");
    EXPECT_EQ(static_cast<ActionTerramorphing*>(manager().getAction())->mode, ActionTerramorphing::Ramp);
}

TEST(TerrainShapeControllerTest, TheHeightComesFromTheCursorRayOnTheSecondCornersPlane) {
    struct Case {
        D3DXVECTOR3 eye, direction;
        float height;
    };
    const float d = 0.70710678f;
    const Case cases[] = {{{0.0f, 20.0f, 0.0f}, {d, -d, 0.0f}, 10.0f},
                          {{0.0f, 20.0f, 0.0f}, {-d, -d, 0.0f}, 0.0f},
                          {{0.0f, 20.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, 0.0f}};
    for (const Case& c : cases)
        EXPECT_NEAR(ActionControllerArea3D::heightOnPlane(c.eye, c.direction, 10, 0), c.height, 1e-4f);
}

// The gesture with a ground pick and a cursor height of the test's own.
class TestArea3D : public ActionControllerArea3D {
public:
    bool pickGround(int x, int y, D3DXVECTOR2& out) const override {
        out = D3DXVECTOR2(static_cast<float>(x), static_cast<float>(y));
        return x >= 0;
    }
    float cursorHeight(const Camera*, int, int y) const override {
        return points.size() == 2 ? static_cast<float>(y) * 0.5f : height;
    }
};

TEST(TerrainShapeControllerTest, PressReleaseAndAThirdPressMakeTheGestureASecondaryClickStartsAgain) {
    TestArea3D c;
    int changes = 0;
    c.onPointsChanged = [&] { ++changes; };
    const int secondary = ActionController::secondaryDeviceButton(), primary = 1 - secondary;
    c.onGuiMouseDown(nullptr, -5, 0, 0);
    EXPECT_TRUE(c.points.empty()) << "a press off the terrain adds no corner";
    c.onMouseUp(nullptr, 4, 4, primary);
    EXPECT_TRUE(c.points.empty()) << "nor does its release";
    c.onGuiMouseDown(nullptr, 4, 4, 0);
    c.onMouseMove(nullptr, 6, 6);
    EXPECT_FLOAT_EQ(c.height, 0.0f) << "no height before the second corner";
    c.onMouseUp(nullptr, 10, 12, primary);
    ASSERT_EQ(c.points.size(), 2u);
    EXPECT_FLOAT_EQ(c.height, 6.0f);
    c.onMouseMove(nullptr, 10, 20);
    EXPECT_FLOAT_EQ(c.height, 10.0f);
    c.onMouseUp(nullptr, 10, 20, primary);
    EXPECT_EQ(c.points.size(), 2u) << "a release with two corners adds nothing";
    EXPECT_FALSE(c.completed);
    c.onGuiMouseDown(nullptr, 10, 20, 0);
    EXPECT_TRUE(c.completed);
    EXPECT_EQ(changes, 3);
    // A secondary click drops the corners and the height; a second one cancels.
    c.onMouseUp(nullptr, 10, 20, secondary);
    EXPECT_TRUE(c.points.empty());
    EXPECT_FALSE(c.completed);
    EXPECT_FLOAT_EQ(c.height, 0.0f);
    EXPECT_FALSE(c.cancelled);
    c.onMouseUp(nullptr, 10, 20, secondary);
    EXPECT_TRUE(c.cancelled);
}

} // namespace terraintooltests
