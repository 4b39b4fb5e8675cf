// Gestures whose clicks come faster than the frames: a tool's process step may meet a
// gesture that was completed before its preview or its first-point test ran.
#include "tests/game/actions/PavementToolFixture.h"
#include "tests/game/actions/TerrainToolFixture.h"
#include "tests/support/NavigationTestSupport.h"

#include <game/actions/ActionPavement.h>
#include <game/actions/ActionBrushTerramorphing.h>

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
    brushPoint(tool);
    brushPoint(tool);
    tool.cursor = D3DXVECTOR2(10.5f, 10.5f);
    brushPoint(tool);
    tool.getController()->changed = true;
    tool.getController()->previewUpdate();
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
