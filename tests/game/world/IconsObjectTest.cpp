// Icons over world objects on the GUI of the built gui.pak: windows made when first shown on
// screen, the row layout, fading and hiding, tooltips, clicks and the bad-index stops.
#include "WorldTestSupport.h"

#include "tests/support/GuiTestSupport.h"

#include <game/actions/ActionManager.h>
#include <game/script/ShareToScripts.h>
#include <game/world/Game.h>
#include <game/world/IconsObject.h>

#include <engine/scene/Camera.h>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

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
    icons.setIconTooltip(1, "later");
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

TEST(IconsObjectDeath, badIndicesStop) {
    static IconSet deathSet(30.0f, 2);
    const struct {
        void (*run)();
        const char* line;
    } cases[] = {
        {[] { IconsObject(1, deathSet).showIcon(2, true); }, "Error! IconsObject [show icon]: bad index 2 of 2"},
        {[] { IconsObject(1, deathSet).isIconShown(9); }, "Error! IconsObject [is show]: bad index 9 of 2"},
        {[] { IconsObject(1, deathSet).setIconTooltip(2, "x"); }, "Error! IconsObject [set icon tooltip]: bad index 2 of 2"},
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
