// The animal-move tool in a live world of the shipped kinds: two pastures built at once each get
// their sheep, the tool started as the build menu starts it moves one over by a click under a
// top-down camera, and the map's steps walk it into its new pasture; clicks on water, open
// ground, a barn, the source, a pasture site or a pasture of cows keep the tool waiting, and a
// full pasture ends it without a move. A pasture built at once by the map's script call gets its
// sheep before the navigation has taken in its floor. In a new game the settlement's builders
// build the pastures that bring the first sheep.
#include "tests/game/actions/ToolTestAccess.h"
#include "tests/game/actions/ToolViewSupport.h"
#include "tests/game/map/ShippedWorldTestSupport.h"
#include "tests/support/MapStepSupport.h"
#include "tests/support/NewGameTestSupport.h"

#include <game/actions/ActionAnimalMove.h>
#include <game/actions/ActionCityGame.h>
#include <game/actions/ActionManager.h>
#include <game/app/Brackenmoor.h>
#include <game/config/AnimalConfig.h>

#include <plat/testing/window.h>
#include <plat/win.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace QNL;
using namespace QNL::livetest;

namespace animalmoveworld {

using toolview::TopDownView;

// A main window for the system cursor under a camera straight above the land: a click on a
// ground point picks what the map finds under the cursor there.
class Pointer {
public:
    Pointer() {
        mainWindow = plat::testing::win::createPlainWindow();
        plat::testing::win::pumpMessages();
    }
    ~Pointer() {
        DestroyWindow(mainWindow);
        mainWindow = nullptr;
    }
    Pointer(const Pointer&) = delete;
    Pointer& operator=(const Pointer&) = delete;

    // The cursor over ground point (x, y) and a primary click there, then the frame's process
    // step of the current tool.
    static void clickAt(Action& tool, float x, float y) {
        const int px = TopDownView::pxAt(x), py = TopDownView::pyAt(y);
        moveTo(*tool.getController(), px, py);
        tool.getController()->onGuiMouseDown(nullptr, px, py, 0);
        Game::instance().getActionManager().processAction();
    }

    // A press over the centre of cell a, the cursor dragged to cell b and released there, then
    // the frame's process step of the current tool.
    static void dragCells(Action& tool, int32_t ax, int32_t ay, int32_t bx, int32_t by) {
        ActionController& controller = *tool.getController();
        moveTo(controller, TopDownView::px(ax), TopDownView::py(ay));
        controller.onGuiMouseDown(nullptr, TopDownView::px(ax), TopDownView::py(ay), 0);
        moveTo(controller, TopDownView::px(bx), TopDownView::py(by));
        controller.onMouseUp(nullptr, TopDownView::px(bx), TopDownView::py(by),
                             1 - ActionController::secondaryDeviceButton());
        controller.previewUpdate();
        Game::instance().getActionManager().processAction();
    }

private:
    static void moveTo(ActionController& controller, int x, int y) {
        POINT point{x, y};
        ClientToScreen(mainWindow, &point);
        SetCursorPos(point.x, point.y);
        controller.onMouseMove(nullptr, x, y);
        controller.previewUpdate();
    }

    TopDownView view;
};

class AnimalMoveWorldTest : public ShippedWorldTest, protected tooltest::ToolTestAccess {
protected:
    AnimalMoveWorldTest() : ShippedWorldTest(toolview::ground) {
        runScript(toolview::shippedToolStarters());
        runScript("applied = 0 function GameMap:onActionProcess(t) applied = applied + 1 end");
        // A lake over x, y 44..55.
        testsupport::setLandHeights(64, toolview::landWithLake(44, 55));
        testsupport::buildOpenNavigation();
        testsupport::setNavigationRect(44, 44, 55, 55, false);
        EventSystem::getInstance()->takeAll();
    }
    ~AnimalMoveWorldTest() override { manager().resetAction(); }

    // A pasture of 10 by 10 (2 by 2 cells of the pasture size, room for two sheep) centred on
    // (x, y), built at once unless asked not to, once the navigation has taken in its floor
    // (its animal comes onto a floor cell); cows instead of its sheep when asked.
    static std::shared_ptr<Building> pasture(float x, float y, bool built = true, const char* kind = nullptr) {
        std::shared_ptr<Building> made = map().createBuilding("Pasture", D3DXVECTOR2(x, y), 0.0f, 10, 10);
        EXPECT_TRUE(made);
        if (!made)
            return made;
        if (kind)
            made->setAnimalCfg(kind);
        testsupport::runMapStep(100);
        if (built)
            made->instantlyBuild();
        return made;
    }

    // Steps of the map until done() holds or the steps run out; whether it held.
    template <class Done> static bool stepUntil(int steps, Done done) {
        for (int i = 0; i < steps; ++i) {
            if (done())
                return true;
            testsupport::runMapStep(100);
        }
        return done();
    }

    // The animal-move tool of the build menu for the building, as its scripts start it.
    ActionAnimalMove* startTool(const Building& source, const char* amount) {
        runScript("startAnimalMoveTool(" + std::to_string(source.getUID()) + ", " + amount + ")");
        return dynamic_cast<ActionAnimalMove*>(manager().getAction());
    }

    static int applied() { return std::stoi(GameLuaMachine::getInstance()->getGlobalString("applied")); }

    static bool inside(const Building& pen, const D3DXVECTOR2& at) {
        return pen.area.containPoint(at);
    }

    Pointer pointer;
};

TEST_F(AnimalMoveWorldTest, aMovedSheepWalksIntoTheOtherPastureAndBelongsToIt) {
    std::shared_ptr<Building> from = pasture(16.0f, 16.0f);
    std::shared_ptr<Building> to = pasture(40.0f, 16.0f);
    ASSERT_TRUE(from && to);
    // Each finished pasture asks for its sheep; the next map step brings it in.
    ASSERT_TRUE(stepUntil(5, [&] { return from->getAnimalCount() == 1 && to->getAnimalCount() == 1; }));
    EXPECT_EQ(from->getMaxAnimalCount(), 2u);
    EXPECT_EQ(map().getDomesticAnimals().size(), 2u);
    const std::shared_ptr<LiveObject> sheep = from->getAnimal(0);
    ASSERT_TRUE(sheep);
    EXPECT_EQ(sheep->getName(), "sheep");
    EXPECT_EQ(sheep->getHouse(), from.get());

    ActionAnimalMove* tool = startTool(*from, "ANIMAL_MOVE_ONE");
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->type, 11u);
    ASSERT_EQ(tool->helpLines()->size(), 1u);
    EXPECT_EQ(tool->helpLines()->front().text, "@help_action_animals_move@");
    pointer.clickAt(*tool, 40.0f, 16.0f);
    EXPECT_NE(manager().getAction(), tool) << "the tool ends after the move";
    EXPECT_EQ(applied(), 1);
    EXPECT_EQ(from->getAnimalCount(), 0u);
    EXPECT_EQ(to->getAnimalCount(), 2u);
    EXPECT_EQ(sheep->getHouse(), to.get());
    EXPECT_EQ(map().getDomesticAnimals().size(), 2u) << "the sheep stays on the map's domestic list";

    // The map's steps: it finishes what it was doing and walks over, then keeps to its new
    // pasture.
    const D3DXVECTOR2 setOut = sheep->getPos();
    int steps = 0;
    EXPECT_TRUE(stepUntil(900, [&] { return inside(*to, sheep->getPos()) || (++steps, false); }))
        << "at " << sheep->getPos().x << ", " << sheep->getPos().y;
    // Walked, at its own pace.
    const D3DXVECTOR2 walked = sheep->getPos() - setOut;
    EXPECT_GE(static_cast<float>(steps) * 0.1f * sheep->getSpeedWalk(),
              std::sqrt(walked.x * walked.x + walked.y * walked.y));
    for (int i = 0; i < 300; ++i) {
        testsupport::runMapStep(100);
        ASSERT_TRUE(inside(*to, sheep->getPos())) << "left at " << sheep->getPos().x << ", " << sheep->getPos().y;
    }
    EXPECT_EQ(sheep->getHouse(), to.get());
    EXPECT_EQ(to->getAnimalCount(), 2u);
    EXPECT_EQ(from->getAnimalCount(), 0u);
}

TEST_F(AnimalMoveWorldTest, clicksOnWhatKeepsNoSheepLeaveTheToolWaitingAndAFullPastureEndsIt) {
    std::shared_ptr<Building> from = pasture(16.0f, 16.0f);
    std::shared_ptr<Building> full = pasture(40.0f, 16.0f);
    std::shared_ptr<Building> site = pasture(16.0f, 40.0f, false);
    std::shared_ptr<Building> cows = pasture(30.0f, 30.0f, true, "cow");
    std::shared_ptr<Building> barn = map().createBuilding("Barn", D3DXVECTOR2(40.0f, 34.0f), 0.0f, 1, 1);
    ASSERT_TRUE(from && full && site && cows && barn);
    barn->instantlyBuild();
    full->createAnimal();
    ASSERT_TRUE(stepUntil(5, [&] { return from->getAnimalCount() == 1 && full->getAnimalCount() == 2; }));
    ASSERT_EQ(cows->getAnimalCount(), 1u);
    EXPECT_EQ(cows->getAnimal(0)->getName(), "cow");

    ActionAnimalMove* tool = startTool(*from, "ANIMAL_MOVE_FULL");
    ASSERT_NE(tool, nullptr);
    struct Case {
        const char* what;
        float x, y;
    };
    const Case refused[] = {{"water", 50.0f, 50.0f},       {"open ground", 28.0f, 8.0f},
                            {"a barn", 40.0f, 34.0f},      {"the source pasture", 16.0f, 16.0f},
                            {"a pasture site", 16.0f, 40.0f}, {"a pasture of cows", 30.0f, 30.0f}};
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        pointer.clickAt(*tool, c.x, c.y);
        ASSERT_EQ(manager().getAction(), tool) << "the tool waits for another click";
        EXPECT_FALSE(tool->getController()->completed) << "a fresh click is awaited";
        EXPECT_EQ(from->getAnimalCount(), 1u);
        EXPECT_EQ(applied(), 0);
    }
    // A pasture with no room: the move is made with nothing moved, and the tool ends.
    pointer.clickAt(*tool, 40.0f, 16.0f);
    EXPECT_NE(manager().getAction(), tool);
    EXPECT_EQ(applied(), 1);
    EXPECT_EQ(from->getAnimalCount(), 1u);
    EXPECT_EQ(full->getAnimalCount(), 2u);
    EXPECT_EQ(cows->getAnimalCount(), 1u);
}

TEST_F(AnimalMoveWorldTest, aPastureBuiltAtOnceGetsItsSheepBeforeTheNavigationHasTakenItIn) {
    Building* made = map().addConstructedBuilding("Pasture", 16.0f, 16.0f, 0.0f, 10, 10);
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(made->getState(), BUILDING_BUILT);
    ASSERT_TRUE(stepUntil(5, [&] { return made->getAnimalCount() == 1; })) << "the pasture's sheep is lost";
    EXPECT_TRUE(inside(*made, made->getAnimal(0)->getPos()));
}

// A new game of the shipped content: the player lays out two pastures beside the settlement with
// the build menu's sizable tool, its builders build them from the barn's logs, each finished
// pasture gets its sheep, and the player selects one pasture, presses the build menu's
// animal-move button and clicks the other pasture, where the sheep walks.
class NewGamePastureTest : public LiveWorldTest {
protected:
    NewGamePastureTest() {
        testsupport::useLevelStartMap();
        // The level creation compiles the landscape's shaders on the device an earlier main
        // view may have made.
        std::filesystem::copy(std::filesystem::path(BRK_SOURCE_DIR) / "data/shaders", "shaders",
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
        std::srand(3);
    }
    ~NewGamePastureTest() override {
        Game::instance().getActionManager().resetAction();
        std::srand(1);
        testsupport::releaseBirdFlocks();
        Game::instance().getGameInfo().setStartGameInfo(StartGameInfo());
    }

    // Made once the level stands: the level creation makes the landscape's shaders only
    // without a main view.
    std::unique_ptr<Pointer> pointer;
};

TEST_F(NewGamePastureTest, pasturesLaidOutByThePlayerGetTheirSheepOnceBuiltAndOneIsMovedOver) {
    testsupport::useShippedSettlement();
    ASSERT_TRUE(testsupport::createLevelServed());
    GameMap& map = *GameMap::getInstance();
    EXPECT_TRUE(map.getDomesticAnimals().empty()) << "a new game starts without livestock";
    // The player's way: the build menu's pasture starts the sizable tool, a drag over 10 by 10
    // cells lays out a pasture of 2 by 2 pasture cells; twice, beside the settlement.
    pointer = std::make_unique<Pointer>();
    runScript(toolview::shippedToolStarters() + toolview::shippedFunction("GameMap:onActionProcess") +
              "require 'scripts/buildmenu'\n"
              "function pressBuildMenu(id)\n"
              "    for i, tool in ipairs(buildMenuTools) do\n"
              "        if tool.id == id then buildMenuStart('tool', i) end\n"
              "    end\n"
              "    for i, entry in ipairs(buildMenuBuildings) do\n"
              "        if entry.id == id then buildMenuStart('building', i) end\n"
              "    end\n"
              "end\n");
    ActionManager& manager = Game::instance().getActionManager();
    const GameMap::StartPoint start = map.getStartPoint();
    std::vector<std::shared_ptr<Building>> pastures;
    for (const int32_t x0 : {start.x - 15, start.x + 5}) {
        runScript("pressBuildMenu('Pasture')");
        Action* tool = manager.getAction();
        ASSERT_NE(tool, nullptr);
        ASSERT_EQ(tool->getName(), "ActionSizableBuilding");
        const int32_t y0 = start.y + 11;
        pointer->dragCells(*tool, x0, y0, x0 + 9, y0 + 9);
        const D3DXVECTOR2 middle(static_cast<float>(x0) + 5.0f, static_cast<float>(y0) + 5.0f);
        for (const std::shared_ptr<Building>& building : map.getBuildings())
            if (building->getConfig() && building->getConfig()->name == "Pasture" &&
                building->area.containPoint(middle))
                pastures.push_back(building);
        ASSERT_EQ(pastures.size(), x0 == start.x - 15 ? 1u : 2u) << "no pasture over " << x0 << ", " << y0;
    }
    manager.resetAction();
    for (const std::shared_ptr<Building>& pasture : pastures) {
        EXPECT_NE(pasture->getState(), BUILDING_BUILT);
        EXPECT_EQ(pasture->getMaxAnimalCount(), 2u);
    }
    int steps = 0;
    testsupport::playMildWeather(2400, [&](int step) {
        steps = step;
        return pastures[0]->getAnimalCount() == 1 && pastures[1]->getAnimalCount() == 1;
    });
    for (const std::shared_ptr<Building>& pasture : pastures) {
        EXPECT_EQ(pasture->getState(), BUILDING_BUILT) << pasture->getBuildPercent() << "%";
        ASSERT_EQ(pasture->getAnimalCount(), 1u) << "after " << steps << " steps";
        EXPECT_EQ(pasture->getAnimal(0)->getName(), "sheep");
    }
    EXPECT_EQ(map.getDomesticAnimals().size(), 2u);

    const std::shared_ptr<LiveObject> sheep = pastures[0]->getAnimal(0);
    // The city tool selects the first pasture by a click, the build menu's button starts the
    // animal-move tool for the selection, a click on the other pasture.
    manager.setAction(std::make_unique<ActionCityGame>());
    Game::instance().selectObject(0);
    runScript("pressBuildMenu('animal_move')");
    EXPECT_EQ(manager.getAction()->getName(), "ActionCityGame") << "nothing selected, nothing to move";
    const D3DXVECTOR2 source = pastures[0]->getPos();
    pointer->clickAt(*manager.getAction(), source.x, source.y);
    ASSERT_EQ(Game::instance().getSelectedObject(), pastures[0]->getUID());
    runScript("pressBuildMenu('animal_move')");
    auto* tool = dynamic_cast<ActionAnimalMove*>(manager.getAction());
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->sourceUid, pastures[0]->getUID());
    EXPECT_EQ(tool->moveAmount, ActionAnimalMove::One);
    const D3DXVECTOR2 target = pastures[1]->getPos();
    pointer->clickAt(*tool, target.x, target.y);
    EXPECT_NE(manager.getAction(), tool);
    EXPECT_EQ(sheep->getHouse(), pastures[1].get());
    EXPECT_EQ(pastures[1]->getAnimalCount(), 2u);
    EXPECT_EQ(pastures[0]->getAnimalCount(), 0u);
    testsupport::playMildWeather(240, [&](int) { return pastures[1]->area.containPoint(sheep->getPos()); });
    EXPECT_TRUE(pastures[1]->area.containPoint(sheep->getPos()))
        << "at " << sheep->getPos().x << ", " << sheep->getPos().y;
}

} // namespace animalmoveworld
