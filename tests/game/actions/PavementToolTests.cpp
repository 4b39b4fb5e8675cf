// The pavement tool and the pavement removal tool on a small level, driven through their
// controllers under a top-down camera: blocks and anchors, the effective height and its
// neighbour test, depth, the anchor check with its overlay colours, a pavement laid end to end
// on a slope, terrain vertices shared with another building, and the removal click.
#include "tests/game/actions/PavementToolFixture.h"
#include "tests/support/StopChecks.h"

#include <engine/core/StringUtils.h>
#include <engine/render/RenderView.h>
#include <engine/scene/Camera.h>
#include <game/actions/ActionManager.h>
#include <game/actions/ActionPavement.h>
#include <game/actions/ActionPavementRemove.h>
#include <game/app/Brackenmoor.h>
#include <game/config/BuildingConfig.h>
#include <game/config/GameConfig.h>
#include <game/render/WorldRenderer.h>
#include <game/script/ShareToScripts.h>
#include <game/ui/WindowLogs.h>

#include <Navigation/PathfindingA.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace QNL;
using namespace QNL::livetest;

namespace pavementtooltests {

TEST_F(PavementToolTest, PointsGiveTheirBlocksAnchorsAndAreas) {
    struct Case {
        float c;
        int32_t anchor;
    };
    const Case anchors[] = {{13.7f, 14}, {12.0f, 14}, {0.0f, -2}, {4.0f, 6}, {5.3f, 6}, {9.0f, 10}, {3.9f, 2}};
    for (const Case& c : anchors)
        EXPECT_EQ(ActionPavement::anchorOf(c.c), c.anchor) << c.c;
    const CellRect block = ActionPavementRemove::blockOf(5.3f, 9.0f);
    EXPECT_EQ(block.x0, 4);
    EXPECT_EQ(block.x1, 7);
    EXPECT_EQ(block.y0, 8);
    EXPECT_EQ(block.y1, 11);

    ActionPavement& tool = current<ActionPavement>(0);
    tool.getController()->points = {D3DXVECTOR2(13.7f, 9.0f)};
    const CellRect area = tool.getPavementArea();
    EXPECT_EQ(area.x0, 11);
    EXPECT_EQ(area.x1, 16);
    EXPECT_EQ(area.y0, 7);
    EXPECT_EQ(area.y1, 12);
    EXPECT_EQ(calcPavementDepth(1.0f, area), 0u) << "the area lies above the height";
    EXPECT_EQ(calcPavementDepth(5.0f, area), 3u);
}

TEST_F(PavementToolTest, TheEffectiveHeightIsOddBoundedAndOpensOntoANeighbour) {
    struct Case {
        int32_t kind, base, cursor;
        bool behindPaved;
        int32_t height;
    };
    const Case cases[] = {{0, 0, 0, false, 1},  {1, 0, 0, false, -1}, {1, 0, 0, true, 1}, {0, 1, 0, false, 1},
                          {0, 2, 0, false, 3},  {0, 4, 0, false, 5},  {0, 2, 2, false, 5}, {1, -6, 0, false, -1},
                          {0, -6, 0, false, 1}, {2, 3, -1, false, 3},
                          // Sums beyond any land are held at 65536 instead of overflowing.
                          {0, 65536, INT32_MAX, false, 65537}, {0, -65536, INT32_MIN, false, 1},
                          {1, -65536, INT32_MIN, false, -1},   {0, 0, INT32_MAX, false, 65537}};
    for (const Case& c : cases) {
        ActionPavement& tool = current<ActionPavement>(c.kind);
        tool.getController()->points = {D3DXVECTOR2(10.0f, 10.0f)};
        static_cast<ActionControllerPointHeight*>(tool.getController())->height = c.cursor;
        tool.baseHeight = c.base;
        // Anchor (10, 10) is block (2, 2); rotation 0 looks along +y, so "behind" is (2, 1).
        // The step ahead stays closed unless the block behind is paved.
        runScript(c.behindPaved ? "pavementTiles = {['2,1'] = true} edge = {9, 0}" : "pavementTiles = {} edge = {9, 0}");
        EXPECT_EQ(tool.getEffectiveHeight(), c.height) << c.kind << " " << c.base << " " << c.cursor;
    }
}

TEST_F(PavementToolTest, TheNeighbourTestFollowsThePavedBlocksAndTheEdgeRanges) {
    struct Case {
        const char* setup;
        float h;
        int32_t rotation;
        bool open;
    };
    const Case cases[] = {
        {"pavementTiles = {['5,4'] = true}", 3.0f, 0, true},        // behind paved
        {"pavementTiles = {['4,5'] = true}", 3.0f, 5, true},        // rotation 5 is (+1, 0)
        {"pavementTiles = {} edge = {2, 9}", 3.0f, 0, true},         // behind edge low enough
        {"pavementTiles = {['5,6'] = true} edge = {9, 9}", 3.0f, 0, false}, // ahead paved
        {"pavementTiles = {} edge = {9, 9}", 3.0f, 0, true},         // ahead rises above
        {"pavementTiles = {} edge = {9, 4}", 3.0f, 0, false},        // ahead too low
        {"pavementTiles = {} edge = {9, 4}", -1.0f, 0, true},        // below ground skips behind
        {"pavementTiles = {} edge = {}", 3.0f, 0, true},             // no numbers: open
    };
    for (const Case& c : cases) {
        runScript(c.setup);
        EXPECT_EQ(checkPavementNeighbour(5, 5, c.h, c.rotation), c.open) << c.setup;
    }
    runScript("edge = {0, 100}");
    EXPECT_STOPS_LOGGING(checkPavementNeighbour(5, 5, 1.0f, -1), "Error: wrong pavement angle");
}

TEST_F(PavementToolTest, TheAnchorPreviewColoursEachCellAndRefusedBlocksAreDropped) {
    testsupport::setNavigationCellTypes(13, 13, 13, 13, PathfindingA::cellBuilding);
    struct Case {
        const char* what;
        float x, z;
        size_t red;
        bool accepted;
    };
    const Case cases[] = {{"open ground", 9.5f, 9.5f, 0, true},
                          {"a building cell inside", 13.5f, 13.5f, 1, false},
                          {"past the map's edge", 62.5f, 30.5f, 0, false},
                          {"at the origin corner", 0.5f, 0.5f, 0, false}};
    for (const Case& c : cases) {
        ActionPavement& tool = current<ActionPavement>(0);
        moveTo(tool, c.x, c.z);
        EXPECT_EQ(countColour(tool.overlay, CellOverlay::red), c.red) << c.what;
        EXPECT_EQ(countColour(tool.overlay, CellOverlay::yellow) + c.red, tool.overlay.size() / 6) << c.what;
        EXPECT_EQ(tool.previewBuilding != nullptr, true) << c.what;
        clickAt(tool, c.x, c.z);
        EXPECT_EQ(tool.anchorAccepted, c.accepted) << c.what;
        EXPECT_EQ(tool.getController()->points.size(), c.accepted ? 1u : 0u) << c.what;
        EXPECT_EQ(tool.help.front().text, c.accepted ? "@set_height_pavement@" : "@set_pavement@") << c.what;
    }
    // Moving inside one block rebuilds nothing; the next block asks the scripts again.
    ActionPavement& tool = current<ActionPavement>(0);
    moveTo(tool, 9.2f, 9.2f);
    moveTo(tool, 10.8f, 10.9f);
    EXPECT_EQ(tool.anchorRebuilds, 1u);
    runScript("best = {2.7, 3.9}");
    moveTo(tool, 14.5f, 10.5f);
    EXPECT_EQ(tool.anchorRebuilds, 2u);
    EXPECT_EQ(tool.baseHeight, 2);
    EXPECT_EQ(tool.orientation, 3);
    runScript("best = {1, 2, 3}");
    moveTo(tool, 18.5f, 10.5f);
    EXPECT_EQ(tool.baseHeight, 3) << "ceil of the ground height 2.5";
    EXPECT_EQ(tool.orientation, 0);
    // Two answers that are no number, or beyond any height, are malformed as well.
    float z = 14.5f;
    for (const char* malformed : {"{0/0, 1}", "{1e30, 2}", "{2, -1/0}", "{-1e12, 1}"}) {
        runScript("best = {2.7, 3.9}");
        moveTo(tool, 18.5f, z);
        EXPECT_EQ(tool.orientation, 3) << malformed;
        runScript(std::string("best = ") + malformed);
        moveTo(tool, 18.5f, z + 4.0f);
        EXPECT_EQ(tool.baseHeight, 3) << malformed;
        EXPECT_EQ(tool.orientation, 0) << malformed;
        z += 8.0f;
    }
}

TEST_F(PavementToolTest, APavementLaidOnTheSlopeFitsItAndLogsItself) {
    // A shaped pavement offers the rotate key and turns with it; a plain one does neither.
    ActionPavement& shaped = current<ActionPavement>(1);
    ASSERT_EQ(shaped.help.size(), 3u);
    EXPECT_EQ(shaped.help[0].text, "@help_action_bld@");
    EXPECT_EQ(shaped.help[1].text, "@help_action_rotate@");
    shaped.rotate();
    EXPECT_EQ(shaped.orientation, 1);

    ActionPavement& tool = current<ActionPavement>(0);
    ASSERT_EQ(tool.help.size(), 2u);
    EXPECT_EQ(tool.help[0].text, "@set_pavement@");
    // The pavement's text card stands from the start: its name, description and workers.
    ASSERT_NE(tool.toolCard(), nullptr);
    EXPECT_TRUE(tool.toolCard()->shown);
    EXPECT_EQ(tool.toolCard()->title, GameConfig::getInstance()->getBuildingVisibleName("Pavement"));
    EXPECT_EQ(tool.toolCard()->text, tool.config->getDescription());
    EXPECT_FALSE(tool.toolCard()->text.empty());
    EXPECT_EQ(tool.toolCard()->config, tool.config);
    EXPECT_EQ(tool.toolCard()->workers, tool.config->workersMax);
    clickAt(tool, 29.5f, 21.5f);
    ASSERT_TRUE(tool.anchorAccepted);
    EXPECT_EQ(tool.baseHeight, 6) << "ceil of the ground at the anchor (30, 22)";
    tool.rotate();
    EXPECT_EQ(tool.orientation, 0);

    // Moving the mouse up the screen from the held point raises the height.
    moveTo(tool, 29.5f, 21.5f);
    const int32_t h = tool.getEffectiveHeight();
    clickAt(tool, 29.5f, 21.5f);
    const std::vector<std::shared_ptr<Building>> laid = pavements();
    ASSERT_EQ(laid.size(), 1u);
    const Building& pavement = *laid.front();
    EXPECT_FLOAT_EQ(pavement.getPos().x, 30.0f);
    EXPECT_FLOAT_EQ(pavement.getPos().y, 22.0f);
    EXPECT_FALSE(pavement.terramorphingCells.empty()) << "the slope is shaped to the pavement";
    for (const TerramorphingCell& cell : pavement.terramorphingCells) {
        EXPECT_GE(cell.x, 27);
        EXPECT_LE(cell.x, 34);
    }
    const bool flatTop = std::any_of(pavement.terramorphingCells.begin(), pavement.terramorphingCells.end(),
                                     [&](const TerramorphingCell& c) { return c.targetHeight == static_cast<float>(h); });
    EXPECT_TRUE(flatTop);
    const std::string line = localize("@bld_Pavement@") + localize("@log_new_bld@");
    ASSERT_FALSE(logs.entries().empty());
    EXPECT_EQ(logs.entries().back().text, wideToUtf16(utf8ToWide(line)));
    EXPECT_EQ(tool.getController()->points.size(), 0u) << "ready for the next pavement";
    EXPECT_EQ(tool.help[0].text, "@set_pavement@");
    EXPECT_TRUE(tool.toolCard()->shown) << "the card stays for the next pavement";

    // A secondary click ends the tool.
    tool.getController()->onMouseUp(nullptr, 0, 0, ActionController::secondaryDeviceButton());
    manager().processAction();
    EXPECT_NE(manager().getAction(), static_cast<Action*>(&tool));
}

// The mouse raises or lowers the pavement from the height of the held point: a move of a
// pixel after the first click keeps the block's height, up the screen raises it, down lowers it.
TEST_F(PavementToolTest, TheMouseRaisesAndLowersThePavementFromTheHeldPoint) {
    // A player's view, 45 degrees down onto the slope at (29.5, 21.5), whose ground is 5.25.
    Camera& camera = *renderView->getCamera();
    camera.lookAt(D3DXVECTOR3(29.5f, 25.25f, 1.5f), D3DXVECTOR3(29.5f, 5.25f, 21.5f), D3DXVECTOR3(0.0f, 1.0f, 0.0f));
    camera.updateMatrices();
    ActionPavement& tool = current<ActionPavement>(0);
    const int mid = toolview::viewSize / 2;
    const auto moveBy = [&](int dx, int dy) {
        tool.getController()->onMouseMove(nullptr, mid + dx, mid + dy);
        tool.getController()->previewUpdate();
        return tool.getEffectiveHeight();
    };
    moveBy(0, 0);
    tool.getController()->onGuiMouseUp(nullptr, mid, mid, 0);
    manager().processAction();
    ASSERT_TRUE(tool.anchorAccepted);
    ASSERT_EQ(tool.baseHeight, 6) << "ceil of the ground 5.5 at the anchor (30, 22)";
    EXPECT_EQ(tool.getEffectiveHeight(), 7);
    struct Case {
        int dx, dy;
    };
    for (const Case& c : {Case{0, 0}, Case{1, 0}, Case{0, 1}, Case{0, -1}, Case{-1, 1}})
        EXPECT_EQ(moveBy(c.dx, c.dy), 7) << "a small move keeps the height: " << c.dx << " " << c.dy;
    EXPECT_GE(moveBy(0, -40), 9) << "up the screen";
    EXPECT_LT(moveBy(0, 20), 7) << "down the screen";
    EXPECT_EQ(moveBy(0, 0), 7) << "back at the held point";
    EXPECT_EQ(tool.lastHeight, 7) << "the preview follows";
}

// Clicks come faster than frames: a third one in the frame of the second still lays the
// pavement and starts the next, instead of leaving the tool holding three points for good.
TEST_F(PavementToolTest, AThirdClickBeforeTheFrameStillLaysThePavement) {
    ActionPavement& tool = current<ActionPavement>(0);
    clickAt(tool, 9.5f, 9.5f);
    ASSERT_TRUE(tool.anchorAccepted);
    ActionController& c = *tool.getController();
    for (int i = 0; i < 2; ++i)
        c.onGuiMouseUp(nullptr, TopDownView::pxAt(9.5f), TopDownView::pyAt(9.5f), 0);
    ASSERT_EQ(c.points.size(), 3u);
    manager().processAction();
    EXPECT_EQ(pavements().size(), 1u);
    EXPECT_TRUE(tool.getController()->points.empty()) << "ready for the next pavement";
}

TEST_F(PavementToolTest, SharedTerrainVerticesInsideThePavementTakeTheLowerTarget) {
    auto pavement = map().createBuilding("Pavement", D3DXVECTOR2(10.0f, 10.0f), 0.0f, 0, 0);
    ASSERT_NE(pavement, nullptr);
    auto older = makeHouse(14.5f, 14.5f);
    const std::vector<TerramorphingCell> own = {{3.0f, 2.5f, 0.0f, 9, 9}, {3.0f, 2.5f, 0.0f, 20, 20}};
    const std::vector<TerramorphingCell> theirs = {{1.0f, 2.5f, 0.0f, 9, 9}, {1.0f, 2.5f, 0.0f, 20, 20}};
    pavement->setTerramorphing(&own);
    older->setTerramorphing(&theirs);
    alignSharedTerramorphing(*pavement);
    EXPECT_FLOAT_EQ(pavement->terramorphingCells[0].targetHeight, 1.0f);
    EXPECT_FLOAT_EQ(older->terramorphingCells[0].targetHeight, 1.0f);
    EXPECT_FLOAT_EQ(pavement->terramorphingCells[1].targetHeight, 3.0f) << "outside the footprint";
}

TEST_F(PavementToolTest, TheRemovalToolShowsTheBlockAndAsksTheScriptAtTheClickedPoint) {
    ActionPavementRemove& tool = current<ActionPavementRemove>();
    EXPECT_EQ(tool.type, 19u);
    moveTo(tool, 5.3f, 9.0f);
    EXPECT_EQ(countColour(tool.overlay, CellOverlay::red), 16u);
    tool.getController()->onMouseMove(nullptr, -300, 9000);
    tool.getController()->previewUpdate();
    EXPECT_TRUE(tool.overlay.empty()) << "off the land: the block at the origin lies outside";
    moveTo(tool, 5.3f, 9.0f);
    tool.getController()->onGuiMouseUp(nullptr, TopDownView::pxAt(5.3f), TopDownView::pyAt(9.0f), 0);
    EXPECT_TRUE(tool.process());
    runScript("assert(math.abs(removedAt[1] - 5.3) < 0.2 and math.abs(removedAt[2] - 9.0) < 0.2)");
    EXPECT_FALSE(tool.getController()->completed);
    runScript(toolview::shippedToolStarters());
    runScript("startPavementTool(1)");
    EXPECT_EQ(manager().getAction()->getName(), "ActionPavement");
    runScript("startPavementRemoveTool()");
    EXPECT_EQ(manager().getAction()->getName(), "ActionPavementRemove");
}

// The shipped map script's answer to a removal click: the block's tile and its pavement go, and
// the finished pavement beside it is dug out (a building site again); one farther off is not.
TEST_F(PavementToolTest, ARemovalClickTakesTheBlockAwayAndDigsOutTheFinishedPavementBesideIt) {
    runScript(toolview::shippedFunction("GameMap:removePavementAt"));
    ActionPavement& layer = current<ActionPavement>(0);
    for (const float x : {9.5f, 13.5f, 21.5f}) {
        clickAt(layer, x, 9.5f);
        clickAt(layer, x, 9.5f);
    }
    std::vector<std::shared_ptr<Building>> laid = pavements();
    ASSERT_EQ(laid.size(), 3u);
    std::sort(laid.begin(), laid.end(), [](const auto& a, const auto& b) { return a->getPos().x < b->getPos().x; });
    for (const auto& pavement : laid)
        pavement->setCurrentState(BUILDING_BUILT);
    runScript("assert(pavementTiles['2,2'] and pavementTiles['3,2'] and pavementTiles['5,2'])");

    ActionPavementRemove& tool = current<ActionPavementRemove>();
    moveTo(tool, 9.5f, 9.5f);
    tool.getController()->onGuiMouseUp(nullptr, TopDownView::pxAt(9.5f), TopDownView::pyAt(9.5f), 0);
    manager().processAction();
    runScript("assert(pavementTiles['2,2'] == nil and pavementTiles['3,2'] and pavementTiles['5,2'])");
    EXPECT_TRUE(laid[1]->isBuildNow()) << "dug out beside the gap: a site again, " << laid[1]->getState();
    EXPECT_EQ(laid[2]->getState(), static_cast<unsigned>(BUILDING_BUILT));
    map().realRemoveBuildings();
    ASSERT_EQ(pavements().size(), 2u);
    for (const auto& pavement : pavements())
        EXPECT_NE(pavement->getPos().x, 10.0f) << "the removed block's pavement left";

    // A click where no tile lies removes nothing and digs out nothing.
    moveTo(tool, 41.5f, 41.5f);
    tool.getController()->onGuiMouseUp(nullptr, TopDownView::pxAt(41.5f), TopDownView::pyAt(41.5f), 0);
    EXPECT_FALSE(tool.process());
    EXPECT_EQ(laid[2]->getState(), static_cast<unsigned>(BUILDING_BUILT));
}

} // namespace pavementtooltests
