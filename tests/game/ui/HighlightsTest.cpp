// The blinking highlight that follows a window, and the statistics text of the building text
// panel.
#include "tests/support/GuiTestSupport.h"

#include <game/config/BuildingConfig.h>
#include <game/config/LanguageManager.h>
#include <game/ui/BuildingStatsText.h>
#include <game/ui/WindowBlink.h>
#include <game/ui/WindowGame.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace guitest;

namespace highlightstest {

// A highlight 30 x 20 pixels on the instruction layer that records its flips.
class CountingBlink : public QNL::WindowBlink {
public:
    CountingBlink(CEGUI::Window* target, uint32_t period, CEGUI::Window* layer) : WindowBlink(target, period) {
        CEGUI::Window* window = CEGUI::WindowManager::getSingleton().createWindow("DefaultWindow");
        window->setArea(CEGUI::URect(CEGUI::UDim(0, 0), CEGUI::UDim(0, 0), CEGUI::UDim(0, 30), CEGUI::UDim(0, 20)));
        layer->addChild(window);
        setBlinkWindow(window);
    }
    void onBlink(bool phase) override { flips.push_back(phase); }
    std::vector<bool> flips;
};

class HighlightsTest : public GuiTest {
protected:
    CEGUI::Window* target() {
        return addWidget("DefaultWindow", "blinkTarget", "script",
                         CEGUI::URect(CEGUI::UDim(0, 120), CEGUI::UDim(0, 80), CEGUI::UDim(0, 220), CEGUI::UDim(0, 120)));
    }
};


TEST_F(HighlightsTest, aHighlightFlipsByItsPeriodAndFollowsItsVisibleTarget) {
    CEGUI::Window* followed = target();
    const bool scriptShown = layer("script")->isVisible(), instructionShown = layer("instruction")->isVisible();
    layer("script")->setVisible(true);
    layer("instruction")->setVisible(true);
    CountingBlink blink(followed, 500, layer("instruction"));
    blink.update(1250);
    EXPECT_EQ(blink.flips, (std::vector<bool>{false, true}));
    EXPECT_EQ(blink.getElapsed(), 250u);
    EXPECT_TRUE(blink.getPhase());
    CEGUI::Window* highlight = blink.getBlinkWindow();
    EXPECT_TRUE(highlight->isVisible());
    const CEGUI::Rectf& placed = highlight->getUnclippedOuterRect().get();
    const CEGUI::Rectf& over = followed->getUnclippedOuterRect().get();
    EXPECT_FLOAT_EQ(placed.left(), over.left());
    EXPECT_FLOAT_EQ(placed.top(), over.top());
    EXPECT_FLOAT_EQ(placed.getWidth(), 30.0f) << "the highlight keeps its size";

    followed->hide();
    blink.update(100);
    EXPECT_FALSE(highlight->isVisible()) << "hidden in the same update as its target";
    followed->show();
    blink.update(100);
    EXPECT_TRUE(highlight->isVisible());
    EXPECT_EQ(blink.flips.size(), 2u);
    EXPECT_EQ(blink.getElapsed(), 450u);

    CountingBlink steady(followed, 0, layer("instruction"));
    steady.update(100000);
    EXPECT_TRUE(steady.flips.empty());
    EXPECT_TRUE(steady.getBlinkWindow()->isVisible()) << "no period, still following";
    layer("script")->setVisible(scriptShown);
    layer("instruction")->setVisible(instructionShown);
}

// A script's huge step (or a long stall) ends in the phase its flips give without flipping
// billions of times: beyond a thousand flips only the parity is played.
TEST_F(HighlightsTest, aHugeStepEndsInItsPhaseWithoutFlippingForEver) {
    CEGUI::Window* followed = target();
    const struct {
        uint32_t period, ms;
        size_t flips;
        bool phase;
        uint32_t elapsed;
    } cases[] = {
        {100, 350, 3, false, 50},
        {1, 1000, 1000, true, 0},
        {1, 3000001, 1001, false, 0},
        {3, 4294967295u, 1001, false, 0},
        {7, 4294967295u, 1000, true, 4294967295u % 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.period) + " ms period, step " + std::to_string(c.ms));
        CountingBlink blink(followed, c.period, layer("instruction"));
        blink.update(c.ms);
        ASSERT_EQ(blink.flips.size(), c.flips);
        EXPECT_EQ(blink.getPhase(), c.phase);
        EXPECT_EQ(blink.flips.back(), c.phase);
        EXPECT_EQ(blink.getElapsed(), c.elapsed);
    }
    // The time left over is kept across a step that carries it past the 32-bit range.
    CountingBlink blink(followed, 10, layer("instruction"));
    blink.update(9);
    blink.update(4294967295u);
    EXPECT_EQ(blink.getElapsed(), static_cast<uint32_t>((9ull + 4294967295ull) % 10));
}

TEST_F(HighlightsTest, aWindowSitsOnItsWorldPointOrTurnsTransparentOffScreen) {
    QNL::WindowGame window("GUI/layouts/BuildText.layout", "instruction");
    CEGUI::Window* root = window.getRoot();
    root->setArea(CEGUI::URect(CEGUI::UDim(0, 0), CEGUI::UDim(0, 0), CEGUI::UDim(0, 100), CEGUI::UDim(0, 40)));
    const struct {
        D3DXVECTOR3 device;
        bool onScreen;
        float xScale, yScale;
    } cases[] = {
        {{0.2f, 0.5f, 0.5f}, true, 0.6f, 0.25f},
        {{1.2f, -1.25f, 1.0f}, true, 1.1f, 1.125f},
        {{-1.25f, 0.0f, 0.0f}, true, -0.125f, 0.5f},
        {{0.0f, 0.0f, -0.01f}, false, 0, 0},
        {{0.0f, 0.0f, 1.01f}, false, 0, 0},
        {{1.3f, 0.0f, 0.5f}, false, 0, 0},
        {{0.0f, -1.3f, 0.5f}, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.device.x) + "," + std::to_string(c.device.y) + "," + std::to_string(c.device.z));
        root->setPosition(CEGUI::UVector2(CEGUI::UDim(0, 7), CEGUI::UDim(0, 9)));
        window.placeAtDevicePoint(c.device);
        EXPECT_EQ(root->getAlpha(), c.onScreen ? 1.0f : 0.0f);
        const CEGUI::UVector2 position = root->getPosition();
        if (c.onScreen) {
            EXPECT_FLOAT_EQ(position.d_x.d_scale, c.xScale);
            EXPECT_FLOAT_EQ(position.d_x.d_offset, -50.0f);
            EXPECT_FLOAT_EQ(position.d_y.d_scale, c.yScale);
            EXPECT_FLOAT_EQ(position.d_y.d_offset, -40.0f);
        } else {
            EXPECT_FLOAT_EQ(position.d_x.d_offset, 7.0f) << "left where it was";
        }
    }
}

TEST(WindowItems, amountsFromNineThousandNineHundredAndNinetyNineAreShownInThousands) {
    const std::pair<unsigned, const char*> cases[] = {{0, "0"}, {9998, "9998"}, {9999, "9k"}, {12345, "12k"},
                                                      {1000000, "1000k"}};
    for (const auto& [amount, text] : cases)
        EXPECT_EQ(QNL::itemAmountText(amount), text);
}

TEST(BuildingStatsText, placeholdersAreFilledOnceFromTheConfiguration) {
    QNL::BuildingConfig config;
    config.visitorsMax = 6;
    const struct {
        float radius;
        const QNL::BuildingConfig* config;
        const wchar_t* text;
        const wchar_t* filled;
    } cases[] = {
        {12.5f, &config, L"w %WORKER_COUNT% v %VISITORS_COUNT% r %ACTION_RADIUS%", L"w 4 v 6 r 12.5"},
        {10.0f, &config, L"r %ACTION_RADIUS%", L"r 10"},
        {10.0f, &config, L"%WORKER_COUNT%/%WORKER_COUNT%", L"4/%WORKER_COUNT%"},
        {10.0f, nullptr, L"v %VISITORS_COUNT% r %ACTION_RADIUS%", L"v 0 r 0"},
        {10.0f, &config, L"plain", L"plain"},
    };
    for (const auto& c : cases) {
        config.actionRadius = c.radius;
        EXPECT_EQ(QNL::fillBuildingStats(c.text, c.config, 4), c.filled);
    }
    QNL::LanguageManager::destroyInstance();
}

} // namespace highlightstest
