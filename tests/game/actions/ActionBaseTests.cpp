// The tool base and its live count, the action manager's replacement rules and frame steps,
// and the gesture controllers' answers to mouse input.
#include "tests/support/LogMessages.h"
#include "tests/support/StopChecks.h"

#include <engine/core/Guarded.h>
#include <engine/gui/InputManager.h>
#include <game/actions/ActionDefault.h>
#include <game/actions/ActionManager.h>
#include <game/actions/ActionUtils.h>
#include <game/app/Brackenmoor.h>
#include <game/frame/EventSystem.h>
#include <game/world/Game.h>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace QNL;

namespace actionbasetests {

class CountingTool : public Action {
public:
    explicit CountingTool(uint32_t type = 7) : Action(type) {}
    std::string getName() const override { return "CountingTool"; }
    void activate() override { ++activations; }
    void update(uint32_t ms) override {
        if (throwOnUpdate)
            throw std::runtime_error("tool update failed");
        updates.push_back(ms);
    }
    int activations = 0;
    bool throwOnUpdate = false;
    std::vector<uint32_t> updates;
};

std::vector<GameEvent> toolEvents() {
    std::vector<GameEvent> found;
    for (const GameEvent& event : EventSystem::getInstance()->takeAll())
        if (event.id == 17)
            found.push_back(event);
    return found;
}

class ActionManagerTest : public ::testing::Test {
protected:
    ActionManagerTest() { EventSystem::getInstance()->takeAll(); }
    ~ActionManagerTest() override {
        manager.resetAction();
        Game::instance().gameMode = savedMode;
        EventSystem::getInstance()->takeAll();
    }
    ActionManager manager;
    const int32_t savedMode = Game::instance().gameMode;
};

TEST(ActionBaseTest, LiveCountsFollowToolsAndControllersThroughReplacement) {
    const uint64_t tools = Action::liveCount(), controllers = ActionController::liveCount();
    {
        CountingTool tool;
        EXPECT_EQ(Action::liveCount(), tools + 1);
        EXPECT_EQ(tool.getController(), nullptr);
        tool.setController(std::make_unique<ActionControllerClick>());
        tool.setController(std::make_unique<ActionControllerClick>());
        EXPECT_EQ(ActionController::liveCount(), controllers + 1) << "the replaced controller is deleted";
    }
    EXPECT_EQ(Action::liveCount(), tools);
    EXPECT_EQ(ActionController::liveCount(), controllers);
}

TEST_F(ActionManagerTest, SetActionActivatesAndAnnouncesAndRefusesNullAndTheCurrentTool) {
    auto* tool = new CountingTool(3);
    manager.setAction(std::unique_ptr<Action>(tool));
    EXPECT_EQ(tool->activations, 1);
    std::vector<GameEvent> events = toolEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].text, "3");

    // The current tool again, and null: nothing changes, nothing is freed or announced.
    manager.setAction(manager.getAction());
    manager.setAction(static_cast<Action*>(nullptr));
    manager.setAction(std::unique_ptr<Action>());
    ASSERT_EQ(manager.getAction(), tool);
    EXPECT_EQ(tool->activations, 1);
    EXPECT_TRUE(toolEvents().empty());
    EXPECT_EQ(manager.getAction()->getName(), "CountingTool");
}

// A tool's own step whose script resets or replaces the tool (an onCreate that ends a one-time
// placement): the tool lives until its step returns, and goes then.
class SelfReplacingTool : public CountingTool {
public:
    SelfReplacingTool(ActionManager& manager, bool replace) : manager(manager), replace(replace) {}
    bool process() override {
        if (replace)
            manager.setAction(std::make_unique<CountingTool>(9));
        else
            manager.resetAction();
        // The step goes on with its own members, as the placing tools do after their script.
        liveDuringStep = Action::liveCount();
        return true;
    }
    void update(uint32_t) override { manager.resetAction(); updates.push_back(type); }
    ActionManager& manager;
    bool replace;
    uint64_t liveDuringStep = 0;
};

TEST_F(ActionManagerTest, AToolThatItsOwnStepReplacesLivesUntilTheStepReturns) {
    for (const bool replace : {false, true}) {
        const uint64_t before = Action::liveCount();
        auto* tool = new SelfReplacingTool(manager, replace);
        manager.setAction(std::unique_ptr<Action>(tool));
        manager.processAction();
        EXPECT_EQ(Action::liveCount(), before + (replace ? 1 : 0)) << replace;
        if (replace) {
            ASSERT_NE(manager.getAction(), nullptr);
            EXPECT_EQ(manager.getAction()->type, 9u);
        } else {
            EXPECT_EQ(manager.getAction(), nullptr);
        }
        manager.resetAction();
    }
    auto* tool = new SelfReplacingTool(manager, false);
    manager.setAction(std::unique_ptr<Action>(tool));
    manager.updateAction(16);
    EXPECT_EQ(manager.getAction(), nullptr);
}

// A script in a tool's step or preview that replaces the tool and puts it back, or only
// resets it: the tool lives through the step, and afterwards is current once or gone.
class ReturningTool : public CountingTool {
public:
    enum Step { Process, Update, Preview };
    ReturningTool(ActionManager& manager, Step step, bool putBack) : manager(manager), step(step), putBack(putBack) {
        setController(std::make_unique<ActionControllerClick>())->onPreview = [this](ActionController&) {
            if (this->step == Preview)
                replace();
        };
    }
    bool process() override {
        if (step == Process)
            replace();
        return false;
    }
    void update(uint32_t) override {
        if (step == Update)
            replace();
    }
    ActionManager& manager;
    Step step;
    bool putBack;

private:
    void replace() {
        Action* self = this;
        manager.setAction(std::make_unique<CountingTool>(9));
        if (putBack)
            manager.setAction(self);
        // The step goes on with the tool's own members.
        updates.push_back(type);
    }
};

TEST_F(ActionManagerTest, AToolItsScriptReplacesAndPutsBackStaysCurrentOnce) {
    const std::function<void(ActionManager&)> steps[] = {
        [](ActionManager& m) { m.processAction(); },
        [](ActionManager& m) { m.updateAction(16); },
        [](ActionManager& m) { m.frameUpdate(0, QNL_HERE); },
    };
    for (const ReturningTool::Step step : {ReturningTool::Process, ReturningTool::Update, ReturningTool::Preview})
        for (const bool putBack : {true, false}) {
            SCOPED_TRACE(testing::Message() << "step " << step << " put back " << putBack);
            const uint64_t before = Action::liveCount();
            auto* tool = new ReturningTool(manager, step, putBack);
            manager.setAction(std::unique_ptr<Action>(tool));
            steps[step](manager);
            ASSERT_NE(manager.getAction(), nullptr);
            if (putBack) {
                EXPECT_EQ(manager.getAction(), tool);
                EXPECT_EQ(Action::liveCount(), before + 1) << "the replacement goes, the tool stays";
                EXPECT_EQ(tool->updates, std::vector<uint32_t>{7u});
            } else {
                EXPECT_EQ(manager.getAction()->type, 9u);
                EXPECT_EQ(Action::liveCount(), before + 1) << "the replaced tool goes after its step";
            }
            manager.resetAction();
            EXPECT_EQ(Action::liveCount(), before);
        }
}

TEST_F(ActionManagerTest, TheDefaultToolFollowsTheGameMode) {
    struct Case {
        int32_t mode;
        const char* name;
        const char* event;
    };
    const Case cases[] = {{GAME_MODE_CITY, "ActionCityGame", "0"},
                          {GAME_MODE_CITIZEN, "ActionCitizenGame", "14"},
                          {GAME_MODE_SCRIPT, "ActionDefault", "14"}};
    for (const Case& c : cases) {
        Game::instance().gameMode = c.mode;
        manager.setDefaultAction();
        ASSERT_NE(manager.getAction(), nullptr) << c.name;
        EXPECT_EQ(manager.getAction()->getName(), c.name);
        EXPECT_TRUE(manager.getAction()->isDefaultTool()) << c.name;
        const std::vector<GameEvent> events = toolEvents();
        ASSERT_EQ(events.size(), 1u) << c.name;
        EXPECT_EQ(events[0].text, c.event) << c.name;
    }
    Game::instance().gameMode = 7;
    Action* before = manager.getAction();
    manager.setDefaultAction();
    EXPECT_EQ(manager.getAction(), before) << "an unknown mode keeps the tool";
}

TEST_F(ActionManagerTest, TenMouseMovesInOneFrameRebuildThePreviewOnce) {
    auto* tool = new CountingTool();
    manager.setAction(std::unique_ptr<Action>(tool));
    ActionController* controller = tool->setController(std::make_unique<ActionControllerClick>());
    int previews = 0;
    controller->onPreview = [&](ActionController&) { ++previews; };

    EXPECT_EQ(manager.frameUpdate(16, QNL_HERE), tool);
    EXPECT_EQ(previews, 1) << "a new controller previews without any event";
    for (int i = 0; i < 10; ++i)
        controller->onMouseMove(nullptr, 100 + i, 50);
    manager.frameUpdate(0, QNL_HERE);
    manager.frameUpdate(16, QNL_HERE);
    EXPECT_EQ(previews, 2);
    EXPECT_EQ(tool->updates, (std::vector<uint32_t>{16, 0, 16}));

    // Without a controller the tool is updated, not previewed; without a tool nothing runs.
    tool->setController(nullptr);
    manager.frameUpdate(5, QNL_HERE);
    EXPECT_EQ(tool->updates.back(), 5u);
    manager.resetAction();
    EXPECT_EQ(manager.frameUpdate(5, QNL_HERE), nullptr);
}

TEST_F(ActionManagerTest, AFailingToolUpdateStopsWithTheFrameStepContext) {
    auto* tool = new CountingTool();
    tool->throwOnUpdate = true;
    manager.setAction(std::unique_ptr<Action>(tool));
    ActionController* controller = tool->setController(std::make_unique<ActionControllerClick>());
    controller->onPreview = [](ActionController&) { QLOG(3) << "preview ran"; };
    EXPECT_STOPS_LOGGING(manager.frameUpdate(16, QNL_HERE), "actionManager updateAction");
    EXPECT_FALSE(testsupport::logContains("preview ran"));
}

// A gesture: events in order, then the controller's state.
struct GestureCase {
    const char* what;
    std::function<std::unique_ptr<ActionController>()> make;
    std::function<void(ActionController&, int secondary)> input;
    bool completed;
    bool cancelled;
    size_t points;
};

class GestureTest : public ::testing::Test {
protected:
    ~GestureTest() override { pressSecondary(false); }
    static void pressSecondary(bool held) {
        InputManager::getInstance()->mouseButtons[ActionController::secondaryDeviceButton()] = held ? 0x80 : 0;
    }
};

TEST_F(GestureTest, ClicksDragsAndCancelsFollowTheGestureTable) {
    const auto click = [] { return std::make_unique<ActionControllerClick>(); };
    const auto any = [] { return std::make_unique<ActionControllerAnyClick>(); };
    const auto clicks = [] { return std::make_unique<ActionControllerClicks>(2, false); };
    // A secondary drag of dx pixels, released.
    const auto drag = [](ActionController& c, int secondary, int dx) {
        c.onMouseMove(nullptr, 10, 10);
        pressSecondary(true);
        c.onMouseMove(nullptr, 10 + dx, 10);
        pressSecondary(false);
        c.onMouseUp(nullptr, 10 + dx, 10, secondary);
    };
    const GestureCase cases[] = {
        {"primary GUI click completes a click", click,
         [](ActionController& c, int) { c.onGuiMouseDown(nullptr, 0, 0, 0); }, true, false, 0},
        {"secondary GUI click does not", click, [](ActionController& c, int) { c.onGuiMouseDown(nullptr, 0, 0, 1); },
         false, false, 0},
        {"short secondary click cancels", click, [&](ActionController& c, int s) { drag(c, s, 2); }, false, true, 0},
        {"secondary drag turns the camera", click, [&](ActionController& c, int s) { drag(c, s, 3); }, false, false,
         0},
        {"any button completes any-click", any, [](ActionController& c, int) { c.onGuiMouseDown(nullptr, 0, 0, 1); },
         true, false, 0},
        {"any-click never cancels", any, [&](ActionController& c, int s) { drag(c, s, 0); }, false, false, 0},
        {"press and release complete two clicks", clicks,
         [](ActionController& c, int s) {
             c.onGuiMouseDown(nullptr, 0, 0, 0);
             c.onMouseUp(nullptr, 0, 0, 1 - s);
         },
         true, false, 2},
        {"a secondary click drops the points first", clicks,
         [&](ActionController& c, int s) {
             c.onGuiMouseDown(nullptr, 0, 0, 0);
             drag(c, s, 0);
         },
         false, false, 0},
        {"a second secondary click cancels", clicks,
         [&](ActionController& c, int s) {
             c.onGuiMouseDown(nullptr, 0, 0, 0);
             drag(c, s, 0);
             drag(c, s, 0);
         },
         false, true, 0},
        {"a release off the land still ends the press", [] { return std::make_unique<ActionControllerClicks>(2, true); },
         [](ActionController& c, int s) {
             c.points.push_back(D3DXVECTOR2(5.5f, 6.5f));
             c.onMouseUp(nullptr, 0, 0, 1 - s);
         },
         true, false, 2},
        {"a short click on a controller that never saw the cursor cancels", click,
         [](ActionController& c, int s) {
             pressSecondary(true);
             c.onRawMouseDown(nullptr, 400, 300, s);
             c.onMouseMove(nullptr, 401, 300);
             pressSecondary(false);
             c.onMouseUp(nullptr, 401, 300, s);
         },
         false, true, 0},
        {"each press counts its own drag: two short clicks with no move between", clicks,
         [](ActionController& c, int s) {
             c.onGuiMouseDown(nullptr, 0, 0, 0);
             c.onMouseMove(nullptr, 10, 10);
             for (const int x : {12, 14}) {
                 pressSecondary(true);
                 c.onMouseMove(nullptr, x, 10);
                 pressSecondary(false);
                 c.onMouseUp(nullptr, x, 10, s);
             }
         },
         false, true, 0},
    };
    const int secondary = ActionController::secondaryDeviceButton();
    for (const GestureCase& c : cases) {
        std::unique_ptr<ActionController> controller = c.make();
        c.input(*controller, secondary);
        EXPECT_EQ(controller->completed, c.completed) << c.what;
        EXPECT_EQ(controller->cancelled, c.cancelled) << c.what;
        EXPECT_EQ(controller->points.size(), c.points) << c.what;
        EXPECT_TRUE(controller->changed) << c.what;
    }
    ActionControllerAnyClick any2;
    any2.onGuiMouseDown(nullptr, 0, 0, 2);
    EXPECT_EQ(any2.button, 2);
}

TEST(ActionControllerTest, PointsAreCellsTruncatedTowardZeroAndAMissingPointStops) {
    ActionControllerClicks controller(4, false);
    controller.points = {D3DXVECTOR2(-0.5f, 7.9f)};
    int32_t x = 9, z = 9;
    controller.getPoint(0, x, z);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(z, 7);
    EXPECT_STOPS_LOGGING(controller.getPoint(3, x, z), "ERROR! ActionController have not point with idx 3");
}

TEST(ActionUtilsTest, RectanglesAreOrderedAndKeptWithinAHundredCells) {
    struct Case {
        int32_t ax, ay, bx, by;
        int32_t x0, y0, x1, y1;
    };
    const Case cases[] = {{0, 0, 250, -30, 0, -30, 100, 0}, {10, 10, 5, 5, 5, 5, 10, 10}, {50, 50, -80, 200, -50, 50, 50, 150}};
    for (const Case& c : cases) {
        const CellRect r = ActionUtils::makeRect(c.ax, c.ay, c.bx, c.by);
        EXPECT_EQ(r.x0, c.x0);
        EXPECT_EQ(r.y0, c.y0);
        EXPECT_EQ(r.x1, c.x1);
        EXPECT_EQ(r.y1, c.y1);
    }
}

} // namespace actionbasetests
