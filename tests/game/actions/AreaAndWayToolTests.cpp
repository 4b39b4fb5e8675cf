// The priority tool over marked resources and construction sites (the rectangle, the queues'
// new order, the log lines, the preview frame and icons) and the transport-way tool's storage
// judgement through its two clicks.
#include "tests/game/actions/ToolViewSupport.h"
#include "tests/game/map/ResourceMapTestSupport.h"

#include <game/actions/ActionAddTransportWay.h>
#include <engine/core/StringUtils.h>
#include <game/actions/ActionManager.h>
#include <game/actions/ActionPriority.h>
#include <game/actions/ActionUtils.h>
#include <game/config/ResourceConfig.h>
#include <game/render/WorldRenderer.h>
#include <game/script/ShareToScripts.h>
#include <game/ui/WindowLogs.h>

#include <deque>
#include <string>
#include <vector>

using namespace QNL;
using namespace QNL::restest;

namespace areawaytooltests {

using toolview::TopDownView;

class PriorityToolTest : public ResourceMapTest {
protected:
    PriorityToolTest() {
        testsupport::setLandHeights(64, std::vector<float>(64 * 64, toolview::ground));
        testsupport::buildOpenNavigation();
        runScript("function GameMap:onActionProcess(t) end");
    }
    ~PriorityToolTest() override {
        Game::instance().getActionManager().resetAction();
        EventSystem::getInstance()->takeAll();
    }

    ObjectUID queued(const std::string& kind, float x, float y) {
        const ObjectUID uid = place(kind, x, y)->getUID();
        EXPECT_TRUE(map().addResourceToRemove(uid, false));
        return uid;
    }
    std::shared_ptr<livetest::LiveTestBuilding> site(int32_t x0, int32_t y0, int32_t x1, int32_t y1, unsigned state) {
        auto building = makeHouse(static_cast<float>(x0) + 0.5f, static_cast<float>(y0) + 0.5f);
        building->setCellArea(x0, y0, x1, y1);
        building->setCurrentState(state);
        map().queueConstruction(building->getUID(), false);
        return building;
    }
    std::vector<std::u16string> logTexts() {
        std::vector<std::u16string> texts;
        for (const WindowLogs::Entry& entry : logs.entries())
            texts.push_back(entry.text);
        return texts;
    }
    static std::u16string line(size_t n, const char* key) {
        return wideToUtf16(utf8ToWide(std::to_string(n) + " " + localize(key)));
    }

    TopDownView view;
    WindowLogs logs;
};

TEST_F(PriorityToolTest, MarkedResourcesAndSitesInTheRectangleMoveToTheFront) {
    const ObjectUID before = queued("tree", 40.0f, 40.0f);
    const ObjectUID onFirstLine = queued("tree", 10.0f, 10.0f);
    const ObjectUID rock = queued("rock", 13.5f, 12.5f);
    const ObjectUID pastLastLine = queued("tree", 16.0f, 11.0f);
    const ObjectUID bush = queued("bush", 12.5f, 14.5f);
    place("stump", 14.5f, 10.5f);
    const auto inside = site(14, 14, 17, 17, BUILDING_CONSTRUCTION);
    const auto outside = site(30, 30, 32, 32, BUILDING_CONSTRUCTION);
    const auto finished = site(11, 11, 11, 11, BUILDING_BUILT);
    ASSERT_EQ(map().getConstructionQueue().front(), inside->getUID());

    ASSERT_TRUE(ActionPriority::prioritize(ActionUtils::makeRect(15, 15, 10, 10)));
    const std::deque<ObjectUID>& order = map().resourcesToRemove;
    ASSERT_EQ(order.size(), 5u);
    EXPECT_EQ(std::vector<ObjectUID>(order.begin(), order.begin() + 2) == std::vector<ObjectUID>({rock, onFirstLine}) ||
                  std::vector<ObjectUID>(order.begin(), order.begin() + 2) == std::vector<ObjectUID>({onFirstLine, rock}),
              true);
    EXPECT_EQ(order[2], before);
    EXPECT_EQ(order[3], pastLastLine);
    EXPECT_EQ(order[4], bush) << "plants are not a class of the area tools";
    EXPECT_EQ(map().getConstructionQueue().front(), inside->getUID());
    EXPECT_EQ(logTexts(), (std::vector<std::u16string>{line(2, "@log_res_priority@"), line(1, "@log_bld_priority@")}));

    // Nothing marked, nothing under construction: nothing moves, nothing is logged.
    EXPECT_FALSE(ActionPriority::prioritize(ActionUtils::makeRect(50, 5, 55, 8)));
    EXPECT_EQ(logs.entries().size(), 2u);
    (void)outside;
    (void)finished;
}

TEST_F(PriorityToolTest, TheDraggedRectangleIsFramedAndItsMarkedResourcesCarryIcons) {
    queued("tree", 10.5f, 10.5f);
    place("rock", 12.5f, 12.5f);
    auto* tool = new ActionPriority();
    Game::instance().getActionManager().setAction(std::unique_ptr<Action>(tool));
    EXPECT_EQ(tool->help[0].text, "@help_action_priority_start@");
    ActionController* c = tool->getController();
    c->onMouseMove(nullptr, TopDownView::px(10), TopDownView::py(10));
    c->previewUpdate();
    EXPECT_EQ(tool->placeOverlay.size(), 6u) << "the single cell";
    c->onGuiMouseDown(nullptr, TopDownView::px(10), TopDownView::py(10), 0);
    EXPECT_EQ(tool->help[0].text, "@help_action_priority_end@");
    c->onMouseMove(nullptr, TopDownView::px(14), TopDownView::py(13));
    c->previewUpdate();
    // Every cell of the 5 x 4 rectangle, with its corner, edge or inner tile of the frame.
    ASSERT_EQ(tool->placeOverlay.size(), 6u * 20u);
    const auto firstU = [&](int32_t x, int32_t y) {
        for (size_t i = 0; i < tool->placeOverlay.size(); i += 6)
            if (tool->placeOverlay[i].x == static_cast<float>(x) && tool->placeOverlay[i].y == static_cast<float>(y))
                return tool->placeOverlay[i].u;
        return -1.0f;
    };
    EXPECT_FLOAT_EQ(firstU(10, 10), 0.125f) << "a corner";
    EXPECT_FLOAT_EQ(firstU(12, 10), 0.1875f) << "the top edge";
    EXPECT_FLOAT_EQ(firstU(14, 11), 0.25f) << "the right edge";
    EXPECT_FLOAT_EQ(firstU(12, 11), 0.1875f) << "inside";
    ASSERT_EQ(previewIcons.size(), 1u) << "only the marked tree";
    EXPECT_FLOAT_EQ(previewIcons[0].x, 10.5f);
    EXPECT_FLOAT_EQ(previewIcons[0].y, toolview::ground);

    c->onMouseUp(nullptr, TopDownView::px(14), TopDownView::py(13), 1 - ActionController::secondaryDeviceButton());
    Game::instance().getActionManager().processAction();
    EXPECT_EQ(logTexts(), std::vector<std::u16string>{line(1, "@log_res_priority@")});
    EXPECT_TRUE(previewIcons.empty()) << "a fresh gesture clears the preview";
    EXPECT_EQ(tool->help[0].text, "@help_action_priority_start@");

    // Dragging off the window and far away: the rectangle keeps within 100 cells; the land's edge holds.
    c = tool->getController();
    c->onGuiMouseDown(nullptr, TopDownView::px(62), TopDownView::py(62), 0);
    c->onMouseMove(nullptr, -500, 5000);
    c->previewUpdate();
    c->onMouseUp(nullptr, -500, 5000, 1 - ActionController::secondaryDeviceButton());
    EXPECT_FALSE(c->completed);
    c->onMouseUp(nullptr, 0, 0, ActionController::secondaryDeviceButton());
    c->onMouseUp(nullptr, 0, 0, ActionController::secondaryDeviceButton());
    Game::instance().getActionManager().processAction();
    EXPECT_NE(Game::instance().getActionManager().getAction(), static_cast<Action*>(tool));
    EXPECT_TRUE(previewIcons.empty());
}

// The transport-way tool with the building under the cursor set by the test.
class TestWayTool : public ActionAddTransportWay {
public:
    using ActionAddTransportWay::ActionAddTransportWay;
    Building* buildingUnderCursor() const override { return under; }
    Building* under = nullptr;
};

class TransportWayToolTest : public livetest::LiveWorldTest {
protected:
    TransportWayToolTest() {
        for (const char* name : {"WATER", "MARKET", "RESOURCE", "FOOD"}) {
            BuildingConfig& kind = kinds[name];
            kind.name = name;
            kind.storageClass = storageClassHash(name);
        }
        ResourceConfig& fish = resources["fish"];
        fish.name = "fish";
        fish.storageClass = storageClassHash("FOOD");
        GameConfig::getInstance()->resourceCfgs = &resources;
    }
    ~TransportWayToolTest() override {
        Game::instance().getActionManager().resetAction();
        releaseWorld();
        GameConfig::getInstance()->resourceCfgs = nullptr;
    }
    std::shared_ptr<livetest::LiveTestBuilding> storage(const char* kind, float x) {
        return makeHouse(x, 20.5f, kind ? &kinds.at(kind) : nullptr);
    }
    TestWayTool& current(uint32_t owner, int32_t mode, const std::string& resource) {
        auto* tool = new TestWayTool(owner, mode, resource);
        Game::instance().getActionManager().setAction(std::unique_ptr<Action>(tool));
        return *tool;
    }
    static bool click(TestWayTool& tool, Building* on) {
        tool.under = on;
        tool.getController()->onGuiMouseDown(nullptr, 0, 0, 0);
        return tool.process();
    }
    std::map<std::string, BuildingConfig> kinds;
    ResourceCfgs resources;
};

TEST_F(TransportWayToolTest, StoragesAreJudgedByClassForEachMode) {
    struct Case {
        const char* kind;
        int32_t mode;
        const char* resource;
        bool accepted;
    };
    const Case cases[] = {{"WATER", 1, "", false},   {nullptr, 1, "", false},      {"MARKET", 0, "fish", true},
                          {"MARKET", 2, "", true},   {"FOOD", 0, "fish", true},    {"RESOURCE", 0, "fish", false},
                          {"FOOD", 0, "", false},    {"RESOURCE", 2, "", true},    {"FOOD", 3, "", false},
                          {"RESOURCE", 3, "", true}, {"FOOD", 1, "", true}};
    for (const Case& c : cases) {
        const uint32_t storageClass = c.kind ? storageClassHash(c.kind) : storageClassHash("DEFAULT");
        EXPECT_EQ(ActionAddTransportWay::acceptsStorage(storageClass, c.mode, c.resource), c.accepted)
            << (c.kind ? c.kind : "none") << " " << c.mode;
    }
}

TEST_F(TransportWayToolTest, TwoAcceptedStoragesGiveTheOwnerItsWay) {
    const auto stable = storage(nullptr, 5.5f);
    const auto market = storage("MARKET", 10.5f);
    const auto food = storage("FOOD", 15.5f);
    const auto water = storage("WATER", 20.5f);
    TestWayTool& tool = current(stable->getUID(), ActionAddTransportWay::wayDefault, "fish");
    EXPECT_EQ(tool.type, 15u);
    EXPECT_EQ(tool.cursorMode, "Transport_way_any_storage_start");
    EXPECT_EQ(tool.help[0].text, "@help_action_from_any_storage@");

    EXPECT_FALSE(click(tool, nullptr)) << "empty ground";
    EXPECT_FALSE(click(tool, water.get()));
    EXPECT_EQ(tool.firstStorageUid, 0u);
    EXPECT_FALSE(click(tool, market.get()));
    EXPECT_EQ(tool.firstStorageUid, market->getUID());
    EXPECT_EQ(tool.cursorMode, "Transport_way_any_storage_end");
    EXPECT_EQ(tool.help[0].text, "@help_action_to_any_storage@");
    EXPECT_FALSE(click(tool, market.get())) << "the source again";
    EXPECT_FALSE(tool.finished);
    EXPECT_TRUE(click(tool, food.get()));
    EXPECT_TRUE(tool.finished);
    EXPECT_EQ(stable->getTransportWayCount(), 1u);

    // The owner gone: the next click ends the tool without a way.
    TestWayTool& orphan = current(987654u, ActionAddTransportWay::wayAll, "");
    EXPECT_FALSE(click(orphan, food.get()));
    EXPECT_TRUE(orphan.finished);
    runScript(toolview::shippedToolStarters());
    runScript("startTransportWayTool(" + std::to_string(stable->getUID()) + ", TRANSPORT_WAY_ALL, nil)");
    EXPECT_EQ(Game::instance().getActionManager().getAction()->getName(), "ActionAddTransportWay");
    runScript("startPriorityTool()");
    EXPECT_EQ(Game::instance().getActionManager().getAction()->type, 7u);
}

} // namespace areawaytooltests
