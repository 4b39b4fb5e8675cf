// The road tool and the road removal tool on a small level, driven through the area
// controller's gestures under a top-down camera: the preview's way and its colours, roads laid
// along the grid way and built by the builders' work, faster walking on them, removal of
// planned and finished roads, and the edge of the map, water and drags off the window.
#include "tests/game/actions/ToolViewSupport.h"
#include "tests/game/actions/ToolTestAccess.h"
#include "tests/game/world/LiveWorldTestSupport.h"

#include <engine/gui/InputManager.h>
#include <engine/core/StringUtils.h>
#include <game/actions/ActionManager.h>
#include <game/actions/ActionRoad.h>
#include <game/actions/ActionRoadRemove.h>
#include <game/app/Brackenmoor.h>
#include <game/config/BuildingConfig.h>
#include <game/config/GameConfig.h>
#include <game/citizens/TaskConstructBuilding.h>
#include <game/render/Landscape.h>
#include <game/render/WorldRenderer.h>
#include <game/script/ShareToScripts.h>
#include <game/ui/WindowLogs.h>

#include <Navigation/PathfindingA.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace QNL;
using namespace QNL::livetest;

namespace roadtooltests {

constexpr float ground = toolview::ground;
using toolview::TopDownView;

class RoadToolTest : public LiveWorldTest, protected tooltest::ToolTestAccess {
protected:
    RoadToolTest() {
        test::useShippedBuildingScripts();
        runScript("require 'scripts/buildings' require 'scripts/citizens' "
                  "applied = {} function GameMap:onActionProcess(t) applied[#applied + 1] = t end");
        testsupport::setLandHeights(64, toolview::landWithLake(40, 51));
        testsupport::buildOpenNavigation();
        testsupport::setNavigationRect(40, 40, 50, 50, false);
        EventSystem::getInstance()->takeAll();
    }

    ~RoadToolTest() override {
        manager().resetAction();
        InputManager::getInstance()->mouseButtons[ActionController::secondaryDeviceButton()] = 0;
        EventSystem::getInstance()->takeAll();
    }

    // The frame's preview step after a mouse move to pixel (x, y).
    static void moveTo(Action& tool, int x, int y) {
        tool.getController()->onMouseMove(nullptr, x, y);
        tool.getController()->previewUpdate();
    }
    // Press over cell a, drag to cell b, release there; then the manager's process step.
    static void drag(Action& tool, int32_t ax, int32_t ay, int32_t bx, int32_t by) {
        dragPixels(tool, TopDownView::px(ax), TopDownView::py(ay), TopDownView::px(bx), TopDownView::py(by));
    }
    static void dragPixels(Action& tool, int ax, int ay, int bx, int by) {
        moveTo(tool, ax, ay);
        tool.getController()->onGuiMouseDown(nullptr, ax, ay, 0);
        moveTo(tool, bx, by);
        tool.getController()->onMouseUp(nullptr, bx, by, 1 - ActionController::secondaryDeviceButton());
        tool.getController()->previewUpdate();
        manager().processAction();
    }

    // Row y between x0 and x1 walled in on both sides, so that every way along it stays on it.
    static void corridor(int32_t x0, int32_t x1, int32_t y) {
        testsupport::setNavigationRect(x0 - 1, y - 1, x1 + 1, y - 1, false);
        testsupport::setNavigationRect(x0 - 1, y + 1, x1 + 1, y + 1, false);
    }
    static void setCellType(int32_t x, int32_t y, uint8_t type) { testsupport::setNavigationCellTypes(x, y, x, y, type); }

    std::vector<std::shared_ptr<Building>> roadsOnRow(int32_t y) {
        std::vector<std::shared_ptr<Building>> found;
        for (const auto& road : map().getRoads())
            if (road && static_cast<int32_t>(road->getPos().y) == y)
                found.push_back(road);
        return found;
    }

    // The colour of each quad of an overlay, in order.
    static std::vector<uint32_t> quadColours(const std::vector<OverlayVertex>& overlay) {
        std::vector<uint32_t> colours;
        for (size_t i = 0; i < overlay.size(); i += 6)
            colours.push_back(overlay[i].colour);
        return colours;
    }

    std::vector<std::u16string> logTexts() {
        std::vector<std::u16string> texts;
        for (const WindowLogs::Entry& entry : logs.entries())
            texts.push_back(entry.text);
        return texts;
    }

    TopDownView view;
    WindowLogs logs;
};

TEST_F(RoadToolTest, TheCameraPixelsPickTheCellsTheTestsName) {
    const int32_t cells[][2] = {{10, 20}, {0, 0}, {62, 62}, {33, 5}};
    for (const auto& cell : cells) {
        D3DXVECTOR2 point;
        ASSERT_TRUE(ActionController::pickPoint(TopDownView::px(cell[0]), TopDownView::py(cell[1]), point));
        EXPECT_EQ(static_cast<int32_t>(point.x), cell[0]);
        EXPECT_EQ(static_cast<int32_t>(point.y), cell[1]);
    }
}

TEST_F(RoadToolTest, WayCellsAreColouredByTheirTypeForEachToolAndRoadKind) {
    struct Case {
        uint8_t type;
        uint32_t plain, stone, removal;
        bool plainTakes, stoneTakes;
    };
    const uint32_t green = 0xB400FF00u, white = 0xB4FFFFFFu, red = 0xFF0000FFu;
    const Case cases[] = {{1, green, green, white, true, true},   {2, white, green, green, false, true},
                          {4, white, white, green, false, false}, {8, white, white, green, false, false},
                          {16, red, red, white, false, false},    {32, red, red, white, false, false},
                          {64, red, red, white, false, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(ActionRoad::wayCellColour(c.type, false), c.plain) << int(c.type);
        EXPECT_EQ(ActionRoad::wayCellColour(c.type, true), c.stone) << int(c.type);
        EXPECT_EQ(ActionRoadRemove::wayCellColour(c.type), c.removal) << int(c.type);
        EXPECT_EQ(ActionRoad::takesCell(c.type, false), c.plainTakes) << int(c.type);
        EXPECT_EQ(ActionRoad::takesCell(c.type, true), c.stoneTakes) << int(c.type);
    }
}

TEST_F(RoadToolTest, ThePreviewFollowsTheDragAndPricesTheWholeWay) {
    setCellType(12, 20, PathfindingA::cellStoneRoad);
    setCellType(13, 20, PathfindingA::cellRoad);
    ActionRoad& tool = current<ActionRoad>("Stone_road");
    ASSERT_EQ(tool.help.size(), 2u);
    EXPECT_EQ(tool.help[0].text, "@help_action_road_start@");
    // The road's text card stands from the start: its name, description and workers.
    ASSERT_NE(tool.toolCard(), nullptr);
    EXPECT_TRUE(tool.toolCard()->shown);
    EXPECT_EQ(tool.toolCard()->title, GameConfig::getInstance()->getBuildingVisibleName("Stone_road"));
    EXPECT_EQ(tool.toolCard()->text, tool.config->getDescription());
    EXPECT_EQ(tool.toolCard()->config, tool.config);
    EXPECT_EQ(tool.toolCard()->workers, tool.config->workersMax);

    // Waiting: the cursor cell alone.
    moveTo(tool, TopDownView::px(10), TopDownView::py(20));
    EXPECT_EQ(tool.lastCellX, 10);
    EXPECT_EQ(quadColours(tool.overlay), std::vector<uint32_t>{0xB400FF00u});
    EXPECT_EQ(tool.panel.cells, 1u);

    // Dragging to (14, 20): five cells, the stone road white, the plain road green.
    tool.getController()->onGuiMouseDown(nullptr, TopDownView::px(10), TopDownView::py(20), 0);
    EXPECT_EQ(tool.help[0].text, "@help_action_road_end@");
    moveTo(tool, TopDownView::px(14), TopDownView::py(20));
    std::vector<uint32_t> colours = quadColours(tool.overlay);
    std::sort(colours.begin(), colours.end());
    EXPECT_EQ(colours, (std::vector<uint32_t>{0xB400FF00u, 0xB400FF00u, 0xB400FF00u, 0xB400FF00u, 0xB4FFFFFFu}));
    EXPECT_EQ(tool.panel.cells, 5u);
    const BuildingConfig& stone = GameConfig::getInstance()->getBuildingCfg("Stone_road");
    EXPECT_EQ(tool.panel.buildTime, 5 * stone.buildTime);
    for (const auto& resource : stone.buildResources)
        EXPECT_EQ(tool.panel.resources.at(resource.first), 5 * resource.second) << resource.first;
    EXPECT_FLOAT_EQ(tool.panel.anchor.y, ground + 3.0f);

    // A move inside the same cell rebuilds nothing; a secondary click drops the press.
    tool.overlay.clear();
    moveTo(tool, TopDownView::px(14) + 1, TopDownView::py(20));
    EXPECT_TRUE(tool.overlay.empty());
    tool.getController()->onMouseUp(nullptr, 0, 0, ActionController::secondaryDeviceButton());
    EXPECT_EQ(tool.help[0].text, "@help_action_road_start@");
    EXPECT_EQ(tool.lastCellX, -1000);
}

TEST_F(RoadToolTest, ADrawnRoadIsBuiltByTheBuildersAndWalkedFaster) {
    setCellType(12, 20, PathfindingA::cellStoneRoad);
    ActionRoad& tool = current<ActionRoad>("Road");
    drag(tool, 10, 20, 14, 20);

    // Four planned roads (the stone road cell skipped), one log line, one event per road.
    const std::vector<std::shared_ptr<Building>> roads = roadsOnRow(20);
    ASSERT_EQ(roads.size(), 4u);
    for (const auto& road : roads) {
        EXPECT_EQ(road->getConfig()->name, "Road");
        EXPECT_NE(static_cast<int32_t>(road->getPos().x), 12);
        EXPECT_FLOAT_EQ(road->getPos().x - std::floor(road->getPos().x), 0.5f);
        EXPECT_EQ(map().getCellType(static_cast<int>(road->getPos().x), 20), PathfindingA::cellRoadInConstruction);
    }
    size_t created = 0;
    for (const GameEvent& event : EventSystem::getInstance()->takeAll())
        created += event.id == 9 ? 1 : 0;
    EXPECT_EQ(created, 4u);
    const std::string line = localize("@bld_Road@") + localize("@log_new_bld@");
    EXPECT_EQ(logTexts(), std::vector<std::u16string>{wideToUtf16(utf8ToWide(line))});
    EXPECT_EQ(manager().getAction(), &tool) << "the tool stays for the next road";
    EXPECT_EQ(tool.help[0].text, "@help_action_road_start@");

    // The map's update makes each road a site that needs no materials; a builder's
    // construction task adds a road's whole work, which the next update hands over: event 14
    // and "@log_road_build@", and the same update's removal step leaves finished road cells.
    map().update(100, 16, false);
    map().update(100, 16, false);
    for (const auto& road : roads) {
        ASSERT_TRUE(road->isBuildNow());
        TaskConstructBuilding(nullptr, road->getUID(), static_cast<int32_t>(road->getBuildTimeMax())).doTask(0);
    }
    map().update(100, 16, false);
    int built = 0;
    for (const GameEvent& event : EventSystem::getInstance()->takeAll())
        built += event.id == 14 ? 1 : 0;
    EXPECT_EQ(built, 4);
    EXPECT_EQ(logTexts().back(), wideToUtf16(utf8ToWide(localize("@log_road_build@"))));
    EXPECT_TRUE(roadsOnRow(20).empty());
    for (int32_t x : {10, 11, 13, 14})
        EXPECT_EQ(map().getCellType(x, 20), PathfindingA::cellRoad) << x;
    map().getPathfinder()->update();

    // A citizen on the road walks faster than one beside it.
    auto onRoad = makeCitizen(nullptr, 11.5f, 20.5f);
    auto beside = makeCitizen(nullptr, 11.5f, 25.5f);
    for (const auto& citizen : {onRoad, beside}) {
        ASSERT_NE(citizen->getPathAgent(), nullptr);
        citizen->getPathAgent()->updatePosition(*map().getQuadTree());
        citizen->refreshGround();
    }
    EXPECT_EQ(onRoad->getCellType(), PathfindingA::cellRoad);
    EXPECT_GT(onRoad->getSpeedWalk(), beside->getSpeedWalk());
}

TEST_F(RoadToolTest, AStoneRoadReplacesAPlainRoadAndSkipsPlannedAndBuildingCells) {
    corridor(10, 14, 30);
    setCellType(11, 30, PathfindingA::cellRoad);
    setCellType(12, 30, PathfindingA::cellRoadInConstruction);
    setCellType(13, 30, PathfindingA::cellStoneRoad);
    ActionRoad& tool = current<ActionRoad>("Stone_road");
    EXPECT_TRUE(tool.isStoneRoad());
    drag(tool, 10, 30, 14, 30);
    std::vector<int32_t> xs;
    for (const auto& road : roadsOnRow(30))
        xs.push_back(static_cast<int32_t>(road->getPos().x));
    std::sort(xs.begin(), xs.end());
    EXPECT_EQ(xs, (std::vector<int32_t>{10, 11, 14}));
}

// A finished plain road with a removal order on its cell keeps that one road object: a stone
// road there would stand on a cell the order frees, unseen by the path grid and both tools.
TEST_F(RoadToolTest, AStoneRoadLeavesCellsWithARemovalOrderAlone) {
    corridor(10, 13, 30);
    for (int32_t x = 10; x <= 13; ++x)
        setCellType(x, 30, PathfindingA::cellRoad);
    ActionRoadRemove& removal = current<ActionRoadRemove>();
    drag(removal, 10, 30, 12, 30);
    ASSERT_EQ(roadsOnRow(30).size(), 3u);
    ActionRoad& tool = current<ActionRoad>("Stone_road");
    moveTo(tool, TopDownView::px(10), TopDownView::py(30));
    tool.getController()->onGuiMouseDown(nullptr, TopDownView::px(10), TopDownView::py(30), 0);
    moveTo(tool, TopDownView::px(13), TopDownView::py(30));
    const std::vector<uint32_t> colours = quadColours(tool.overlay);
    EXPECT_EQ(std::count(colours.begin(), colours.end(), 0xB400FF00u), 1) << "only the cell without an order";
    EXPECT_EQ(std::count(colours.begin(), colours.end(), 0xB4FFFFFFu), 3);
    tool.getController()->onMouseUp(nullptr, TopDownView::px(13), TopDownView::py(30),
                                    1 - ActionController::secondaryDeviceButton());
    manager().processAction();
    const std::vector<std::shared_ptr<Building>> roads = roadsOnRow(30);
    ASSERT_EQ(roads.size(), 4u);
    for (const auto& road : roads) {
        const bool order = road->getPos().x < 13.0f;
        EXPECT_EQ(road->hasFlag(2), order) << road->getPos().x;
        EXPECT_EQ(road->getConfig()->name, order ? "Road" : "Stone_road") << road->getPos().x;
    }
}

// A stone road planned over a finished plain road and removed before it is built gives the
// plain road back (path grid and landscape kind, no road object); on free ground it frees the cell.
TEST_F(RoadToolTest, RemovingAPlannedStoneRoadGivesBackThePlainRoadUnderIt) {
    corridor(10, 14, 30);
    for (int32_t x = 10; x <= 12; ++x)
        setCellType(x, 30, PathfindingA::cellRoad);
    drag(current<ActionRoad>("Stone_road"), 10, 30, 13, 30);
    ASSERT_EQ(roadsOnRow(30).size(), 4u);
    ActionRoadRemove& removal = current<ActionRoadRemove>();
    drag(removal, 11, 30, 13, 30);
    map().realRemoveBuildings();
    struct Cell {
        int32_t x;
        uint8_t type;
        bool road;
    };
    for (const Cell& cell : {Cell{10, PathfindingA::cellRoadInConstruction, true}, Cell{11, PathfindingA::cellRoad, false},
                             Cell{12, PathfindingA::cellRoad, false}, Cell{13, PathfindingA::cellFree, false}}) {
        EXPECT_EQ(map().getCellType(cell.x, 30), cell.type) << cell.x;
        EXPECT_EQ(map().findRoad(cell.x, 30) != nullptr, cell.road) << cell.x;
    }
    if (const Landscape* land = map().getLandscape())
        EXPECT_EQ(land->getRoadType(11, 30), 1u);
    // Given back as a finished road: the removal tool now orders its removal.
    drag(removal, 11, 30, 11, 30);
    const Building* order = map().findRoad(11, 30);
    ASSERT_NE(order, nullptr);
    EXPECT_TRUE(order->hasFlag(2));
    EXPECT_EQ(order->getConfig()->name, "Road");
}

TEST_F(RoadToolTest, EdgesWaterAndDragsOffTheWindowLayNothingWrong) {
    ActionRoad& tool = current<ActionRoad>("Road");
    // Into the lake: no way, so no overlay, a size of 0 cells and nothing laid.
    drag(tool, 35, 45, 45, 45);
    EXPECT_TRUE(roadsOnRow(45).empty());
    EXPECT_TRUE(logTexts().empty());
    moveTo(tool, TopDownView::px(35), TopDownView::py(45));
    tool.getController()->onGuiMouseDown(nullptr, TopDownView::px(35), TopDownView::py(45), 0);
    moveTo(tool, TopDownView::px(45), TopDownView::py(45));
    EXPECT_TRUE(tool.overlay.empty());
    EXPECT_EQ(tool.panel.cells, 0u);
    EXPECT_EQ(tool.panel.buildTime, 0u);

    // Off the window: the press stays, the release adds no corner, nothing is laid.
    moveTo(tool, -200, 5000);
    tool.getController()->onMouseUp(nullptr, -200, 5000, 1 - ActionController::secondaryDeviceButton());
    manager().processAction();
    EXPECT_FALSE(tool.getController()->completed);
    tool.getController()->onMouseUp(nullptr, 0, 0, ActionController::secondaryDeviceButton());

    // Along the map's last cells: laid there and nowhere beyond.
    drag(tool, 58, 62, 62, 62);
    EXPECT_EQ(roadsOnRow(62).size(), 5u);
    for (const auto& road : map().getRoads())
        EXPECT_LT(road->getPos().x, 63.0f);

    // A secondary click while waiting ends the tool.
    tool.getController()->onMouseUp(nullptr, 0, 0, ActionController::secondaryDeviceButton());
    manager().processAction();
    EXPECT_NE(manager().getAction(), static_cast<Action*>(&tool));
}

TEST_F(RoadToolTest, RemovalMarksPlannedRoadsAndOrdersFinishedOnes) {
    corridor(10, 16, 20);
    ActionRoad& road = current<ActionRoad>("Road");
    drag(road, 10, 20, 12, 20);
    ASSERT_EQ(roadsOnRow(20).size(), 3u);
    setCellType(13, 20, PathfindingA::cellRoad);
    setCellType(14, 20, PathfindingA::cellStoneRoad);

    ActionRoadRemove& tool = current<ActionRoadRemove>();
    EXPECT_EQ(tool.type, 5u);
    moveTo(tool, TopDownView::px(10), TopDownView::py(20));
    tool.getController()->onGuiMouseDown(nullptr, TopDownView::px(10), TopDownView::py(20), 0);
    EXPECT_EQ(tool.help[0].text, "@help_action_road_remove_end@");
    moveTo(tool, TopDownView::px(16), TopDownView::py(20));
    std::vector<uint32_t> colours = quadColours(tool.overlay);
    EXPECT_EQ(std::count(colours.begin(), colours.end(), 0xB400FF00u), 5);
    EXPECT_EQ(std::count(colours.begin(), colours.end(), 0xB4FFFFFFu), 2) << "the free cells 15 and 16";

    tool.getController()->onMouseUp(nullptr, TopDownView::px(16), TopDownView::py(20),
                                    1 - ActionController::secondaryDeviceButton());
    ASSERT_TRUE(tool.process());
    // Planned roads marked; finished roads got one marked order each, free cells none.
    std::vector<int32_t> orders;
    for (const auto& r : roadsOnRow(20)) {
        EXPECT_TRUE(r->hasFlag(2));
        if (r->getPos().x > 13.0f)
            orders.push_back(static_cast<int32_t>(r->getPos().x));
    }
    EXPECT_EQ(orders, (std::vector<int32_t>{13, 14}));
    map().realRemoveBuildings();
    EXPECT_EQ(roadsOnRow(20).size(), 2u) << "the planned roads left at the update";
    EXPECT_EQ(map().getCellType(10, 20), PathfindingA::cellFree);

    // The same drag again: no second order, nothing marked.
    drag(tool, 13, 20, 14, 20);
    EXPECT_EQ(roadsOnRow(20).size(), 2u);
}

TEST_F(RoadToolTest, ScriptsStartBothToolsAsTheGameDoes) {
    runScript(toolview::shippedToolStarters());
    runScript("startRoadTool('Stone_road')");
    ASSERT_NE(manager().getAction(), nullptr);
    EXPECT_EQ(manager().getAction()->getName(), "ActionRoad");
    EXPECT_EQ(manager().getAction()->type, 3u);
    EXPECT_TRUE(static_cast<ActionRoad*>(manager().getAction())->isStoneRoad());
    runScript("startRoadRemoveTool()");
    EXPECT_EQ(manager().getAction()->getName(), "ActionRoadRemove");
}

} // namespace roadtooltests
