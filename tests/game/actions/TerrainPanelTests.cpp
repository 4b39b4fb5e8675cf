// The terrain shaping tool's area in the building information window: its size and verdict
// shown over the area while a corner is held, and the window hidden with the preview.
#include "tests/game/actions/CursorCellTool.h"
#include "tests/game/actions/ToolWindowsFixture.h"
#include "tests/support/LandscapeTestSupport.h"
#include "tests/support/NavigationTestSupport.h"

#include <game/actions/ActionController.h>
#include <game/actions/ActionTerramorphing.h>
#include <game/ui/WindowBuildingInfo.h>

#include <Navigation/PathfindingA.h>

#include <CEGUI/CEGUI.h>

#include <memory>
#include <vector>

namespace toolwindowstests {

TEST_F(ToolWindowsTest, TheShapeToolShowsItsAreaInTheBuildingInformationWindow) {
    test::useShippedBuildingScripts();
    runScript("require 'scripts/buildings' require 'scripts/citizens'");
    testsupport::setLandHeights(64, std::vector<float>(64 * 64, toolview::ground));
    testsupport::buildOpenNavigation();
    WindowBuildingInfo* info = WindowManager::getInstance()->getBuildingInfoWindow();
    ASSERT_NE(info, nullptr);
    struct Case {
        const char* what;
        int32_t cellX;
        bool refused;
    };
    // A pavement cell lies in the 4 x 4 area from cell (30, 10), none in the one from (10, 10).
    testsupport::setNavigationCellTypes(32, 12, 32, 12, PathfindingA::cellPavement);
    const Case cases[] = {{"a good area", 10, false}, {"a refused area", 30, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* tool = new toolcursor::CursorCellTool<ActionTerramorphing>(ActionTerramorphing::Up);
        manager().setAction(std::unique_ptr<Action>(tool));
        tool->cellX = c.cellX;
        ActionController& gesture = *tool->getController();
        gesture.points.push_back(D3DXVECTOR2(static_cast<float>(c.cellX) + 0.5f, 10.5f));
        gesture.onPointsChanged();
        gesture.changed = true;
        gesture.previewUpdate();
        ASSERT_EQ(tool->panel.infoShown, c.refused);
        EXPECT_TRUE(info->getRoot()->isVisible());
        EXPECT_EQ(info->get("sizeText")->getText(), "4 x 4");
        EXPECT_EQ(info->get("info_frame")->isVisible(), c.refused);
        // The secondary click drops the corner and the preview with it.
        gesture.points.clear();
        gesture.onPointsChanged();
        EXPECT_FALSE(info->getRoot()->isVisible());
    }
}

} // namespace toolwindowstests
