// The collection and collection cancel tools on a map with resource sources: which sources a
// rectangle marks or unmarks, the event and the log line, the preview's icons, carriers sent
// to a marked source, and the area gesture's cancel.
#include "tests/game/map/ResourceMapTestSupport.h"

#include <game/actions/ActionManager.h>
#include <game/actions/ActionResCollect.h>
#include <game/actions/ActionResCollectCancel.h>
#include <game/map/MineResourceTask.h>
#include <game/render/WorldRenderer.h>
#include <game/script/ShareToScripts.h>
#include <game/terrain/ResourceGridBase.h>
#include "tests/game/actions/CursorCellTool.h"
#include "tests/game/actions/ToolTestAccess.h"

#include <deque>
#include <mutex>
#include <string>
#include <vector>

using namespace QNL;
using namespace QNL::restest;

namespace collectiontooltests {

using TestCollect = toolcursor::CursorCellTool<ActionResCollect>;
using TestCancel = toolcursor::CursorCellTool<ActionResCollectCancel>;

class CollectionToolTest : public ResourceMapTest, protected tooltest::ToolTestAccess {
protected:
    using ResourceMapTest::map;
    CollectionToolTest() {
        GameConfig* config = GameConfig::getInstance();
        savedResources = config->resourceCfgs;
        for (const auto& r : {std::make_pair("logs", 2), std::make_pair("stone", 1)}) {
            resources[r.first].name = r.first;
            resources[r.first].sequence = r.second;
        }
        config->resourceCfgs = &resources;
        sources["tree"].resourceOut = "logs";
        sources["tree"].resourceCount = 10;
        sources["rock"].resourceOut = "stone";
        sources["rock"].resourceCount = 20;
        sources["rock"].additionalResourceOut = "logs";
        sources["rock"].additionalResourceCount = 5;
        std::vector<float>& heights = map().getHeightMap().getHeights();
        std::fill(heights.begin(), heights.end(), 1.0f);
        runScript("function GameMap:onActionProcess(t) end");
        runScript("asked = '' Walker.mineSource = function(self, source) asked = asked .. self:getUID() .. ',' "
                  "return true end");
        EventSystem::getInstance()->takeAll();
    }
    ~CollectionToolTest() override {
        manager().resetAction();
        EventSystem::getInstance()->takeAll();
        previewIcons.clear();
        releaseWorld();
        GameConfig::getInstance()->resourceCfgs = savedResources;
    }

    ResourceCfgs resources;
    ResourceCfgs* savedResources = nullptr;

    // The press at cell a, the cursor dragged to b (a preview), the release at b.
    template <class Tool> static void drag(Tool& tool, int32_t ax, int32_t ay, int32_t bx, int32_t by) {
        ActionController& c = *tool.getController();
        pressAndDrag(tool, c, ax, ay, bx, by);
        c.completed = true;
    }

    // A tree at (10.5, 10.5) whose feller has mined it to its last unit and still holds it.
    ObjectUID fellTree() {
        const ObjectUID felled = place("tree", 10.5f, 10.5f)->getUID();
        EXPECT_TRUE(map().beginResourceRemove(felled));
        GameResourceSource* tree = gridOf("tree").getResourceByUID(felled);
        EXPECT_NE(tree, nullptr);
        while (tree && !tree->isMined())
            tree->mine();
        return felled;
    }

    std::deque<ObjectUID> queue() {
        std::lock_guard<std::mutex> lock(map().resourcesToRemoveMutex);
        return map().resourcesToRemove;
    }
    std::vector<GameEvent> collectEvents() {
        std::vector<GameEvent> found;
        for (const GameEvent& event : EventSystem::getInstance()->takeAll())
            if (event.id == ActionResCollect::collectEvent)
                found.push_back(event);
        return found;
    }
    std::string asked() {
        lua_State* L = GameLuaMachine::getInstance()->getMainState();
        LuaMutexGuard lock(L);
        lua_getglobal(L, "asked");
        std::string text = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
        lua_pop(L, 1);
        return text;
    }
};

TEST_F(CollectionToolTest, TheRectangleMarksTheSourcesOfItsClassesAndPostsTheEvent) {
    const ObjectUID inside = place("tree", 10.0f, 10.5f)->getUID();
    const ObjectUID corner = place("tree", 12.9f, 12.9f)->getUID();
    const ObjectUID rock = place("rock", 11.5f, 11.5f)->getUID();
    const ObjectUID onFarLine = place("tree", 13.0f, 11.5f)->getUID();
    const ObjectUID queued = place("tree", 11.5f, 10.5f)->getUID();
    ASSERT_TRUE(map().addResourceToRemove(queued, false));

    TestCollect& tool = current<TestCollect>(1u);
    EXPECT_EQ(tool.type, 2u);
    EXPECT_EQ(tool.help.front().text, "@help_action_res_start@");
    drag(tool, 10, 10, 12, 12);
    EXPECT_EQ(tool.help.front().text, "@help_action_res_end@");
    EXPECT_EQ(previewIcons.size(), 2u) << "an icon over each source it would newly mark";
    manager().processAction();

    const std::deque<ObjectUID> q = queue();
    ASSERT_EQ(q.size(), 3u);
    EXPECT_EQ(q.front(), queued) << "an already marked source keeps its place";
    EXPECT_NE(std::find(q.begin(), q.end(), inside), q.end());
    EXPECT_NE(std::find(q.begin(), q.end(), corner), q.end());
    EXPECT_EQ(std::find(q.begin(), q.end(), rock), q.end()) << "stone is not in the mask";
    EXPECT_EQ(std::find(q.begin(), q.end(), onFarLine), q.end()) << "x = x2 + 1 lies outside";
    const std::vector<GameEvent> events = collectEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].text, "1");
    EXPECT_EQ(manager().getAction(), &tool);
    EXPECT_TRUE(tool.getController()->points.empty());
    EXPECT_TRUE(previewIcons.empty()) << "a fresh gesture clears the preview";

    // Only marked sources there now: the event again, the queue unchanged.
    drag(tool, 10, 10, 12, 12);
    EXPECT_TRUE(previewIcons.empty());
    EXPECT_TRUE(tool.process());
    EXPECT_EQ(queue().size(), 3u);
    EXPECT_EQ(collectEvents().size(), 1u);

    // A mask of nothing finds nothing.
    TestCollect& none = current<TestCollect>(0u);
    drag(none, 0, 0, 40, 40);
    EXPECT_FALSE(none.process());
    EXPECT_TRUE(collectEvents().empty());
}

TEST_F(CollectionToolTest, ThePopupSumsTheAmountsOfTheSourcesInTheConfiguredOrder) {
    const uint32_t logs = place("tree", 10.5f, 10.5f)->getResourceCount();
    place("tree", 11.5f, 10.5f);
    const uint32_t extra = place("rock", 12.5f, 12.5f)->getAdditionResourceCount();
    ASSERT_GT(logs, 0u);
    TestCollect& tool = current<TestCollect>(3u);
    drag(tool, 10, 10, 12, 12);
    ASSERT_TRUE(tool.popup.shown);
    ASSERT_EQ(tool.popup.items.size(), 2u);
    EXPECT_EQ(tool.popup.items[0].first, "stone") << "the lower sequence first";
    EXPECT_EQ(tool.popup.items[1].first, "logs");
    EXPECT_FLOAT_EQ(tool.popup.width, 5.0f + 2.0f * 35.0f + 20.0f);
    EXPECT_EQ(tool.popup.items[1].second, 2 * logs + extra) << "two trees and the rock's extra logs";
    // Off the sources the popup hides.
    tool.cellX = tool.cellY = 40;
    tool.getController()->changed = true;
    tool.getController()->previewUpdate();
    EXPECT_FALSE(tool.popup.shown);
}

TEST_F(CollectionToolTest, TheCursorFollowsTheMaskAndCarriersGoToTheMarkedSource) {
    const struct {
        uint32_t mask;
        const char* mode;
    } modes[] = {{1, "Collect_wood"}, {2, "Collect_stone"}, {4, "Collect_ore"},
                 {64, "Collect_hay"}, {3, "Collect"},       {0, "Collect"}};
    for (const auto& m : modes)
        EXPECT_STREQ(ActionResCollect::cursorMode(m.mask), m.mode) << m.mask;

    auto citizen = makeCitizen(nullptr, 30.0f, 30.0f);
    map().insertHuman(citizen);
    const ObjectUID tree = place("tree", 25.5f, 25.5f)->getUID();
    TestCollect& tool = current<TestCollect>(71u);
    drag(tool, 24, 24, 26, 26);
    manager().processAction();
    ASSERT_EQ(queue().size(), 1u);
    map().mineResourceTask.start();
    EXPECT_EQ(map().mineResourceTask.getResourceUid(), tree);
    map().mineResourceTask.perform();
    EXPECT_EQ(asked(), std::to_string(citizen->getUID()) + ",") << "a carrier was sent to collect it";
}

TEST_F(CollectionToolTest, CancelUnmarksQueuedSourcesAndLogsTheirCount) {
    const ObjectUID a = place("tree", 10.5f, 10.5f)->getUID();
    const ObjectUID b = place("rock", 11.5f, 10.5f)->getUID();
    const ObjectUID unmarked = place("tree", 12.5f, 10.5f)->getUID();
    const ObjectUID outside = place("tree", 30.5f, 30.5f)->getUID();
    for (ObjectUID uid : {a, b, outside})
        ASSERT_TRUE(map().addResourceToRemove(uid, false));

    TestCancel& tool = current<TestCancel>();
    EXPECT_EQ(tool.type, 13u);
    EXPECT_EQ(tool.help.front().text, "@help_action_collect_cancel_start@");
    drag(tool, 10, 10, 12, 12);
    EXPECT_EQ(previewIcons.size(), 2u) << "icons over the marked sources only";
    manager().processAction();
    const std::deque<ObjectUID> q = queue();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q.front(), outside);
    EXPECT_FALSE(map().isResourceRemoving(unmarked));
    EXPECT_EQ(tool.lastLogLine, "2 " + localize("@log_res_collect_cancel@"));

    // Nothing marked left: nothing is logged.
    tool.lastLogLine.clear();
    drag(tool, 10, 10, 12, 12);
    EXPECT_FALSE(tool.process());
    EXPECT_TRUE(tool.lastLogLine.empty());
}

TEST_F(CollectionToolTest, ASourceBeingCollectedByNoCitizenStaysAndIsNotCounted) {
    const ObjectUID queued = place("tree", 10.5f, 10.5f)->getUID();
    const ObjectUID worked = place("tree", 11.5f, 11.5f)->getUID();
    ASSERT_TRUE(map().addResourceToRemove(queued, false));
    ASSERT_TRUE(map().beginResourceRemove(worked));
    TestCancel& tool = current<TestCancel>();
    drag(tool, 10, 10, 12, 12);
    EXPECT_TRUE(tool.process());
    EXPECT_EQ(tool.lastLogLine, "1 " + localize("@log_res_collect_cancel@"));
    EXPECT_TRUE(map().isResourceRemoving(worked));
    map().endResourceRemove(worked, true);
}

// The citizen collecting a source drops all its tasks; the source leaves collection and counts.
TEST_F(CollectionToolTest, CancelStopsTheCitizenCollectingTheSource) {
    auto idle = makeCitizen(nullptr, 14.0f, 14.0f);
    auto feller = makeCitizen(nullptr, 11.0f, 11.0f);
    map().insertHuman(idle);
    map().insertHuman(feller);
    GameResourceSource* tree = place("tree", 10.5f, 10.5f);
    const ObjectUID uid = tree->getUID();
    idle->addTaskWait(100000);
    feller->addTaskMineResource(tree, nullptr);
    feller->addTaskWait(100000);
    ASSERT_TRUE(map().isResourceRemoving(uid));
    ASSERT_TRUE(feller->hasMineTaskFor(uid));
    TestCancel& tool = current<TestCancel>();
    drag(tool, 10, 10, 12, 12);
    EXPECT_EQ(previewIcons.size(), 1u);
    EXPECT_TRUE(tool.process());
    EXPECT_EQ(tool.lastLogLine, "1 " + localize("@log_res_collect_cancel@"));
    EXPECT_EQ(feller->getTasksCount(), 0u) << "all its tasks, not only the mining";
    EXPECT_EQ(idle->getTasksCount(), 1u);
    EXPECT_FALSE(map().isResourceRemoving(uid));
    EXPECT_TRUE(queue().empty());
    EXPECT_FALSE(CollectionAreaTool::isMarked(uid));
}

// A tree felled to its last unit is worked until its feller's task ends in the next step, and
// stands in the grid until the world update takes it out: it is collected already, so it is
// not marked, shows no icon and the cancel neither counts it nor stops its feller.
TEST_F(CollectionToolTest, AFelledSourceIsNoLongerMarked) {
    const ObjectUID felled = place("tree", 10.5f, 10.5f)->getUID();
    const ObjectUID queued = place("tree", 11.5f, 11.5f)->getUID();
    ASSERT_TRUE(map().addResourceToRemove(queued, false));
    ASSERT_TRUE(map().beginResourceRemove(felled));
    EXPECT_TRUE(CollectionAreaTool::isMarked(felled));
    GameResourceSource* tree = gridOf("tree").getResourceByUID(felled);
    ASSERT_NE(tree, nullptr);
    while (!tree->isMined())
        tree->mine();
    EXPECT_FALSE(CollectionAreaTool::isMarked(felled));
    EXPECT_TRUE(CollectionAreaTool::isMarked(queued));
    TestCancel& tool = current<TestCancel>();
    drag(tool, 10, 10, 12, 12);
    EXPECT_EQ(previewIcons.size(), 1u) << "an icon over the queued source only";
    EXPECT_TRUE(tool.process());
    EXPECT_EQ(tool.lastLogLine, "1 " + localize("@log_res_collect_cancel@"));
    EXPECT_TRUE(queue().empty());
    EXPECT_TRUE(map().isResourceRemoving(felled)) << "its feller's task ends it";
    // Nor does the collection tool offer it again.
    TestCollect& collect = current<TestCollect>(1u);
    drag(collect, 10, 10, 12, 12);
    EXPECT_EQ(previewIcons.size(), 1u) << "an icon over the tree no longer queued only";
    map().endResourceRemove(felled, true);
}

// A felled tree whose feller is done stands in the grid until the world update takes it out:
// a rectangle over it marks nothing, so no carrier is sent to a tree that is gone.
TEST_F(CollectionToolTest, AFelledTreeWhoseFellerIsDoneIsNotMarkedAgain) {
    const ObjectUID felled = fellTree();
    map().endResourceRemove(felled, true);
    ASSERT_NE(gridOf("tree").getResourceByUID(felled), nullptr);
    TestCollect& tool = current<TestCollect>(1u);
    drag(tool, 10, 10, 12, 12);
    EXPECT_TRUE(previewIcons.empty());
    EXPECT_FALSE(tool.process());
    EXPECT_TRUE(queue().empty());
    EXPECT_TRUE(collectEvents().empty());
}

// Once the world update has taken the felled tree out of the grid its feller's task still
// holds it until the feller's next step, which a paused game never runs: the tree is gone, and
// it is no more marked than while it stood felled.
TEST_F(CollectionToolTest, AFelledSourceTakenOutOfTheGridStaysUnmarkedUntilItsFellersTaskEnds) {
    const ObjectUID felled = fellTree();
    ResourceGridBase::UIDList gone{felled};
    gridOf("tree").removeResources(gone);
    ASSERT_EQ(gridOf("tree").getResourceByUID(felled), nullptr);
    ASSERT_TRUE(map().isResourceRemoving(felled));
    EXPECT_FALSE(CollectionAreaTool::isMarked(felled));
    map().endResourceRemove(felled, true);
    EXPECT_FALSE(CollectionAreaTool::isMarked(felled));
}

TEST_F(CollectionToolTest, TheAreaGestureSurvivesTheMapEdgeAndTheCancelClicks) {
    TestCollect& tool = current<TestCollect>(71u);
    // Off the terrain: nothing built; at and beyond the map edge: only the cells on it drawn.
    tool.overLand = false;
    tool.getController()->changed = true;
    tool.getController()->previewUpdate();
    EXPECT_EQ(tool.previewRebuilds, 0u);
    tool.overLand = true;
    struct Case {
        int32_t ax, ay, bx, by;
    };
    const Case cases[] = {{60, 60, 70, 70}, {-5, -5, 1, 1}, {10, 10, 10, 10}, {0, 0, 300, 0}};
    const size_t expected[] = {3 * 3, 2 * 2, 1, 63};
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        drag(tool, c.ax, c.ay, c.bx, c.by);
        EXPECT_EQ(tool.placeOverlay.size(), expected[i] * 6) << i;
        EXPECT_FALSE(tool.process()) << i;
    }
    // A single cell draws the plain tile.
    drag(tool, 10, 10, 10, 10);
    EXPECT_FLOAT_EQ(tool.placeOverlay[2].u, 0.125f);
    tool.getController()->points.clear();
    tool.getController()->onPointsChanged();
    EXPECT_EQ(tool.help.front().text, "@help_action_res_start@");
    EXPECT_TRUE(tool.placeOverlay.empty());
    tool.getController()->completed = false;
    tool.getController()->cancelled = true;
    manager().processAction();
    EXPECT_NE(manager().getAction(), &tool);
}

} // namespace collectiontooltests
