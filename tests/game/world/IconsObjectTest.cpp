// Icons over world objects on the GUI of the built gui.pak: windows made when first shown on
// screen, the row layout, fading and hiding, tooltips, clicks and the bad-index stops.
#include "WorldTestSupport.h"

#include "tests/engine/scene/ModelFiles.h"
#include "tests/game/world/LiveWorldTestSupport.h"
#include "tests/support/GuiTestSupport.h"

#include <game/actions/ActionManager.h>
#include <game/app/Brackenmoor.h>
#include <game/app/WndFunc.h>
#include <game/buildings/Building.h>
#include <game/script/ShareToScripts.h>
#include <game/world/Game.h>
#include <game/world/IconsObject.h>

#include <engine/render/RenderView.h>
#include <engine/scene/Camera.h>
#include <engine/scene/PrefabManager.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cmath>
#include <memory>
#include <utility>

using namespace QNL;

namespace {

class IconsObjectTest : public guitest::GuiTest {
protected:
    void SetUp() override {
        guitest::GuiTest::SetUp();
        set.setIconDesc(0, "GameSkin1/iconB_Fire", "@building_Fire@");
        set.setIconDesc(1, "GameSkin1/iconB_Full", "@building_Full@");
        set.setIconDesc(2, "GameSkin1/iconB_Pause", "@building_Pause@");
        set.setIconDesc(3, "GameSkin1/iconB_Limit", "@building_Limit@");
        // An identity camera projects a point onto itself; its eye stands at the origin.
        camera.setView(D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1));
        camera.setProjection(D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1));
        camera.eye.z = 0.5f;
    }

    // A press of the button over the window's centre.
    void pressOn(CEGUI::Window* window, CEGUI::MouseButton button = CEGUI::LeftButton) {
        const CEGUI::Rectf area = window->getUnclippedOuterRect().get();
        guitest::context().injectMousePosition((area.left() + area.right()) / 2.0f,
                                               (area.top() + area.bottom()) / 2.0f);
        ASSERT_EQ(guitest::context().getWindowContainingMouse(), window);
        guitest::context().injectMouseButtonDown(button);
        guitest::context().injectMouseButtonUp(button);
    }

    float xOf(const IconsObject& icons, uint32_t index) {
        return icons.getIcon(index).window->getPosition().d_x.d_offset;
    }

    IconSet set{40.0f, 4};
    Camera camera;
};

TEST_F(IconsObjectTest, windowsAreMadeOnlyOnScreenAndLaidOutInARow) {
    const int64_t live = IconsObject::liveCount.load();
    auto icons = std::make_unique<IconsObject>(77, set);
    EXPECT_EQ(IconsObject::liveCount.load(), live + 1);
    icons->showIcon(0, true);
    icons->showIcon(2, true);
    icons->showIcon(3, true);
    // Off screen: nothing is made.
    icons->update(1.0f, 2.0f, IconsObject::modeShow, D3DXVECTOR3(3.0f, 0.0f, 0.5f), -40.0f, camera);
    EXPECT_EQ(icons->getIcon(0).window, nullptr);

    icons->update(1.0f, 2.0f, IconsObject::modeShow, D3DXVECTOR3(0.0f, 0.0f, 0.5f), -40.0f, camera);
    ASSERT_NE(icons->getIcon(0).window, nullptr);
    EXPECT_EQ(icons->getIcon(1).window, nullptr);
    EXPECT_FLOAT_EQ(xOf(*icons, 0) - 640.0f, -60.0f);
    EXPECT_FLOAT_EQ(xOf(*icons, 2) - 640.0f, -15.0f);
    EXPECT_FLOAT_EQ(xOf(*icons, 3) - 640.0f, 30.0f);
    EXPECT_FLOAT_EQ(icons->getIcon(0).window->getPosition().d_y.d_offset, 360.0f);
    EXPECT_TRUE(icons->getIcon(3).window->isVisible());
    EXPECT_EQ(icons->getIcon(3).window->getProperty("Image"), "GameSkin1/iconB_Limit");
    EXPECT_EQ(icons->getIcon(3).window->getParent(), layer("icons"));

    // An anchor of no number is off screen: the windows are hidden where they were.
    const float nan = std::nanf("");
    icons->update(1.0f, 2.0f, IconsObject::modeShow, D3DXVECTOR3(nan, 0.0f, 0.5f), -40.0f, camera);
    EXPECT_FALSE(icons->getIcon(3).window->isVisible());
    EXPECT_FLOAT_EQ(xOf(*icons, 3) - 640.0f, 30.0f);
    icons->update(1.0f, 2.0f, IconsObject::modeShow, D3DXVECTOR3(0.0f, 0.0f, 0.5f), -40.0f, camera);
    ASSERT_TRUE(icons->getIcon(3).window->isVisible());

    // Hiding the last shown icons hides every window at the next update.
    icons->showIcon(0, false);
    icons->showIcon(2, false);
    icons->showIcon(3, false);
    icons->update(1.0f, 2.0f, IconsObject::modeShow, D3DXVECTOR3(0.0f, 0.0f, 0.5f), -40.0f, camera);
    EXPECT_FALSE(icons->getIcon(0).window->isVisible());
    EXPECT_FALSE(icons->getIcon(3).window->isVisible());
    icons.reset();
    EXPECT_EQ(IconsObject::liveCount.load(), live);
}

TEST_F(IconsObjectTest, distanceFadesTheIconsInAlphaMode) {
    IconsObject icons(5, set);
    icons.showIcon(1, true);
    const struct {
        int mode;
        float distance;
        bool visible;
        float alpha;
    } cases[] = {{IconsObject::modeAlpha, 10.0f, true, 1.0f},  {IconsObject::modeAlpha, 15.0f, true, 0.5f},
                 {IconsObject::modeAlpha, 21.0f, false, 0.5f}, {IconsObject::modeShow, 50.0f, true, 1.0f},
                 {IconsObject::modeHide, 0.0f, false, 1.0f},   {7, 50.0f, true, 1.0f}};
    for (const auto& c : cases) {
        camera.eye.x = c.distance;
        icons.update(10.0f, 20.0f, c.mode, D3DXVECTOR3(0.0f, 0.0f, 0.5f), 0.0f, camera);
        ASSERT_NE(icons.getIcon(1).window, nullptr);
        EXPECT_EQ(icons.getIcon(1).window->isVisible(), c.visible) << c.mode << " " << c.distance;
        EXPECT_FLOAT_EQ(icons.getIcon(1).window->getAlpha(), c.alpha) << c.mode << " " << c.distance;
    }
    // Near and far the same: full opacity at that distance, hidden beyond it.
    for (const auto& [distance, visible] : {std::pair<float, bool>{10.0f, true}, {10.5f, false}}) {
        camera.eye.x = distance;
        icons.update(10.0f, 10.0f, IconsObject::modeAlpha, D3DXVECTOR3(0.0f, 0.0f, 0.5f), 0.0f, camera);
        EXPECT_EQ(icons.getIcon(1).window->isVisible(), visible) << distance;
        if (visible)
            EXPECT_FLOAT_EQ(icons.getIcon(1).window->getAlpha(), 1.0f);
    }
}

TEST_F(IconsObjectTest, tooltipsComeFromTheSetUntilSet) {
    IconsObject icons(5, set);
    icons.setIconTooltip(0, "own text");
    icons.showIcon(0, true);
    icons.showIcon(1, true);
    icons.update(1.0f, 2.0f, IconsObject::modeShow, D3DXVECTOR3(0.0f, 0.0f, 0.5f), 0.0f, camera);
    EXPECT_EQ(icons.getIcon(0).window->getTooltipText(), "own text");
    // The set's text in the game's language: the shipped one when an earlier test loaded it.
    EXPECT_EQ(icons.getIcon(1).window->getTooltipText(), localize("@building_Full@"));
    // Kept at once, given to the window at the next update.
    icons.setIconTooltip(1, "later");
    EXPECT_EQ(icons.getIcon(1).tooltip, "later");
    EXPECT_EQ(icons.getIcon(1).window->getTooltipText(), localize("@building_Full@"));
    icons.update(1.0f, 2.0f, IconsObject::modeShow, D3DXVECTOR3(0.0f, 0.0f, 0.5f), 0.0f, camera);
    EXPECT_EQ(icons.getIcon(1).window->getTooltipText(), "later");
    EXPECT_TRUE(icons.isIconShown(1));
}

TEST_F(IconsObjectTest, aLeftClickWithTheCityToolSelectsTheOwner) {
    IconsObject icons(91, set);
    icons.showIcon(0, true);
    icons.update(1.0f, 2.0f, IconsObject::modeShow, D3DXVECTOR3(0.0f, 0.0f, 0.5f), 0.0f, camera);
    CEGUI::Window* window = icons.getIcon(0).window;
    window->setVisible(true);
    auto press = [window](CEGUI::MouseButton button) {
        CEGUI::MouseEventArgs args(window);
        args.button = button;
        window->fireEvent(CEGUI::Window::EventMouseButtonDown, args);
    };
    Game::instance().selectedObject = 0;
    Game::instance().getActionManager().action = std::make_unique<Action>(0);
    pressOn(window);
    EXPECT_EQ(Game::instance().selectedObject, 91u);
    // A second click at once is a click too, not a double click no handler hears.
    Game::instance().selectedObject = 0;
    pressOn(window);
    EXPECT_EQ(Game::instance().selectedObject, 91u);
    Game::instance().selectedObject = 0;
    press(CEGUI::RightButton);
    Game::instance().getActionManager().action = std::make_unique<Action>(3);
    press(CEGUI::LeftButton);
    Game::instance().getActionManager().clear();
    press(CEGUI::LeftButton);
    EXPECT_EQ(Game::instance().selectedObject, 0u);
    Game::instance().getActionManager().clear();
}

// The map's building picks take a building at once when this holds.
TEST_F(IconsObjectTest, theMouseIsOverAShownIconOnlyWhileItsWindowHoldsTheCursor) {
    IconsObject icons(12, set);
    EXPECT_FALSE(icons.isMouseOverShownIcon());
    icons.showIcon(2, true);
    icons.update(1.0f, 2.0f, IconsObject::modeShow, D3DXVECTOR3(0.0f, 0.0f, 0.5f), 0.0f, camera);
    CEGUI::Window* window = icons.getIcon(2).window;
    ASSERT_NE(window, nullptr);
    const CEGUI::Rectf area = window->getUnclippedOuterRect().get();
    // From outside onto it (an earlier test may have left the cursor on this very spot).
    guitest::context().injectMousePosition(area.right() + 50.0f, area.bottom() + 50.0f);
    guitest::context().injectMousePosition((area.left() + area.right()) / 2.0f, (area.top() + area.bottom()) / 2.0f);
    EXPECT_TRUE(icons.isMouseOverShownIcon());
    // Hidden, it no longer counts even with the cursor on its place.
    icons.showIcon(2, false);
    EXPECT_FALSE(icons.isMouseOverShownIcon());
    icons.showIcon(2, true);
    guitest::context().injectMousePosition(area.right() + 50.0f, area.bottom() + 50.0f);
    EXPECT_FALSE(icons.isMouseOverShownIcon());
}

// The scripts' calls (showIcon, isIconVisible, setIconTooltip) with a bad index are logged.
TEST(IconsObjectScriptIndex, aBadIndexIsLoggedAndChangesNothing) {
    openLogFile();
    IconSet set(30.0f, 2);
    IconsObject icons(1, set);
    EXPECT_FALSE(icons.showIcon(2, true));
    EXPECT_FALSE(icons.isIconShown(9));
    icons.setIconTooltip(4294967295u, "x");
    EXPECT_FALSE(icons.isIconShown(0));
    EXPECT_FALSE(icons.isIconShown(1));
    for (const char* line : {"Error! IconsObject [show icon]: bad index 2 of 2", "Error! IconsObject [is show]: bad index 9 of 2",
                             "Error! IconsObject [set icon tooltip]: bad index 4294967295 of 2"})
        EXPECT_TRUE(testsupport::logHas(line)) << line;
}

TEST(IconsObjectDeath, badIndicesOfTheGameStop) {
    static IconSet deathSet(30.0f, 2);
    const struct {
        void (*run)();
        const char* line;
    } cases[] = {
        {[] { IconsObject(1, deathSet).createIcon(3, ""); }, "Error! IconsObject [create icon]: bad index 3 of 2"},
        {[] { deathSet.getIconDesc(2); }, "Error! IconObject [get desc]: bad index 2 of 2"},
        {[] { deathSet.setIconDesc(5, "a", "b"); }, "Error! IconObject [set desc]: bad index 5 of 2"},
    };
    for (const auto& c : cases) {
        EXPECT_EXIT(
            {
                openLogFile();
                c.run();
            },
            testing::KilledBySignal(SIGABRT), "");
        EXPECT_TRUE(testsupport::logHas(c.line)) << c.line;
    }
}

} // namespace

namespace iconpicks {

using namespace QNL::livetest;

// The map's building picks on a live world with the GUI up: a shown icon under the mouse gives
// its building before any mesh is tested.
class IconPicksTest : public LiveWorldTest {
protected:
    void SetUp() override {
        savedView = renderView;
        savedWidth = viewWidth;
        savedHeight = viewHeight;
        guitest::startGui();
        // A wall 4 high and 4 wide in the plane x = 0 of its model, facing -x.
        test::writeFile("models/wall.mdl",
                        scenetest::modelFile(512, {scenetest::triangle({0, 0, -2}, {0, 0, 2}, {0, 4, -2}),
                                                   scenetest::triangle({0, 0, 2}, {0, 4, 2}, {0, 4, -2})}));
        wallMesh = RefPtr<TriMesh>(new TriMesh());
        ASSERT_TRUE(wallMesh->Load(L"models/wall.mdl"));
        PrefabManager::getInstance()->setMeshMaker([this](const std::wstring&) { return wallMesh; });
    }
    void TearDown() override {
        awayFrom(iconWindow);
        renderView = savedView;
        viewWidth = savedWidth;
        viewHeight = savedHeight;
    }

    GameMap& map() { return *GameMap::getInstance(); }

    // The mouse from outside the window onto its centre, as CEGUI sees an entry.
    static void onto(CEGUI::Window* window) {
        awayFrom(window);
        const CEGUI::Rectf area = window->getUnclippedOuterRect().get();
        guitest::context().injectMousePosition((area.left() + area.right()) / 2.0f, (area.top() + area.bottom()) / 2.0f);
    }
    static void awayFrom(CEGUI::Window* window) {
        if (!window)
            return;
        const CEGUI::Rectf area = window->getUnclippedOuterRect().get();
        guitest::context().injectMousePosition(area.right() + 50.0f, area.bottom() + 50.0f);
    }

    // A wall building at x on the map's list, and after it a building without brushes whose
    // fire icon is shown at the screen's centre.
    void placeBuildings(float wallX) {
        wall = std::make_shared<LiveTestBuilding>();
        wall->sceneHandle = map().loadPrefab(std::wstring(L"models/wall.prefab"), D3DXVECTOR3(wallX, 0, 10));
        ASSERT_TRUE(wall->sceneHandle.isValid());
        map().addBuilding(wall);
        iconic = std::make_shared<LiveTestBuilding>();
        iconic->setCellArea(60, 60, 61, 61);
        map().addBuilding(iconic);
        IconsObject* icons = iconic->getIcons();
        ASSERT_NE(icons, nullptr);
        ASSERT_TRUE(iconic->showIcon(fireIcon));
        Camera camera;
        camera.setView(D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1));
        camera.setProjection(D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1));
        camera.eye.z = 0.5f;
        icons->update(1.0f, 2.0f, IconsObject::modeShow, D3DXVECTOR3(0.0f, 0.0f, 0.5f), 0.0f, camera);
        iconWindow = icons->getIcon(fireIcon).window;
        ASSERT_NE(iconWindow, nullptr);
    }

    static constexpr uint32_t fireIcon = 9;
    RefPtr<TriMesh> wallMesh;
    std::shared_ptr<LiveTestBuilding> wall, iconic;
    CEGUI::Window* iconWindow = nullptr;
    RefPtr<RenderView> savedView;
    int savedWidth = 0, savedHeight = 0;
};

TEST_F(IconPicksTest, aShownIconUnderTheMouseWinsTheSegmentPickBeforeAnyMesh) {
    ASSERT_NO_FATAL_FAILURE(placeBuildings(20.0f));
    const D3DXVECTOR3 origin(5, 1, 10), end(40, 1, 10);
    struct Case {
        const char* what;
        bool shown, mouseOnIcon;
        bool iconWins;
    } cases[] = {
        {"shown under the mouse", true, true, true},
        {"shown, the mouse elsewhere", true, false, false},
        {"hidden under the mouse", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.shown)
            iconic->showIcon(fireIcon);
        else
            iconic->hideIcon(fireIcon);
        if (c.mouseOnIcon)
            onto(iconWindow);
        else
            awayFrom(iconWindow);
        D3DXVECTOR3 point(-7, -7, -7);
        Building* picked = map().pickBuildingOnSegment(origin, end, point);
        if (c.iconWins) {
            EXPECT_EQ(picked, iconic.get());
            // The point is left as the caller set it.
            EXPECT_EQ(point.x, -7.0f);
            EXPECT_EQ(point.z, -7.0f);
        } else {
            EXPECT_EQ(picked, wall.get());
            EXPECT_NEAR(point.x, 20.0f, 1e-4f);
        }
    }
}

TEST_F(IconPicksTest, aShownIconUnderTheMouseGivesTheCursorPickItsBuildingAndKeepsTheDistance) {
    ASSERT_NO_FATAL_FAILURE(placeBuildings(20.0f));
    renderView = makeRef<RenderView>(nullptr, 1280, 720);
    viewWidth = 1280;
    viewHeight = 720;
    onto(iconWindow);
    float distance = 0.0f;
    EXPECT_EQ(map().getBuildingUnderCursor(&distance), iconic.get());
    EXPECT_EQ(distance, 0.0f);
    awayFrom(iconWindow);
    EXPECT_NE(map().getBuildingUnderCursor(&distance), iconic.get());
    EXPECT_NE(distance, 0.0f);
}

} // namespace iconpicks
