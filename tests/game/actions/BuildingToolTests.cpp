// The building placement tool, its preview and its cell check over the shipped building kinds
// on a real map: placement on good land, refusals with the bad-place panel, the overlay's
// colours, preview rebuilds, rotation, the removal tool and the script bindings.
#include "tests/game/actions/ToolTestAccess.h"
#include "tests/game/world/LiveWorldTestSupport.h"
#include "tests/support/LogMessages.h"

#include <game/actions/ActionBuilding.h>
#include <game/actions/ActionBuildingRemove.h>
#include <game/actions/ActionManager.h>
#include <game/actions/BuildingPlaceCheck.h>
#include <game/config/BuildingConfig.h>
#include <game/config/GameConfig.h>
#include <game/render/WorldRenderer.h>
#include <game/terrain/BuildPlaceChecker.h>
#include <game/ui/Hotkey.h>
#include <game/ui/HotkeyTable.h>

#include <engine/core/RandomStream.h>

#include <tolua++.h>

#include <cstdlib>

#include <deque>
#include <string>
#include <utility>
#include <vector>

using namespace QNL;
using namespace QNL::livetest;

namespace buildingtooltests {

constexpr float toolGround = 2.5f;

// The tool with the cursor's ground point and the hot keys set by the test (no view, no
// keyboard here).
class TestBuildingTool : public ActionBuilding {
public:
    explicit TestBuildingTool(const std::string& names) : ActionBuilding(names) {}
    bool isHotkeyHeld(size_t index) const override { return index == 0 ? rotateHeld : gridHeld; }
    bool pickGround(const ActionController& c, D3DXVECTOR2& out) const override {
        pickedAt = {c.cursorX, c.cursorY};
        out = cursor;
        return overLand;
    }
    D3DXVECTOR2 cursor{20.5f, 20.5f};
    // The client pixel of the controller's cursor at the last pick.
    mutable std::pair<int, int> pickedAt{-1, -1};
    bool overLand = true;
    bool rotateHeld = false;
    bool gridHeld = false;
};

class TestRemoveTool : public ActionBuildingRemove {
public:
    Building* buildingUnderCursor() const override { return under; }
    Building* under = nullptr;
};

// Flat land at toolGround with a lake (x, y 40..55 under water) and a steep ramp over x 5..15
// on the rows 45..60.
std::vector<float> toolLand() {
    std::vector<float> heights(64 * 64, toolGround);
    for (int y = 38; y <= 57; ++y)
        for (int x = 38; x <= 57; ++x)
            heights[static_cast<size_t>(y * 64 + x)] = -2.0f;
    for (int y = 45; y <= 60; ++y)
        for (int x = 5; x <= 15; ++x)
            heights[static_cast<size_t>(y * 64 + x)] = toolGround + 1.5f * static_cast<float>(x - 5);
    return heights;
}

class BuildingToolTest : public LiveWorldTest, protected tooltest::ToolTestAccess {
protected:
    BuildingToolTest() {
        test::useShippedBuildingScripts();
        runScript("require 'scripts/buildings' require 'scripts/citizens' "
                  "applied = {} function GameMap:onActionProcess(t) applied[#applied + 1] = t end "
                  "function GameMap:getTerraOffset(name) return nil end");
        testsupport::setLandHeights(64, toolLand());
        testsupport::buildOpenNavigation();
        EventSystem::getInstance()->takeAll();
    }

    ~BuildingToolTest() override {
        manager().resetAction();
        EventSystem::getInstance()->takeAll();
    }


    // Makes the tool current and clicks at (x, z): the point controller's completed gesture.
    TestBuildingTool& current(const std::string& names) {
        return ToolTestAccess::current<TestBuildingTool>(names);
    }
    static void clickAt(Action& tool, float x, float z) {
        tool.getController()->points.push_back(D3DXVECTOR2(x, z));
        tool.getController()->completed = true;
    }

    int appliedCount() {
        lua_State* L = GameLuaMachine::getInstance()->getMainState();
        LuaMutexGuard lock(L);
        lua_getglobal(L, "applied");
        const int n = static_cast<int>(lua_objlen(L, -1));
        lua_pop(L, 1);
        return n;
    }
};

TEST_F(BuildingToolTest, AClickOnGoodLandQueuesTheBuildingAndKeepsTheTool) {
    TestBuildingTool& tool = current("House");
    EXPECT_EQ(tool.getName(), "ActionBuilding House");
    // The building text card offers the house: its name, description and most workers.
    ASSERT_NE(tool.toolCard(), nullptr);
    EXPECT_TRUE(tool.toolCard()->shown);
    EXPECT_EQ(tool.toolCard()->title, GameConfig::getInstance()->getBuildingVisibleName("House"));
    EXPECT_EQ(tool.toolCard()->text, tool.getConfig()->getDescription());
    EXPECT_EQ(tool.toolCard()->config, tool.getConfig());
    EXPECT_EQ(tool.toolCard()->workers, tool.getConfig()->workersMax);
    const size_t before = map().getBuildings().size();
    clickAt(tool, 20.5f, 20.5f);
    manager().processAction();

    ASSERT_EQ(map().getBuildings().size(), before + 1);
    const std::shared_ptr<Building> site = map().getBuildings().back();
    EXPECT_EQ(site->getConfig()->name, "House");
    EXPECT_FLOAT_EQ(site->getPos().x, 20.5f);
    const std::deque<uint32_t> queue = map().getConstructionQueue();
    EXPECT_NE(std::find(queue.begin(), queue.end(), site->getUID()), queue.end());
    EXPECT_EQ(appliedCount(), 1) << "the map heard of the placement";
    ASSERT_EQ(manager().getAction(), &tool) << "the tool stays for the next building";
    EXPECT_FALSE(tool.getController()->completed) << "a fresh controller waits for the next click";
    EXPECT_FLOAT_EQ(tool.lastX, -1000.0f);

    // The same place again is taken now.
    clickAt(tool, 20.5f, 20.5f);
    manager().processAction();
    EXPECT_EQ(map().getBuildings().size(), before + 1);
    EXPECT_EQ(appliedCount(), 1);
}

// A placed building draws its timers and its plants from the simulation's stream: the shared
// generator, which the birds' job and the music draw from on other threads at the same time,
// gives none of its numbers to the world.
TEST_F(BuildingToolTest, APlacementDrawsFromTheSimulationStreamAndNotFromTheSharedGenerator) {
    TestBuildingTool& tool = current("House");
    RandomStream& simulation = map().simulationRandom();
    const RandomStream before = simulation;
    std::srand(41);
    const int firstShared = std::rand();
    std::srand(41);
    const size_t buildings = map().getBuildings().size();
    clickAt(tool, 20.5f, 20.5f);
    manager().processAction();
    ASSERT_EQ(map().getBuildings().size(), buildings + 1);
    EXPECT_EQ(std::rand(), firstShared) << "the placement drew from the shared generator";
    RandomStream after = simulation, untouched = before;
    EXPECT_NE(after.next64(), untouched.next64()) << "the placement drew nothing from the stream";
}

TEST_F(BuildingToolTest, ThePreviewAfterAClickStaysUnderTheCursor) {
    TestBuildingTool& tool = current("House");
    tool.getController()->onMouseMove(nullptr, 200, 150);
    tool.getController()->previewUpdate();
    ASSERT_EQ(tool.pickedAt, std::make_pair(200, 150));
    // A placed building and a refused place (off the map) alike renew the controller.
    for (const float x : {20.5f, -50.0f}) {
        SCOPED_TRACE(x);
        tool.pickedAt = {-1, -1};
        clickAt(tool, x, 20.5f);
        manager().processAction();
        tool.getController()->previewUpdate();
        EXPECT_EQ(tool.pickedAt, std::make_pair(200, 150)) << "the next preview where the cursor still is";
    }
}

TEST_F(BuildingToolTest, WaterSteepSlopesAndTheMapEdgeAreRefusedWithTheBadPlacePanel) {
    struct Case {
        const char* what;
        float x, z;
        int32_t verdict;
    };
    const Case cases[] = {{"in the lake", 47.5f, 47.5f, buildingplace::refused},
                          {"on the ramp", 10.5f, 52.5f, buildingplace::tooSteep},
                          {"off the map", 62.5f, 20.5f, -1}};
    const size_t before = map().getBuildings().size();
    for (const Case& c : cases) {
        TestBuildingTool& tool = current("House");
        tool.cursor = D3DXVECTOR2(c.x, c.z);
        tool.getController()->previewUpdate();
        if (c.verdict >= 0) {
            EXPECT_TRUE(tool.panel.infoShown) << c.what;
            EXPECT_EQ(tool.panel.infoText, "@bld_bad_place@") << c.what;
            EXPECT_EQ(tool.panel.infoColour, "FFFF8080") << c.what;
            BuildingArea area;
            ASSERT_TRUE(map().isBuildingAreaInMap(D3DXVECTOR2(c.x, c.z), tool.getConfig(), 0.0f, 0, 0, &area));
            EXPECT_EQ(checkBuildingAreaPlace(*tool.getConfig(), area, 0.0f, c.x, c.z, nullptr,
                                             BuildPlaceChecker::BuildingAreaPlace(*tool.getConfig())),
                      c.verdict)
                << c.what;
        } else {
            EXPECT_EQ(tool.getPreviewBuilding(), nullptr) << c.what;
        }
        clickAt(tool, c.x, c.z);
        manager().processAction();
        EXPECT_EQ(map().getBuildings().size(), before) << c.what;
    }
    EXPECT_EQ(appliedCount(), 0);
}

TEST_F(BuildingToolTest, TheOverlayShowsEdgeWaterAndRefusedCellsInTheirColours) {
    // A 3 x 3 kind whose middle row must stand in water, the rest on dry land.
    BuildingConfig config;
    config.width = config.length = 3;
    config.anglePlaceMax = 30;
    config.indoorCells = {0, 0, 0, 1, 1, 1, 0, 0, 0};
    struct Case {
        const char* what;
        float x, z;
        int32_t verdict;
        size_t edge, water, refused;
    };
    // On dry land the water row is refused, in the lake the dry rows.
    const Case cases[] = {{"dry land", 20.5f, 20.5f, buildingplace::refused, 6, 0, 3},
                          {"in the lake", 47.5f, 47.5f, buildingplace::refused, 0, 3, 6}};
    for (const Case& c : cases) {
        const BuildingArea area = BuildingArea::oriented(D3DXVECTOR2(c.x, c.z), 3.0f, 3.0f, 0.0f);
        std::vector<OverlayVertex> quads;
        EXPECT_EQ(fillBuildingAreaOverlay(quads, config, area, c.x, c.z, 0.0f, BuildPlaceChecker::BuildingAreaPlace(config),
                                          nullptr),
                  c.verdict)
            << c.what;
        size_t edge = 0, water = 0, refused = 0;
        ASSERT_EQ(quads.size() % 6, 0u);
        for (size_t i = 0; i < quads.size(); i += 6) {
            edge += quads[i].colour == buildingplace::edgeColour ? 1 : 0;
            water += quads[i].colour == buildingplace::waterColour ? 1 : 0;
            refused += quads[i].colour == buildingplace::refusedColour ? 1 : 0;
            EXPECT_FLOAT_EQ(quads[i + 2].u, 0.125f);
        }
        EXPECT_EQ(edge, c.edge) << c.what;
        EXPECT_EQ(water, c.water) << c.what;
        EXPECT_EQ(refused, c.refused) << c.what;
    }

    // A dry house on good land: green edge cells, no quad for the middle, verdict 0.
    config.indoorCells.assign(9, INDOOR_NORMAL);
    const BuildingArea area = BuildingArea::oriented(D3DXVECTOR2(20.5f, 20.5f), 3.0f, 3.0f, 0.0f);
    std::vector<OverlayVertex> quads;
    EXPECT_EQ(fillBuildingAreaOverlay(quads, config, area, 20.5f, 20.5f, 0.0f, BuildPlaceChecker::BuildingAreaPlace(config),
                                      nullptr),
              buildingplace::placeOk);
    EXPECT_EQ(quads.size(), 8u * 6u);
    for (const OverlayVertex& v : quads)
        EXPECT_EQ(v.colour, buildingplace::edgeColour);
    // A water kind in the lake: every cell blue, the inner one too, and no slope test.
    config.indoorCells = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    const BuildingArea wet = BuildingArea::oriented(D3DXVECTOR2(47.5f, 47.5f), 3.0f, 3.0f, 0.0f);
    quads.clear();
    EXPECT_EQ(fillBuildingAreaOverlay(quads, config, wet, 47.5f, 47.5f, 0.0f, BuildPlaceChecker::BuildingAreaPlace(config),
                                      nullptr),
              buildingplace::placeOk);
    EXPECT_EQ(quads.size(), 9u * 6u) << "water cells are drawn inside as well";
    for (const OverlayVertex& v : quads)
        EXPECT_EQ(v.colour, buildingplace::waterColour);
}

TEST_F(BuildingToolTest, MovesWithinOneSnapCellDoNotRebuildThePreview) {
    TestBuildingTool& tool = current("House");
    tool.gridHeld = true;
    ActionController& controller = *tool.getController();
    controller.previewUpdate();
    ASSERT_EQ(tool.previewRebuilds, 1u);
    ASSERT_NE(tool.getPreviewBuilding(), nullptr);
    EXPECT_EQ(tool.getPreviewBuilding()->getState(), BUILDING_BUILT);
    EXPECT_EQ(tool.panel.sizeText, "3 x 3");
    EXPECT_FALSE(tool.panel.infoShown) << "a good place shows no info line";
    EXPECT_FALSE(tool.placeOverlay.empty());
    const size_t buildings = map().getBuildings().size();

    for (int i = 0; i < 10; ++i) {
        tool.cursor = D3DXVECTOR2(20.1f + 0.08f * static_cast<float>(i), 20.3f);
        controller.onMouseMove(nullptr, i, i);
        controller.previewUpdate();
    }
    EXPECT_EQ(tool.previewRebuilds, 1u) << "the snapped position stayed at 20.5";
    tool.cursor = D3DXVECTOR2(21.2f, 20.3f);
    controller.onMouseMove(nullptr, 0, 0);
    controller.previewUpdate();
    EXPECT_EQ(tool.previewRebuilds, 2u);
    EXPECT_EQ(map().getBuildings().size(), buildings) << "the preview is on no list of the map";

    // Over the sky nothing changes, not even the panel.
    const D3DXVECTOR3 anchor = tool.panel.anchor;
    tool.overLand = false;
    tool.cursor = D3DXVECTOR2(30.0f, 30.0f);
    controller.onMouseMove(nullptr, 0, 0);
    controller.previewUpdate();
    EXPECT_EQ(tool.previewRebuilds, 2u);
    EXPECT_FLOAT_EQ(tool.panel.anchor.x, anchor.x);
}

TEST_F(BuildingToolTest, TheRotateKeyTurnsAQuarterPerTapAndSmoothlyWhenHeld) {
    TestBuildingTool& tool = current("House");
    const float quarters[] = {1.5707964f, 3.1415927f, 4.712389f, 0.0f};
    for (float expected : quarters) {
        tool.rotate();
        tool.update(16);
        EXPECT_NEAR(tool.angle, expected, 1e-5f);
    }
    tool.angle = 0.3f;
    tool.rotate();
    tool.update(16);
    EXPECT_NEAR(tool.angle, 1.5707964f, 1e-5f) << "a free angle snaps forward";

    tool.angle = 0.0f;
    tool.rotateHeld = true;
    tool.update(200);
    EXPECT_FLOAT_EQ(tool.angle, 0.0f) << "not held long enough yet";
    tool.update(100);
    EXPECT_NEAR(tool.angle, 0.2f, 1e-5f);
    tool.update(500);
    EXPECT_NEAR(tool.angle, 1.2f, 1e-5f);
    tool.rotateHeld = false;
    tool.update(16);
    EXPECT_NEAR(tool.angle, 1.2f, 1e-5f) << "the release after a hold is no tap";
    EXPECT_EQ(tool.rotateKeyTime, 0u);
}

TEST_F(BuildingToolTest, ASecondaryClickEndsTheToolAndTheDefaultToolFollows) {
    const int32_t savedMode = Game::instance().gameMode;
    Game::instance().gameMode = GAME_MODE_CITY;
    TestBuildingTool& tool = current("House");
    EventSystem::getInstance()->takeAll();
    tool.getController()->cancelled = true;
    manager().processAction();
    ASSERT_NE(manager().getAction(), nullptr);
    EXPECT_EQ(manager().getAction()->type, 0u);
    std::vector<GameEvent> events;
    for (const GameEvent& e : EventSystem::getInstance()->takeAll())
        if (e.id == 17)
            events.push_back(e);
    Game::instance().gameMode = savedMode;
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].text, "0");
}

TEST_F(BuildingToolTest, NameListsKeepEmptyPiecesButNoneAfterATrailingComma) {
    using Names = std::vector<std::string>;
    EXPECT_EQ(splitBuildingNames("House,,Barn"), (Names{"House", "", "Barn"}));
    EXPECT_EQ(splitBuildingNames(",House,"), (Names{"", "House"}));
    EXPECT_EQ(splitBuildingNames("House,,"), (Names{"House", ""}));
    EXPECT_EQ(splitBuildingNames(""), Names{});
    EXPECT_EQ(splitBuildingNames("Well"), (Names{"Well"}));
}

TEST_F(BuildingToolTest, TheHelpLinesNameTheRotateAndGridKeys) {
    const std::vector<Hotkey>& keys = HotkeyTable::getInstance()->current;
    ASSERT_GE(keys.size(), 2u);
    const auto display = [&keys](size_t i) {
        return Hotkey::getDisplayText(keys[i].key, keys[i].shift, keys[i].alt, keys[i].control);
    };
    ASSERT_FALSE(display(0).empty());
    ASSERT_FALSE(display(1).empty());
    auto& house = const_cast<BuildingConfig&>(GameConfig::getInstance()->getBuildingCfg("House"));
    const bool shipped = house.buildCellsOrientation;
    for (const bool alongCells : {false, true}) {
        SCOPED_TRACE(alongCells);
        house.buildCellsOrientation = alongCells;
        TestBuildingTool& tool = current("House");
        const struct Line {
            const char* image;
            const char* text;
            std::string key;
        } lines[] = {{"GameSkin1/ButtonHelp_left", "@help_action_bld@", ""},
                     {"GameSkin1/ButtonHelp_n", "@help_action_rotate@", display(0)},
                     {"GameSkin1/ButtonHelp_right", "@help_action_cancel@", ""},
                     {"GameSkin1/ButtonHelp_n", "@help_action_grid@", display(1)}};
        // A building that lies along the cells anyway has no grid line.
        ASSERT_EQ(tool.help.size(), alongCells ? 3u : 4u);
        for (size_t i = 0; i < tool.help.size(); ++i) {
            EXPECT_EQ(tool.help[i].image, lines[i].image) << i;
            EXPECT_EQ(tool.help[i].text, lines[i].text) << i;
            EXPECT_EQ(tool.help[i].key, lines[i].key) << i;
        }
    }
    house.buildCellsOrientation = shipped;
}

TEST_F(BuildingToolTest, TheRemovalToolDemolishesTheClickedBuilding) {
    Building* site = map().addBuilding("House", 20.5f, 20.5f, 0.0f);
    ASSERT_NE(site, nullptr);
    auto* tool = new TestRemoveTool();
    manager().setAction(std::unique_ptr<Action>(tool));
    // Its help: the left button demolishes, the right one cancels.
    ASSERT_NE(tool->helpLines(), nullptr);
    ASSERT_EQ(tool->helpLines()->size(), 2u);
    EXPECT_EQ((*tool->helpLines())[0].image, "GameSkin1/ButtonHelp_left");
    EXPECT_EQ((*tool->helpLines())[0].text, "@help_action_bld_remove@");
    EXPECT_EQ((*tool->helpLines())[1].image, "GameSkin1/ButtonHelp_right");
    EXPECT_EQ((*tool->helpLines())[1].text, "@help_action_cancel@");
    clickAt(*tool, 0.0f, 0.0f);
    manager().processAction();
    EXPECT_EQ(appliedCount(), 0) << "empty ground";

    tool->under = site;
    tool->getController()->completed = true;
    manager().processAction();
    EXPECT_EQ(appliedCount(), 1);
    EXPECT_EQ(map().getBuildingsRemovingCount(), 1u) << "an unbuilt site goes through the removal queue";
    ASSERT_EQ(manager().getAction(), tool);
}

TEST_F(BuildingToolTest, ScriptsMakeTheBuildingToolCurrent) {
    runScript("tool, name = ActionBuilding:new('House') getGame():getActionManager():setAction(tool)");
    Action* tool = manager().getAction();
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->type, 1u);
    EXPECT_EQ(tool->getName(), "ActionBuilding House");
    runScript("same = getGame():getActionManager():getAction() == tool "
              "getGame():getActionManager():resetAction() "
              "gone = getGame():getActionManager():getAction() == nil");
    EXPECT_EQ(manager().getAction(), nullptr);
    lua_State* L = GameLuaMachine::getInstance()->getMainState();
    LuaMutexGuard lock(L);
    for (const char* name : {"name", "gone"}) {
        lua_getglobal(L, name);
        EXPECT_FALSE(lua_isnil(L, -1)) << name;
        lua_pop(L, 1);
    }
}

// A tool Lua's collector owns (new_local, a call of the class) belongs to the manager once
// made current: collecting its box frees nothing, and the manager frees it once.
TEST_F(BuildingToolTest, AToolTheScriptsCollectorOwnedBelongsToTheManagerOnceCurrent) {
    const std::pair<const char*, uint32_t> tools[] = {
        {"(ActionBuilding:new_local('House'))", 1u},
        {"ActionBuildingRemove()", 6u},
        {"ActionCityGame:new_local()", 0u},
    };
    for (const auto& [make, type] : tools) {
        SCOPED_TRACE(make);
        runScript(std::string("getGame():getActionManager():setAction(") + make +
                  ") collectgarbage('collect') collectgarbage('collect')");
        Action* tool = manager().getAction();
        ASSERT_NE(tool, nullptr);
        EXPECT_EQ(tool->type, type);
    }
    // Made current twice, a tool is handed over once.
    runScript("local t = ActionBuildingRemove:new_local() local m = getGame():getActionManager() "
              "m:setAction(t) m:setAction(t) t = nil collectgarbage('collect')");
    ASSERT_NE(manager().getAction(), nullptr);
    EXPECT_EQ(manager().getAction()->type, 6u);
    manager().resetAction();
    EXPECT_EQ(manager().getAction(), nullptr);
}

// A script that keeps a handle to a tool the manager deleted (replaced by another tool, or made
// with new and then reset) and makes it current again is refused with a log line; the current
// tool stays.
TEST_F(BuildingToolTest, AScriptsHandleToADeletedToolIsRefused) {
    const std::pair<const char*, uint32_t> cases[] = {
        {"m:setAction(t) m:setAction(ActionPriority:new()) m:setAction(t)", 7u},
        {"m:setAction(t) m:resetAction() m:setAction(ActionPriority()) m:setAction(t)", 7u},
    };
    for (const auto& [steps, type] : cases) {
        SCOPED_TRACE(steps);
        const uint64_t before = Action::liveCount() - (manager().getAction() ? 1 : 0);
        runScript(std::string("local m = getGame():getActionManager() local t = ActionBuildingRemove:new() ") + steps +
                  " t = nil collectgarbage('collect')");
        ASSERT_NE(manager().getAction(), nullptr);
        EXPECT_EQ(manager().getAction()->type, type);
        EXPECT_TRUE(testsupport::logContains("Error! ActionManager::setAction: the tool was deleted"));
        manager().resetAction();
        EXPECT_EQ(Action::liveCount(), before) << "every tool made is deleted once";
    }
}

// No tool class gives scripts a delete: a script that tries to free the current tool (or one
// its collector owns) gets a Lua error, and the manager goes on with a live tool.
TEST_F(BuildingToolTest, AScriptCannotDeleteATool) {
    runScript("local m = getGame():getActionManager() m:setAction(ActionBuildingRemove:new()) "
              "currentFreed, currentMessage = pcall(function() m:getAction():delete() end) "
              "localFreed = pcall(function() ActionPriority():delete() end) "
              "withDelete = {} for _, n in ipairs({'ActionAddTransportWay', 'ActionAnimalMove', "
              "'ActionBrushTerramorphing', 'ActionBuilding', 'ActionBuildingRemove', 'ActionCitizenBow', "
              "'ActionCitizenGame', 'ActionCitizenTreePlanting', 'ActionCityGame', 'ActionDefault', "
              "'ActionPavement', 'ActionPavementRemove', 'ActionPriority', 'ActionResCollect', "
              "'ActionResCollectCancel', 'ActionRoad', 'ActionRoadRemove', 'ActionSizableBuilding', "
              "'ActionTerramorphing', 'Action', 'ActionManager'}) do "
              "if rawget(_G[n], 'delete') ~= nil then withDelete[#withDelete + 1] = n end end "
              "withDelete = table.concat(withDelete, ' ') collectgarbage('collect')");
    {
        lua_State* L = GameLuaMachine::getInstance()->getMainState();
        LuaMutexGuard lock(L);
        lua_getglobal(L, "currentFreed");
        EXPECT_TRUE(lua_isboolean(L, -1) && !lua_toboolean(L, -1));
        lua_getglobal(L, "currentMessage");
        const char* message = lua_tostring(L, -1);
        EXPECT_NE(std::string(message ? message : "").find("delete"), std::string::npos) << (message ? message : "");
        lua_getglobal(L, "localFreed");
        EXPECT_TRUE(lua_isboolean(L, -1) && !lua_toboolean(L, -1));
        lua_getglobal(L, "withDelete");
        EXPECT_STREQ(lua_tostring(L, -1), "");
        lua_pop(L, 4);
    }
    ASSERT_NE(manager().getAction(), nullptr);
    EXPECT_EQ(manager().getAction()->type, 6u);
    manager().getAction()->finished = true;
    runScript("getGame():getActionManager():processAction()");
    ASSERT_NE(manager().getAction(), nullptr);
    EXPECT_EQ(manager().getAction()->type, 0u);
}

// The transport-way tool takes its resource as a required text and returns it after the tool;
// the planting tool takes the ability alone.
TEST_F(BuildingToolTest, ToolConstructorsTakeTheirArgumentsAndReturnTheirNames) {
    runScript("local function try(f) local ok, m = pcall(f) return ok and 'ok' or m end "
              "local tool, name = ActionAddTransportWay:new_local(nil, TRANSPORT_WAY_FOOD, 'fish') "
              "wayAnswer = tolua.type(tool) .. '|' .. tostring(name) "
              "wayWithoutName = try(function() return ActionAddTransportWay(nil, 1) end) "
              "plantingWithNumber = try(function() return ActionCitizenTreePlanting(nil, 1) end) "
              "moveFields = tostring(ActionAnimalMove(nil, 1).sourceUid) "
              "tool, name = nil, nil collectgarbage('collect')");
    lua_State* L = GameLuaMachine::getInstance()->getMainState();
    LuaMutexGuard lock(L);
    const std::pair<const char*, std::string> cases[] = {
        {"wayAnswer", "ActionAddTransportWay|fish"},
        {"wayWithoutName",
         "error in function 'new'.\n     argument #4 is '[no object]'; 'string' expected.\n"},
        {"plantingWithNumber",
         "error in function 'new'.\n     argument #3 is 'number'; '[no object]' expected.\n"},
        {"moveFields", "nil"},
    };
    for (const auto& [global, expected] : cases) {
        lua_getglobal(L, global);
        const char* text = lua_tostring(L, -1);
        EXPECT_NE(std::string(text ? text : "").find(expected), std::string::npos) << global << ": " << (text ? text : "");
        lua_pop(L, 1);
    }
}

TEST_F(BuildingToolTest, ScriptsMakeToolsFromLooseArgumentsAndAFinishedToolGivesWayToTheDefault) {
    // Extra arguments of a constructor without any, a nil identity and a nil ability.
    struct Case {
        const char* make;
        uint32_t type;
    };
    for (const Case& c : {Case{"ActionBuildingRemove:new(1, 'extra', {})", 6u}, Case{"ActionAnimalMove:new(nil, 1)", 11u},
                          Case{"ActionCitizenBow:new(nil, 1)", 17u}}) {
        runScript(std::string("made = ") + c.make);
        Action* tool = nullptr;
        {
            lua_State* L = GameLuaMachine::getInstance()->getMainState();
            LuaMutexGuard lock(L);
            lua_getglobal(L, "made");
            tool = static_cast<Action*>(tolua_tousertype(L, -1, nullptr));
            lua_pop(L, 1);
        }
        // A tool from new belongs to nobody: the test deletes it once the script forgot it.
        runScript("made = nil collectgarbage()");
        ASSERT_NE(tool, nullptr) << c.make;
        EXPECT_EQ(tool->type, c.type) << c.make;
        delete tool;
    }
    // A finished tool is replaced by the city's resting tool even when it applied nothing.
    runScript("getGame():getActionManager():setAction(ActionBuildingRemove:new())");
    ASSERT_NE(manager().getAction(), nullptr);
    manager().getAction()->finished = true;
    runScript("getGame():getActionManager():processAction()");
    ASSERT_NE(manager().getAction(), nullptr);
    EXPECT_EQ(manager().getAction()->type, 0u);
    EXPECT_TRUE(manager().getAction()->isDefaultTool());
    EXPECT_EQ(appliedCount(), 0);
}

} // namespace buildingtooltests
