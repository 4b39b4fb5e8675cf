// The sky on the headless device: the dome, the cube and its blurred copy, the colours read
// back from the cube once the GPU is done with them, and the dome captured as presented.
#include "tests/engine/render/RenderTestSupport.h"
#include "tests/support/CaptureTestSupport.h"
#include "tests/support/TestFiles.h"

#include <engine/scene/Camera.h>
#include <engine/scene/Sky.h>

#include <plat/testing/config.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace {

using QNL::Sky;

constexpr int viewWidth = 96, viewHeight = 64;

class SkyTest : public rendertest::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        plat::testing::setConfig("BRK_D3D_CAPTURE", "skycaptures");
        std::filesystem::remove_all("skycaptures");
        std::filesystem::create_directories("skycaptures");
        std::filesystem::create_directories("shaders");
        std::filesystem::copy_file(BRK_DATA_DIR "/shaders/sky.hlsl", "shaders/sky.hlsl",
                                   std::filesystem::copy_options::overwrite_existing);
        testsupport::copyShaderIncludes(BRK_DATA_DIR "/shaders");
        openWindow(viewWidth, viewHeight);
        device()->init();
        view = graphics().createView(window, viewWidth, viewHeight);
        ASSERT_TRUE(view);
        sky = Sky::getInstance();
    }
    void TearDown() override {
        Sky::destroyInstance();
        view.reset();
        plat::testing::resetConfig();
        std::filesystem::remove_all("skycaptures");
        std::filesystem::remove_all("shaders");
        RenderTest::TearDown();
    }

    // Renders what the sky asks for and lets the GPU finish it (one present).
    void renderAndFinish() {
        sky->renderCube(device());
        EXPECT_EQ(view->present(0), S_OK);
    }

    static float luminance(const D3DXVECTOR4& c) { return 0.212671f * c.x + 0.7156f * c.y + 0.072169f * c.z; }

    QNL::RefPtr<QNL::RenderView> view;
    Sky* sky = nullptr;
};

TEST_F(SkyTest, theDomeIsTheSubdividedHalfOctahedronInUnitVertices) {
    EXPECT_TRUE(rendertest::logHas(" Sky indices count = 3072"));
    EXPECT_TRUE(rendertest::logHas(" Sky vertices count = 545"));
    EXPECT_EQ(sky->m_indexCount, 3072);
    ASSERT_EQ(sky->m_vertices.size(), 545u);
    for (const D3DXVECTOR3& v : sky->m_vertices) {
        EXPECT_NEAR(v.x * v.x + v.y * v.y + v.z * v.z, 1.0f, 1e-5f);
        EXPECT_GE(v.y, 0.0f);
    }
    EXPECT_TRUE(sky->m_skyCube && sky->m_skyCubeBlurred && sky->m_fogHorizontTex);
    EXPECT_EQ(sky->m_ambientColor, D3DXVECTOR4(0.25f, 0.25f, 0.25f, 1.0f));
    EXPECT_EQ(sky->m_fogColor, D3DXVECTOR4(0, 0, 0, 0));
}

TEST_F(SkyTest, theCubeAndItsBlurAreRenderedOnlyWhenAsked) {
    sky->setSunDirection(D3DXVECTOR3(0.3f, -1.0f, 0.2f));
    device()->resetDrawCalls();
    sky->renderCube(device());
    EXPECT_EQ(device()->getDrawCalls(), 6 + 6 * 7) << "six dome draws, six faces of seven levels";
    EXPECT_FALSE(sky->m_cubeDirty || sky->m_blurDirty);
    device()->resetDrawCalls();
    sky->renderCube(device());
    EXPECT_EQ(device()->getDrawCalls(), 0);

    // A move within 1e-6 (squared) changes nothing, the sun's direction included.
    const D3DXVECTOR3 before = sky->m_sunDir;
    sky->setSunDirection(before + D3DXVECTOR3(0.0005f, 0, 0));
    EXPECT_EQ(sky->m_sunDir, before);
    EXPECT_FALSE(sky->m_cubeDirty || sky->m_blurDirty);
    // A turn of a few degrees asks for both.
    sky->setSunDirection(D3DXVECTOR3(0.4f, -1.0f, 0.2f));
    EXPECT_TRUE(sky->m_cubeDirty && sky->m_blurDirty);
}

TEST_F(SkyTest, theBlurCoversEveryFaceWhateverTopologyCameBefore) {
    renderAndFinish();
    // Only the blur is due, after a pass that drew points.
    sky->m_blurDirty = true;
    device()->setPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_POINTLIST);
    sky->renderCube(device());
    const D3DXVECTOR4 clearColour(0.1f, 0.15f, 0.11f, 1.0f);
    for (UINT face : {0u, 2u, 5u})
        for (UINT xy : {5u, 32u, 60u}) {
            const D3DXVECTOR4 texel = capturetest::texelOf(*device(), sky->m_skyCubeBlurred->getResource(),
                                                           face * Sky::mipLevels, 64, xy, xy);
            EXPECT_GT(std::fabs(texel.x - clearColour.x) + std::fabs(texel.z - clearColour.z), 0.01f)
                << "face " << face << " texel " << xy;
        }
}

// The sky's sun direction points toward the sun: straight up at noon.
TEST_F(SkyTest, theColoursFollowTheReadBacksOnceTheGpuIsDone) {
    sky->setSunDirection(D3DXVECTOR3(0.0f, 1.0f, 0.0f));
    sky->renderCube(device());
    // The copies are not done yet: nothing is read, and no further copy is queued.
    sky->computeAmbient(device());
    EXPECT_FALSE(sky->m_readbackEnabled);
    EXPECT_EQ(sky->m_ambientColor, D3DXVECTOR4(0.25f, 0.25f, 0.25f, 1.0f));
    // Night: the cube is drawn again but not copied while the day's copy is pending.
    sky->setSunDirection(D3DXVECTOR3(0.0f, -1.0f, 0.0f));
    renderAndFinish();
    sky->computeAmbient(device());
    EXPECT_TRUE(sky->m_readbackEnabled);
    const D3DXVECTOR4 day = sky->m_ambientColor;
    EXPECT_GT(day.z, day.x) << "a blue sky at noon";
    EXPECT_GT(luminance(day), 0.2f);
    EXPECT_NEAR(day.w, 1.0f, 1e-3f);
    // The fog is the darker half of the horizon band, its fourth value the mean luminance.
    EXPECT_NEAR(sky->m_fogColor.w, luminance(sky->m_fogColor), 1e-3f);
    EXPECT_GT(sky->m_fogColor.w, 0.0f);
    // The measured change asks for the cube again, which is now night's and copied.
    EXPECT_TRUE(sky->m_cubeDirty && sky->m_blurDirty);
    renderAndFinish();
    sky->computeAmbient(device());
    EXPECT_LT(luminance(sky->m_ambientColor), luminance(day) * 0.3f) << "the night is darker";
}

TEST_F(SkyTest, theDomeSeenFromTheGroundIsCapturedOverTheHorizon) {
    sky->setSunDirection(D3DXVECTOR3(0.5f, 0.5f, -1.0f));
    sky->renderCube(device());
    QNL::Camera* camera = view->getCamera();
    camera->lookAt(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 1), D3DXVECTOR3(0, 1, 0));
    camera->setPerspective(90.0f, float(viewWidth) / viewHeight, 0.1f);
    view->clear(device(), D3DXVECTOR4(0, 0, 0, 1));
    view->applyCamera(device(), camera);
    sky->render(*device());
    EXPECT_EQ(view->present(0), S_OK);
    const std::vector<uint32_t> pixels =
        capturetest::readCapture(*device(), "skycaptures", 0, viewWidth, viewHeight);
    ASSERT_EQ(pixels.size(), size_t(viewWidth) * viewHeight);
    const auto channel = [](uint32_t pixel, int c) { return int((pixel >> (8 * c)) & 0xFF); };
    const uint32_t high = pixels[size_t(4) * viewWidth + viewWidth / 2];
    const uint32_t low = pixels[size_t(viewHeight - 4) * viewWidth + viewWidth / 2];
    EXPECT_GT(channel(high, 2), channel(high, 0)) << "blue above";
    EXPECT_GT(channel(high, 2), 60);
    EXPECT_EQ(low & 0x00FFFFFFu, 0u) << "nothing below the horizon";
}

} // namespace
