// The sizable building tool on a real map with the shipped field and pasture kinds: the
// dragged size snapped to blocks, the size and place messages, the building made from a good
// rectangle, rotation, and refusals in water, on steep land, on taken cells and at the edge.
#include "tests/game/world/LiveWorldTestSupport.h"

#include <game/actions/ActionBuilding.h>
#include <game/actions/ActionManager.h>
#include <game/actions/ActionSizableBuilding.h>
#include <game/config/BuildingConfig.h>
#include <game/config/LanguageManager.h>
#include <game/frame/UpdateUI.h>
#include <game/render/WorldRenderer.h>
#include <game/terrain/BuildPlaceChecker.h>
#include <game/ui/WindowBuildingInfo.h>
#include <game/ui/WindowManager.h>
#include "tests/game/actions/CursorCellTool.h"
#include "tests/game/actions/ToolTestAccess.h"
#include "tests/support/GameParamsTestSupport.h"
#include "tests/support/GuiTestSupport.h"

#include <CEGUI/Window.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace QNL;
using namespace QNL::livetest;

namespace sizabletooltests {

constexpr float ground = 2.5f;

// Flat land with a lake (vertices 38..57) and a steep ramp over x 5..15 on the rows 45..60.
std::vector<float> sizableLand() {
    std::vector<float> heights(64 * 64, ground);
    for (int y = 38; y <= 57; ++y)
        for (int x = 38; x <= 57; ++x)
            heights[static_cast<size_t>(y * 64 + x)] = -2.0f;
    for (int y = 45; y <= 60; ++y)
        for (int x = 5; x <= 15; ++x)
            heights[static_cast<size_t>(y * 64 + x)] = ground + 3.0f * static_cast<float>(x - 5);
    return heights;
}

using TestSizableTool = toolcursor::CursorCellTool<ActionSizableBuilding>;

class SizableToolTest : public LiveWorldTest, protected tooltest::ToolTestAccess {
protected:
    SizableToolTest() {
        test::useShippedBuildingScripts();
        runScript("require 'scripts/buildings' require 'scripts/citizens' function GameMap:onActionProcess(t) end");
        testsupport::setLandHeights(64, sizableLand());
        testsupport::buildOpenNavigation();
        EventSystem::getInstance()->takeAll();
    }
    ~SizableToolTest() override {
        manager().resetAction();
        EventSystem::getInstance()->takeAll();
    }

    TestSizableTool& current(const std::string& name) {
        auto* tool = new TestSizableTool(name);
        manager().setAction(std::unique_ptr<Action>(tool));
        return *tool;
    }
    // The press at a, the cursor dragged to b (a preview), the release at b.
    static void drag(TestSizableTool& tool, int32_t ax, int32_t ay, int32_t bx, int32_t by) {
        ActionController& c = *tool.getController();
        pressAndDrag(tool, c, ax, ay, bx, by);
        c.completed = true;
    }
    static size_t fieldCount() {
        size_t n = 0;
        for (const auto& b : map().getBuildings())
            n += b->getConfig() && b->getConfig()->name == "Field" ? 1 : 0;
        return n;
    }
};

TEST_F(SizableToolTest, TheDraggedSizeSnapsToBlocksAndStopsAtTheMaximum) {
    TestSizableTool& tool = current("Field");
    ASSERT_EQ(SizableKind::of("Field").cellSize, 4u);
    struct Case {
        const char* name;
        int32_t dx, dy;
        int32_t width, length;
        bool valid;
        CellRect rect;
    };
    const Case cases[] = {{"Field", 0, 0, 4, 4, false, {10, 10, 15, 15}},
                          {"Field", 9, 9, 8, 8, true, {10, 10, 19, 19}},
                          {"Field", -9, 9, 8, 8, true, {1, 10, 10, 19}},
                          {"Field", 9, 0, 8, 4, false, {10, 10, 19, 15}},
                          {"Field", 300, 9, 48, 8, true, {10, 10, 59, 19}},
                          {"Garden", 4, 5, 4, 4, true, {10, 10, 15, 15}},
                          {"Pasture", 5, 13, 4, 12, false, {10, 10, 15, 23}}};
    for (const Case& c : cases) {
        tool.buildingName = c.name;
        const SizableRect r = tool.makeRect(true, 10, 10, 10 + c.dx, 10 + c.dy);
        EXPECT_EQ(r.innerWidth, c.width) << c.name << " " << c.dx;
        EXPECT_EQ(r.innerLength, c.length) << c.name << " " << c.dx;
        EXPECT_EQ(r.sizeValid, c.valid) << c.name << " " << c.dx;
        EXPECT_TRUE(r.rect.x0 == c.rect.x0 && r.rect.y0 == c.rect.y0 && r.rect.x1 == c.rect.x1 &&
                    r.rect.y1 == c.rect.y1)
            << c.name << " " << c.dx << ": " << r.rect.x0 << "," << r.rect.y0 << " " << r.rect.x1 << "," << r.rect.y1;
    }
    const SizableRect single = tool.makeRect(false, 0, 0, 7, 8);
    EXPECT_TRUE(single.rect.x0 == 7 && single.rect.x1 == 7 && single.rect.y0 == 8 && single.rect.y1 == 8);
}

TEST_F(SizableToolTest, AModsHugeBlockSizeOrMaximumHoldsTheSideFarBeyondAnyLand) {
    TestSizableTool& tool = current("Field");
    QNL::GameParams& params = GameConfig::getInstance()->params;
    const uint32_t cellSize = params.getUint("fieldCellSize"), sizeMax = params.getUint("fieldSizeMax");
    const struct {
        float cellSize, sizeMax;
        int32_t side;
    } cases[] = {{3e9f, 4e9f, 1 << 20}, {4.0f, 4e9f, 8}, {1.0f, 4e9f, 8}, {2147483648.0f, 1.0f, 1 << 20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.cellSize) + " " + std::to_string(c.sizeMax));
        ASSERT_TRUE(testsupport::setGameParamByName(params, "fieldCellSize", c.cellSize));
        ASSERT_TRUE(testsupport::setGameParamByName(params, "fieldSizeMax", c.sizeMax));
        const SizableRect r = tool.makeRect(true, 10, 10, 19, 9);
        EXPECT_EQ(r.innerWidth, c.side);
        EXPECT_EQ(r.rect.x1, 10 + c.side + 1);
    }
    ASSERT_TRUE(testsupport::setGameParamByName(params, "fieldCellSize", static_cast<float>(cellSize)));
    ASSERT_TRUE(testsupport::setGameParamByName(params, "fieldSizeMax", static_cast<float>(sizeMax)));
}

// Such a rectangle, a million cells a side, is previewed on the land's cells only, its costs
// held to the counts, and refused.
TEST_F(SizableToolTest, AModsHugeBlockSizePreviewsOnTheLandAndIsRefused) {
    QNL::GameParams& params = GameConfig::getInstance()->params;
    const uint32_t cellSize = params.getUint("fieldCellSize"), sizeMax = params.getUint("fieldSizeMax");
    ASSERT_TRUE(testsupport::setGameParamByName(params, "fieldCellSize", 3e9f));
    ASSERT_TRUE(testsupport::setGameParamByName(params, "fieldSizeMax", 4e9f));
    TestSizableTool& tool = current("Field");
    drag(tool, 10, 10, 19, 9);
    EXPECT_TRUE(tool.panel.shown);
    EXPECT_EQ(tool.panel.width, (1 << 20) + 2);
    EXPECT_TRUE(tool.panel.infoShown);
    EXPECT_GT(tool.placeOverlay.size(), 0u);
    EXPECT_LE(tool.placeOverlay.size(), 63u * 63u * 6u) << "the land's cells only";
    for (const auto& cost : tool.costs)
        EXPECT_EQ(cost.second, cost.second == 0 ? 0u : std::numeric_limits<uint32_t>::max()) << cost.first;
    EXPECT_FALSE(tool.process());
    EXPECT_EQ(fieldCount(), 0u);
    ASSERT_TRUE(testsupport::setGameParamByName(params, "fieldCellSize", static_cast<float>(cellSize)));
    ASSERT_TRUE(testsupport::setGameParamByName(params, "fieldSizeMax", static_cast<float>(sizeMax)));
}

TEST_F(SizableToolTest, AFieldOfABadSizeShowsTheSizeMessageAndIsNotBuilt) {
    TestSizableTool& tool = current("Field");
    EXPECT_EQ(tool.help.front().text, "@help_action_bld_start@");
    drag(tool, 10, 10, 12, 12);
    EXPECT_EQ(tool.help.size(), 3u);
    EXPECT_TRUE(tool.panel.shown);
    EXPECT_TRUE(tool.panel.infoShown);
    EXPECT_EQ(tool.panel.infoText, "@bld_size_invalid@");
    EXPECT_EQ(tool.panel.infoColour, "FFFF8080");
    EXPECT_EQ(tool.getPreviewBuilding(), nullptr);
    for (size_t i = 0; i < tool.placeOverlay.size(); i += 6)
        EXPECT_EQ(tool.placeOverlay[i].colour, ActionSizableBuilding::undersizedColour);
    manager().processAction();
    EXPECT_EQ(fieldCount(), 0u);
    EXPECT_EQ(manager().getAction(), &tool);
    EXPECT_TRUE(tool.getController()->points.empty());
}

TEST_F(SizableToolTest, AGoodRectangleBecomesTheFieldWithItsPreviewAndCosts) {
    TestSizableTool& tool = current("Field");
    drag(tool, 10, 10, 19, 19);
    EXPECT_FALSE(tool.panel.infoShown);
    ASSERT_NE(tool.getPreviewBuilding(), nullptr);
    EXPECT_EQ(tool.panel.width, 10);
    EXPECT_EQ(tool.panel.length, 10);
    EXPECT_EQ(tool.panel.builders, 1u) << "4 blocks, 8 per builder";
    size_t edge = 0, inner = 0;
    for (size_t i = 0; i < tool.placeOverlay.size(); i += 6) {
        edge += tool.placeOverlay[i].colour == ActionSizableBuilding::edgeColour ? 1 : 0;
        inner += tool.placeOverlay[i].colour == 0 ? 1 : 0;
    }
    EXPECT_EQ(edge, 36u);
    EXPECT_EQ(inner, 64u);
    // Turned while the button is still held.
    tool.getController()->completed = false;
    const uint32_t rebuilds = tool.previewRebuilds;
    tool.rotate();
    EXPECT_EQ(tool.rotation, 1);
    EXPECT_EQ(tool.previewRebuilds, rebuilds + 1) << "a turn rebuilds at once";
    tool.rotate();
    tool.rotate();
    tool.rotate();
    EXPECT_EQ(tool.rotation, 0);
    tool.getController()->completed = true;
    manager().processAction();
    ASSERT_EQ(fieldCount(), 1u);
    const std::shared_ptr<Building> field = map().getBuildings().back();
    EXPECT_FLOAT_EQ(field->getPos().x, 15.0f);
    EXPECT_FLOAT_EQ(field->getPos().y, 15.0f);
    EXPECT_TRUE(tool.getController()->points.empty());
    EXPECT_EQ(tool.getPreviewBuilding(), nullptr);

    // The same place is taken now.
    drag(tool, 10, 10, 19, 19);
    EXPECT_EQ(tool.panel.infoText, "@bld_bad_place@");
    manager().processAction();
    EXPECT_EQ(fieldCount(), 1u);
}

// The placement panel over a dragged field: the area's costs and build time, its builders and
// its size, not the configuration's; a building tool after it shows its own size.
TEST_F(SizableToolTest, ThePlacementPanelShowsTheDraggedAreasCostsBuildersAndSize) {
    guitest::startGui();
    WindowManager& windows = *WindowManager::getInstance();
    windows.createWindows();
    TestSizableTool& tool = current("Field");
    drag(tool, 10, 10, 25, 19);
    ASSERT_TRUE(tool.panel.shown);
    showPlacementPanel(windows);
    WindowBuildingInfo* info = windows.getBuildingInfoWindow();
    ASSERT_NE(info, nullptr);
    CEGUI::Window* root = info->getRoot();
    EXPECT_EQ(std::string(root->getChildRecursive("sizeText")->getText().c_str()), "18 x 10");
    EXPECT_EQ(std::string(root->getChildRecursive("amount")->getText().c_str()), std::to_string(tool.panel.builders));
    EXPECT_EQ(tool.panel.builders, 1u);
    // One item per resource, then the build time, each as the dragged area needs it.
    std::vector<std::string> needs;
    for (CEGUI::Window* item : info->getItems())
        if (item->isVisible())
            needs.push_back(item->getProperty("ItemCountNeed").c_str());
    std::vector<std::string> expected;
    for (const auto& [name, amount] : tool.costs)
        expected.push_back(std::to_string(amount));
    ASSERT_NE(tool.costTime, 0u);
    ASSERT_NE(tool.costTime, tool.buildingConfig->buildTime) << "the area is larger than one unit";
    expected.push_back(std::to_string(tool.costTime));
    EXPECT_EQ(needs, expected);

    // The building tool that follows shows its kind's size, or none before its cursor was over
    // the map: never the dragged area's.
    for (const bool overMap : {true, false}) {
        SCOPED_TRACE(overMap);
        showPlacementPanel(windows);
        auto* building = new ActionBuilding("House");
        manager().setAction(std::unique_ptr<Action>(building));
        building->panel.shown = true;
        if (overMap)
            building->panel.sizeText = "3 x 3";
        showPlacementPanel(windows);
        EXPECT_EQ(std::string(root->getChildRecursive("sizeText")->getText().c_str()), overMap ? "3 x 3" : "");
        TestSizableTool& again = current("Field");
        drag(again, 10, 10, 25, 19);
    }
    manager().resetAction();
    windows.deinit();
    WindowManager::destroyInstance();
    LanguageManager::destroyInstance();
}

TEST_F(SizableToolTest, WaterSlopesTakenCellsAndTheEdgeAreRefused) {
    testsupport::setNavigationCellTypes(25, 25, 25, 25, 16);
    testsupport::setNavigationCellTypes(30, 5, 30, 5, 64);
    struct Case {
        const char* what;
        int32_t ax, ay, bx, by;
        int32_t check;
    };
    const Case cases[] = {{"lake", 40, 40, 49, 49, 3},     {"steep ramp", 4, 46, 13, 55, 4},
                          {"building cell", 20, 20, 29, 29, 3}, {"pavement cell", 26, 1, 35, 10, 3},
                          {"map edge", 55, 10, 64, 19, 3},  {"beyond the corner", 5, 5, -4, -4, 3}};
    for (const Case& c : cases) {
        TestSizableTool& tool = current("Field");
        drag(tool, c.ax, c.ay, c.bx, c.by);
        EXPECT_TRUE(tool.panel.infoShown) << c.what;
        EXPECT_EQ(tool.panel.infoText, "@bld_bad_place@") << c.what;
        const SizableRect r = tool.makeRect(true, c.ax, c.ay, c.bx, c.by);
        EXPECT_EQ(ActionSizableBuilding::checkPlaceRect(
                      r.rect, nullptr,
                      BuildPlaceChecker::SizableBuildingPlace(0.5f, true, false)),
                  c.check)
            << c.what;
        manager().processAction();
        EXPECT_EQ(fieldCount(), 0u) << c.what;
    }
    // Off the terrain nothing changes.
    TestSizableTool& tool = current("Field");
    tool.overLand = false;
    tool.getController()->changed = true;
    tool.getController()->previewUpdate();
    EXPECT_EQ(tool.previewRebuilds, 0u);
}

} // namespace sizabletooltests
