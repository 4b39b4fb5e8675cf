// A status icon's tooltip set on a worker during the step (a citizen's disease, a building's
// script) while the main thread draws the GUI: the window is left alone until the main
// thread's next icon update gives it the text.
#include "tests/support/GuiTestSupport.h"

#include <game/script/ShareToScripts.h>
#include <game/world/IconsConfig.h>
#include <game/world/IconsObject.h>

#include <engine/scene/Camera.h>

#include <CEGUI/Window.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

using namespace QNL;

namespace {

class IconTooltipThreadsTest : public guitest::GuiTest {
protected:
    void SetUp() override {
        guitest::GuiTest::SetUp();
        set.setIconDesc(0, "GameSkin1/iconB_Fire", "@building_Fire@");
        // An identity camera: the anchor at the origin is on screen.
        camera.setView(D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1));
        camera.setProjection(D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1));
    }

    void update(IconsObject& icons) {
        icons.update(1.0f, 2.0f, IconsObject::modeShow, D3DXVECTOR3(0.0f, 0.0f, 0.5f), 0.0f, camera);
    }

    // Each text longer than the last: a window given them reallocates its text every time.
    static std::string text(int round) { return "tooltip " + std::string(static_cast<size_t>(round), '+'); }

    IconSet set{40.0f, 1};
    Camera camera;
};

TEST_F(IconTooltipThreadsTest, aTooltipSetOnAWorkerReachesTheWindowAtTheMainThreadsUpdate) {
    IconsObject icons(7, set);
    icons.showIcon(0, true);
    update(icons);
    CEGUI::Window* window = icons.getIcon(0).window;
    ASSERT_NE(window, nullptr);
    const CEGUI::String shown = window->getTooltipText();
    constexpr int rounds = 2000;
    std::atomic<bool> started{false};
    int unchangedReads = 0, reads = 0;
    std::thread step([&] {
        for (int round = 0; round < rounds; ++round) {
            icons.setIconTooltip(0, text(round));
            started = true;
        }
    });
    // The GUI drawn meanwhile reads the window's tooltip, code point by code point.
    while (!started)
        std::this_thread::yield();
    for (int i = 0; i < 2000; ++i, ++reads)
        if (window->getTooltipText().compare(shown) == 0)
            ++unchangedReads;
    step.join();
    EXPECT_EQ(unchangedReads, reads);
    EXPECT_EQ(icons.getIcon(0).tooltip, text(rounds - 1));
    EXPECT_EQ(window->getTooltipText(), shown);
    update(icons);
    EXPECT_EQ(window->getTooltipText(), localize(text(rounds - 1)));
}

// Updates on the main thread beside the setter (the window made among them) end with the
// window holding the last text.
TEST_F(IconTooltipThreadsTest, updatesBesideTheSetterEndWithTheLastText) {
    IconsObject icons(8, set);
    icons.showIcon(0, true);
    constexpr int rounds = 500;
    std::atomic<bool> setting{true};
    std::thread step([&] {
        for (int round = 0; round < rounds; ++round)
            icons.setIconTooltip(0, text(round));
        setting = false;
    });
    while (setting)
        update(icons);
    step.join();
    update(icons);
    ASSERT_NE(icons.getIcon(0).window, nullptr);
    EXPECT_EQ(icons.getIcon(0).window->getTooltipText(), localize(text(rounds - 1)));
}

} // namespace
