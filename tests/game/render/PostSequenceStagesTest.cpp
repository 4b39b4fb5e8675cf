// The post-effect sequence's stages are guarded steps named after the stage: a failure in one
// is reported under that name, then the program stops.
#include "tests/engine/post/TextureFailingDevice.h"
#include "tests/engine/render/RenderTestSupport.h"
#include "tests/engine/render/TexelBoxReadBack.h"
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

#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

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

// The half float of a value that one holds exactly (a normal one of at most 11 bits).
uint16_t exactHalf(float value) {
    if (value == 0.0f)
        return 0;
    int exponent;
    const float fraction = std::frexp(value, &exponent); // value = fraction * 2^exponent
    return static_cast<uint16_t>(uint32_t(exponent - 1 + 15) << 10 | uint32_t(std::lround((fraction * 2.0f - 1.0f) * 1024.0f)));
}

template <class Effect> void dropEffect(Effect*& effect) {
    delete effect;
    effect = nullptr;
}

class PostSequenceStages : public rendertest::RenderTest {
protected:
    void TearDown() override {
        // The effects the sequence made on first use hold objects of this test's device.
        dropEffects();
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
    static void dropEffects() {
        dropEffect(QNL::g_postEffectFXAA);
        dropEffect(QNL::g_postEffectBloom);
        dropEffect(QNL::g_postEffectHDR);
        dropEffect(QNL::g_postEffectColorGrading);
    }
    // Bright spots of three colours on a dim ramp, in the lit scene's image.
    void putLitScene() {
        std::vector<uint16_t> scene(64 * 48 * 4);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) {
                const int k = (x * 7 + y * 13) % 31;
                const float rgba[4] = {k == 0 ? 12.0f : float(x) / 128.0f, k == 1 ? 6.0f : 0.125f,
                                       k == 2 ? 7.5f : float(y) / 64.0f, 1.0f};
                for (int i = 0; i < 4; ++i)
                    scene[size_t(y * 64 + x) * 4 + i] = exactHalf(rgba[i]);
            }
        device()->getContext()->UpdateSubresource(QNL::renderTargets.RTResult->getResource(), 0, nullptr, scene.data(),
                                                  64 * 8, 0);
    }
    // The back buffer's pixels.
    std::vector<uint8_t> screen() {
        ID3D11Resource* backBuffer = nullptr;
        QNL::renderView->backBufferView()->GetResource(&backBuffer);
        if (!backBuffer) {
            ADD_FAILURE() << "no back buffer";
            return {};
        }
        std::vector<uint8_t> pixels = rendertest::readTexelBox(*device(), backBuffer, 0, 0, 64, 48, 4);
        backBuffer->Release();
        return pixels;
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
    drawsOfAFrameAt(0); // the first frame makes the grading; the later ones draw alike
    const int withoutFxaa = drawsOfAFrameAt(0);
    EXPECT_EQ(QNL::g_postEffectFXAA, nullptr);
    EXPECT_EQ(drawsOfAFrameAt(1), withoutFxaa + 1);
    ASSERT_NE(QNL::g_postEffectFXAA, nullptr);
    EXPECT_EQ(QNL::g_postEffectFXAA->preset(), 5);
    EXPECT_EQ(drawsOfAFrameAt(0), withoutFxaa);
}

// The first frame draws bloom's combine and the grading apart (it makes the grading); the
// later ones fold both into the tone map's pass. Both tone-map with the initial exposure, so
// the second frame of the same lit scene is the first one's picture, to the last bit: in the
// sequence's last image and on the screen.
TEST_F(PostSequenceStages, theFoldedSecondFrameOfTheSameSceneIsTheFirstFramesPicture) {
    guitest::mountShaders();
    openView();
    QNL::loadUIShaders();
    QNL::GameTime::getInstance()->scriptWeather = true; // dry, without the map's script
    int draws[2];
    std::vector<uint8_t> images[2], screens[2];
    for (int frame = 0; frame < 2; ++frame) {
        putLitScene();
        device()->resetDrawCalls();
        QNL::renderPostEfects(*QNL::renderView->getCamera());
        draws[frame] = device()->getDrawCalls();
        images[frame] = rendertest::readTexelBox(*device(), QNL::renderTargets.RTAlbedo->getResource(), 0, 0, 64, 48, 8);
        screens[frame] = screen();
    }
    EXPECT_EQ(draws[0], draws[1] + 2);
    ASSERT_EQ(images[0].size(), size_t(64 * 48 * 8));
    EXPECT_TRUE(images[0] == images[1]);
    ASSERT_EQ(screens[0].size(), size_t(64 * 48 * 4));
    EXPECT_TRUE(screens[0] == screens[1]);
    // A picture with its glow, not a uniform one.
    EXPECT_NE(std::memcmp(&screens[0][0], &screens[0][4 * (20 * 64 + 30)], 4), 0);
}

// Bloom's quads not made (the GPU out of memory then): its combine cannot draw, and the tone map
// reads the frame without glow, not what the spare image held from before.
TEST_F(PostSequenceStages, bloomWithoutItsQuadsLeavesTheFrameWithoutGlowNotAStaleImage) {
    guitest::mountShaders();
    openView();
    QNL::loadUIShaders();
    QNL::GameTime::getInstance()->scriptWeather = true; // dry, without the map's script
    // The first frame of new effects with this bloom, over a spare image of an old colour.
    const auto firstFrameWith = [this](QNL::PostEffectBloom* bloom) {
        dropEffects();
        QNL::g_postEffectBloom = bloom;
        device()->clearTexture(QNL::renderTargets.RTAlbedo, D3DXVECTOR4(4.0f, 0.0f, 2.0f, 1.0f));
        putLitScene();
        QNL::renderPostEfects(*QNL::renderView->getCamera());
        return screen();
    };
    // Every weight 0: the combine draws the frame as it is.
    auto* glowOff = new QNL::PostEffectBloom();
    glowOff->params = {10.0f, 11.0f, 0.0f, 0.0f, 0.0f};
    const std::vector<uint8_t> withoutGlow = firstFrameWith(glowOff);
    auto* withoutQuads = new QNL::PostEffectBloom();
    withoutQuads->prepareShaders();
    {
        posttest::TextureFailingDevice failing(graphics().d3dDevice);
        failing.failing = false;
        failing.buffersFailing = true;
        ID3D11Device* const real = graphics().d3dDevice;
        graphics().d3dDevice = &failing;
        withoutQuads->prepare(QNL::renderTargets.RTResult);
        graphics().d3dDevice = real;
    }
    ASSERT_TRUE(withoutQuads->level(0));
    ASSERT_FALSE(withoutQuads->combineQuad());
    ASSERT_EQ(withoutGlow.size(), size_t(64 * 48 * 4));
    EXPECT_TRUE(firstFrameWith(withoutQuads) == withoutGlow);
}

} // namespace
