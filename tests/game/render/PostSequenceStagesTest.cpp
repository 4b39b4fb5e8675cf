// The post-effect sequence's stages are guarded steps named after the stage: a failure in one
// is reported under that name, then the program stops.
#include "tests/engine/render/RenderTestSupport.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/StopChecks.h"

#include <game/actions/Action.h>
#include <game/actions/ActionManager.h>
#include <game/app/Brackenmoor.h>
#include <game/map/GameMap.h>
#include <game/render/RenderStates.h>
#include <game/render/RenderTargets.h>
#include <game/render/WorldRenderer.h>
#include <game/ui/WindowOptions.h>
#include <game/world/Game.h>
#include <game/world/GameTime.h>

#include <engine/post/PostEffectBloom.h>
#include <engine/post/PostEffectColorGrading.h>
#include <engine/post/PostEffectFXAA.h>
#include <engine/post/PostEffectHDR.h>
#include <engine/render/RenderView.h>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

// A tool whose range queries fail: the first in "Action" (its radius), the second in "Radius"
// (its centre, asked only for a range that shows).
class BrokenRangeTool : public QNL::Action {
public:
    explicit BrokenRangeTool(bool radiusFails) : QNL::Action(5), radiusFails(radiusFails) {}
    float getRangeRadius() const override {
        if (radiusFails)
            throw std::runtime_error("no radius");
        return 2.0f;
    }
    void getRangeCenter(float&, float&) const override { throw std::runtime_error("no centre"); }

    const bool radiusFails;
};

template <class Effect> void dropEffect(Effect*& effect) {
    delete effect;
    effect = nullptr;
}

class PostSequenceStages : public rendertest::RenderTest {
protected:
    void TearDown() override {
        // The effects the sequence made on first use hold objects of this test's device.
        dropEffect(QNL::g_postEffectFXAA);
        dropEffect(QNL::g_postEffectBloom);
        dropEffect(QNL::g_postEffectHDR);
        dropEffect(QNL::g_postEffectColorGrading);
        QNL::fxaaQuality = 0;
        QNL::Game::instance().getActionManager().clear();
        QNL::releaseRenderTargets();
        QNL::releaseRender();
        QNL::renderView.reset();
        QNL::GameMap::destroyInstance();
        QNL::GameTime::destroyInstance();
        RenderTest::TearDown();
    }
    // The view with the renderer's states and targets.
    void openView() {
        openWindow(64, 48);
        device()->init();
        QNL::renderView = graphics().createView(window, 64, 48);
        ASSERT_TRUE(QNL::renderView);
        QNL::createRenderStates();
        QNL::createRenderTargets();
    }
};

TEST_F(PostSequenceStages, aFailingStageIsReportedUnderItsNameAndStops) {
    const struct {
        bool radiusFails;
        const char* line;
    } cases[] = {
        {true, "Exception at [Action=>runtime_error] reason:[no radius]"},
        {false, "Exception at [Radius=>runtime_error] reason:[no centre]"},
    };
    // The child repeats the set-up: the GPU's threads do not survive a fork.
    const std::string style = ::testing::FLAGS_gtest_death_test_style;
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    openView();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        QNL::Game::instance().getActionManager().action = std::make_unique<BrokenRangeTool>(c.radiusFails);
        EXPECT_STOPS_LOGGING(QNL::renderPostEfects(*QNL::renderView->getCamera()), c.line);
    }
    ::testing::FLAGS_gtest_death_test_style = style;
}

// A frame at any FXAA level but Off draws the pass once more, with the fixed preset; Off skips
// it also once the effect is made.
TEST_F(PostSequenceStages, fxaaRunsAtEveryLevelButOff) {
    guitest::mountShaders();
    openView();
    QNL::loadUIShaders();
    QNL::GameTime::getInstance()->scriptWeather = true; // dry, without the map's script
    const auto drawsOfAFrameAt = [this](int level) {
        QNL::fxaaQuality = level;
        device()->resetDrawCalls();
        QNL::renderPostEfects(*QNL::renderView->getCamera());
        return device()->getDrawCalls();
    };
    const int withoutFxaa = drawsOfAFrameAt(0);
    EXPECT_EQ(QNL::g_postEffectFXAA, nullptr);
    EXPECT_EQ(drawsOfAFrameAt(1), withoutFxaa + 1);
    ASSERT_NE(QNL::g_postEffectFXAA, nullptr);
    EXPECT_EQ(QNL::g_postEffectFXAA->preset(), 5);
    EXPECT_EQ(drawsOfAFrameAt(0), withoutFxaa);
}

} // namespace
