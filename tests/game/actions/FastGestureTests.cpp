// Gestures that move on before the tool caught up with them: clicks faster than the frames,
// whose process step meets a gesture completed before its preview or its first-point test
// ran, and a press without a move, after which the preview stays on the cursor cell.
#include "tests/game/actions/PavementToolFixture.h"
#include "tests/game/actions/TerrainToolFixture.h"
#include "tests/support/NavigationTestSupport.h"

#include <game/actions/ActionPavement.h>
#include <game/actions/ActionBrushTerramorphing.h>
#include <game/actions/ActionController.h>
#include <game/actions/ActionTerramorphing.h>

#include <Navigation/PathfindingA.h>

#include <cstddef>

namespace pavementtooltests {

// Both clicks in one frame: the block is tested before anything is built on it.
TEST_F(PavementToolTest, TwoClicksInOneFrameBuildOnlyOnAnAcceptedBlock) {
    testsupport::setNavigationCellTypes(13, 13, 13, 13, PathfindingA::cellBuilding);
    struct Case {
        const char* what;
        float x, z;
        size_t built;
    };
    const Case cases[] = {{"a building cell inside", 13.5f, 13.5f, 0},
                          {"past the map's edge", 62.5f, 30.5f, 0},
                          {"open ground", 9.5f, 25.5f, 1}};
    for (const Case& c : cases) {
        const size_t before = pavements().size();
        ActionPavement& tool = current<ActionPavement>(0);
        moveTo(tool, c.x, c.z);
        for (int click = 0; click < 2; ++click)
            tool.getController()->onGuiMouseUp(nullptr, TopDownView::pxAt(c.x), TopDownView::pyAt(c.z), 0);
        manager().processAction();
        EXPECT_EQ(pavements().size(), before + c.built) << c.what;
        EXPECT_TRUE(tool.getController()->points.empty()) << c.what;
        EXPECT_EQ(tool.help.front().text, "@set_pavement@") << c.what;
    }
}

} // namespace pavementtooltests

namespace terraintooltests {

// A patch pressed and released before its preview ran is not applied on the judgement of the
// patch before it.
TEST_F(TerrainToolTest, APatchCompletedBeforeItsPreviewIsNotApplied) {
    TestBrushTool& tool = current<TestBrushTool>(0);
    tool.cursor = D3DXVECTOR2(23.5f, 43.5f);
    previewedStroke(tool);
    ASSERT_EQ(tool.checkStatus, 0);
    brushPoint(tool);
    const size_t before = sites().size();
    manager().processAction();
    ASSERT_EQ(sites().size(), before + 1) << "the previewed patch on land";

    // The next patch in the middle of the lake, with no land around it.
    tool.cursor = D3DXVECTOR2(23.5f, 43.5f);
    brushPoint(tool);
    brushPoint(tool);
    tool.cursor = D3DXVECTOR2(47.5f, 47.5f);
    brushPoint(tool);
    brushPoint(tool);
    manager().processAction();
    EXPECT_EQ(sites().size(), before + 1) << "a patch the preview would refuse";
    EXPECT_TRUE(tool.getController()->points.empty());
    EXPECT_EQ(tool.help.front().text, "@help_action_ter_get_height@");
}

} // namespace terraintooltests

namespace terraintooltests {

// The held corner gives a 4 x 4 area: it is judged and drawn as soon as the corner is pressed,
// also when the cursor does not move on from the cell judged alone before.
TEST_F(TerrainToolTest, APressWithoutAMoveJudgesTheAreaOfTheHeldCorner) {
    testsupport::setNavigationCellTypes(12, 12, 12, 12, PathfindingA::cellPavement);
    TestShapeTool& tool = current<TestShapeTool>(ActionTerramorphing::Up);
    ActionController& c = *tool.getController();
    c.previewUpdate();
    ASSERT_EQ(tool.areaState, 0) << "the cursor cell alone";
    c.points.push_back(D3DXVECTOR2(10.5f, 10.5f));
    c.onPointsChanged();
    c.changed = true;
    c.previewUpdate();
    EXPECT_EQ(countQuads(tool.placeOverlay).count, 16u);
    EXPECT_EQ(tool.areaState, 3) << "a pavement cell in the area";
    EXPECT_TRUE(tool.panel.infoShown);

    // The release on the same cell: the refused area shows no new shape and is dropped.
    c.points.push_back(D3DXVECTOR2(10.5f, 10.5f));
    c.onPointsChanged();
    chooseHeight(tool, 8.0f);
    EXPECT_EQ(tool.heightPreviews, 0u);
    EXPECT_FALSE(tool.process());
    EXPECT_TRUE(tool.getController()->points.empty());
}

} // namespace terraintooltests
