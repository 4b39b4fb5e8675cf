// The world renderer's parts that a level thread makes before its hand-back, on the real
// device with the shipped shaders: the occlusion pass, the post effects and the renderer's
// shaders compile on the workers from the thread's start; the hand-back makes the renderer on
// the thread from those compiles, the sky and the particle shaders beside it, and returns with
// everything made, the thread itself having compiled nothing.
#include "game/app/BloomConfig.h"
#include "game/app/Brackenmoor.h"
#include "game/frame/RenderResourcesAhead.h"
#include "game/map/GameMap.h"
#include "game/render/WorldRenderer.h"

#include "plat/testing/copies.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/LogMessages.h"

#include <engine/core/Log.h>
#include <engine/post/PostEffectBloom.h>
#include <engine/scene/Sky.h>

#include <plat/testing/shader.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

class RenderResourcesAheadThreadsTest : public ::testing::Test {
protected:
    void SetUp() override {
        QNL::openLogFile();
        guitest::mountShaders();
        guitest::mountTextures();
        plat::testing::linkToCopy(std::string(BRK_SOURCE_DIR) + "/data/cfg", "cfg");
        ASSERT_TRUE(QNL::Graphics::getInstance()->hasDevice());
        // As at the program's first level: nothing of it made yet.
        QNL::releaseRender();
        QNL::Sky::destroyInstance();
        QNL::GameMap::getInstance();
    }
    void TearDown() override {
        QNL::GameMap::destroyInstance();
        QNL::Sky::destroyInstance();
        QNL::releaseRender();
    }
    // Whether the log has the compile line of that shader ("name, entry").
    static bool compiled(const std::string& shader) {
        const std::vector<std::string> lines = testsupport::logMessages();
        return std::any_of(lines.begin(), lines.end(), [&shader](const std::string& line) {
            return line.rfind("Create Shader [" + shader, 0) == 0 || line.rfind("shader [" + shader, 0) == 0;
        });
    }
};

TEST_F(RenderResourcesAheadThreadsTest, thePartsWithoutALevelCompileOnTheWorkersAndTheHandBackMakesTheRestFromThem) {
    int startCompiles = -1, handBackCompiles = -1;
    bool postBeforeHandBack = false, particlesBeforeHandBack = true;
    std::thread level([&] {
        QNL::RenderResourcesAhead resources;
        const int before = plat::testing::shader::compilesOnThisThread();
        resources.start();
        resources.wait();
        startCompiles = plat::testing::shader::compilesOnThisThread() - before;
        postBeforeHandBack = compiled("bloom_blur_ps, ps_blur") && compiled("CS HDR, cs_hdr");
        particlesBeforeHandBack = compiled("Particles VS, vs_main");
        resources.start();
        resources.finish();
        handBackCompiles = plat::testing::shader::compilesOnThisThread() - before - startCompiles;
    });
    level.join();
    EXPECT_EQ(startCompiles, 0) << "the start only posts";
    EXPECT_TRUE(postBeforeHandBack) << "the post effects were made on the workers";
    EXPECT_FALSE(particlesBeforeHandBack) << "the level's parts wait for the hand-back";
    EXPECT_EQ(handBackCompiles, 0) << "the renderer takes the compiles started ahead";
    EXPECT_TRUE(QNL::worldRendererState().initRenderDone);
    EXPECT_TRUE(QNL::Sky::hasInstance());
    for (const std::string shader : {"Rain PS, ps_rain", "SkyBox PS, PSSky", "Particles VS, vs_main",
                                     "ColorGrading PS, ps_main"})
        EXPECT_TRUE(compiled(shader)) << shader;
}

TEST_F(RenderResourcesAheadThreadsTest, aNextLevelThreadTakesThePostEffectsFromTheMainThreadUntilItHasMadeThemAgain) {
    // A first level thread that made the effects and then failed its load, and the next one,
    // started while the main thread draws them.
    std::thread first([] {
        QNL::RenderResourcesAhead resources;
        resources.start();
        resources.wait();
    });
    first.join();
    ASSERT_TRUE(QNL::RenderResourcesAhead::postEffectsPrepared());
    std::unique_lock<std::mutex> drawing = QNL::RenderResourcesAhead::tryHoldPostEffects();
    ASSERT_TRUE(drawing.owns_lock());
    std::promise<bool> drawableAfterStart;
    std::thread next([&drawableAfterStart] {
        QNL::RenderResourcesAhead resources;
        resources.start();
        drawableAfterStart.set_value(QNL::RenderResourcesAhead::postEffectsPrepared());
        resources.wait();
    });
    EXPECT_FALSE(drawableAfterStart.get_future().get()) << "the loading frames would draw them while they are made";
    drawing.unlock();
    next.join();
    EXPECT_TRUE(QNL::RenderResourcesAhead::postEffectsPrepared());
    EXPECT_TRUE(QNL::RenderResourcesAhead::tryHoldPostEffects().owns_lock());
}

} // namespace
