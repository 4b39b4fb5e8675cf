// The post-effect sequence's stages are guarded steps named after the stage: a failure in one
// is reported under that name, then the program stops.
#include "tests/engine/render/RenderTestSupport.h"
#include "tests/support/StopChecks.h"

#include <game/actions/Action.h>
#include <game/actions/ActionManager.h>
#include <game/app/Brackenmoor.h>
#include <game/map/GameMap.h>
#include <game/render/RenderStates.h>
#include <game/render/RenderTargets.h>
#include <game/render/WorldRenderer.h>
#include <game/world/Game.h>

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

class PostSequenceStages : public rendertest::RenderTest {
protected:
    void TearDown() override {
        QNL::Game::instance().getActionManager().clear();
        QNL::releaseRenderTargets();
        QNL::releaseRenderStates();
        QNL::renderView.reset();
        QNL::GameMap::destroyInstance();
        RenderTest::TearDown();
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
    openWindow(64, 48);
    device()->init();
    QNL::renderView = graphics().createView(window, 64, 48);
    ASSERT_TRUE(QNL::renderView);
    QNL::createRenderStates();
    QNL::createRenderTargets();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        QNL::Game::instance().getActionManager().action = std::make_unique<BrokenRangeTool>(c.radiusFails);
        EXPECT_STOPS_LOGGING(QNL::renderPostEfects(*QNL::renderView->getCamera()), c.line);
    }
    ::testing::FLAGS_gtest_death_test_style = style;
}

} // namespace
