// The steps "Lightning", "Markers" and "Rain" on the headless device, captured as presented: a
// bolt in front of the camera shows as a bright strip along its points, dims as its show time
// runs out and hides behind the scene's depth; a marker lies as a ring on the scene's surface
// around its point; snow falls with the engine's time.
#include "tests/engine/render/RenderTestSupport.h"
#include "tests/support/CapturedFrames.h"
#include "tests/support/DamagedPacks.h"
#include "tests/support/GuiTestSupport.h"

#include <game/app/Brackenmoor.h>
#include <game/render/RenderStates.h>
#include <game/render/WorldRenderer.h>
#include <game/world/Lightning.h>

#include <engine/render/DataBuffer.h>
#include <engine/render/Graphics.h>
#include <engine/render/RenderDevice.h>
#include <engine/render/RenderView.h>
#include <engine/render/ResourceLock.h>
#include <engine/scene/Camera.h>

#include <plat/d3d11.h>
#include <plat/d3dxmath.h>
#include <plat/testing/config.h>
#include <plat/testing/vfs.h>
#include <plat/trove.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

namespace effectscapture {

constexpr int width = 96, height = 72;

int brightness(uint32_t pixel) {
    return int(pixel & 0xFF) + int((pixel >> 8) & 0xFF) + int((pixel >> 16) & 0xFF);
}

class EffectsCapture : public rendertest::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        testsupport::startCaptures("captures");
        guitest::mountShaders();
        guitest::mountTextures();
        testsupport::copyBuiltPack("cfg.pak", "cfg.pak");
        int checksum = 0;
        ASSERT_EQ(Trove::get()->AddFolder(L"cfg.pak", L"cfg", checksum), TROVE_OK);
        openWindow(width, height);
        device()->init();
        view = graphics().createView(window, width, height);
        ASSERT_TRUE(view);
        QNL::renderView = view;
        QNL::createRenderStates();
        // The rain drops' places come from the shared generator: the same ones whatever ran
        // before.
        std::srand(1);
        QNL::initRender();
        ASSERT_TRUE(QNL::rendererResources.lightningVB && QNL::rendererResources.lightningPS);
        // A straight bolt of four segments, from 20 high down to the ground, 30 ahead.
        std::vector<QNL::LightningVertex> vertices;
        for (int k = 0; k <= 4; ++k) {
            const float drop = k < 4 ? -5.0f : -1.0f;
            vertices.push_back({{0.0f, 20.0f - 5.0f * float(k), 30.0f, 1.0f}, {0.0f, drop, 0.0f, 1.0f}});
            if (k < 4)
                indices.insert(indices.end(), {uint32_t(k), uint32_t(k + 1)});
        }
        const QNL::RendererResources& r = QNL::rendererResources;
        device()->updateBuffer(r.lightningVB, vertices.data(), unsigned(vertices.size()));
        device()->updateBuffer(r.lightningIB, indices.data(), unsigned(indices.size()));
    }
    void TearDown() override {
        farSquare.reset();
        QNL::releaseRender();
        QNL::renderView.reset();
        view.reset();
        plat::testing::vfs::unmount("cfg.pak");
        plat::testing::resetConfig();
        std::filesystem::remove_all("captures");
        RenderTest::TearDown();
    }

    // One frame of the bolt over black, the scene depth cleared to sceneDepth.
    std::vector<uint32_t> frame(int index, float fade, float sceneDepth) {
        lookFrom(D3DXVECTOR3(0.0f, 10.0f, 0.0f), D3DXVECTOR3(0.0f, 10.0f, 30.0f), D3DXVECTOR3(0, 1, 0));
        return frame(index, sceneDepth, [&] {
            QNL::drawLightning(*device(), uint32_t(indices.size()), fade, view->getDepthStencil());
        });
    }
    void lookFrom(const D3DXVECTOR3& eye, const D3DXVECTOR3& at, const D3DXVECTOR3& up) {
        QNL::Camera* camera = view->getCamera();
        camera->lookAt(eye, at, up);
        camera->setPerspective(60.0f, float(width) / height, 0.5f);
    }
    // One frame over black of what draw adds, the scene depth cleared to sceneDepth.
    template <class Draw> std::vector<uint32_t> frame(int index, float sceneDepth, Draw draw) {
        const boost::shared_ptr<QNL::RenderDevice>& rd = device();
        QNL::Camera* camera = view->getCamera();
        view->clear(rd, D3DXVECTOR4(0, 0, 0, 1));
        view->applyCamera(rd, camera);
        {
            // The effects draw into the picture alone and read the depth as a texture.
            QNL::ResourceLock lock(rd.get());
            ID3D11DeviceContext* context = rd->getContext();
            context->ClearDepthStencilView(view->depthStencilView(), D3D11_CLEAR_DEPTH, sceneDepth, 0);
            ID3D11RenderTargetView* target = view->backBufferView();
            context->OMSetRenderTargets(1, &target, nullptr);
        }
        draw();
        EXPECT_EQ(view->present(0), S_OK);
        return testsupport::readCapturedFrame("captures", index).pixels;
    }

    // The brightest pixel of the picture's middle column, and of its left quarter's.
    static std::pair<int, int> boltAndBeside(const std::vector<uint32_t>& picture) {
        int bolt = 0, beside = 0;
        for (int y = 0; y < height; ++y) {
            bolt = std::max(bolt, brightness(picture.at(size_t(y) * width + width / 2)));
            beside = std::max(beside, brightness(picture.at(size_t(y) * width + width / 4)));
        }
        return {bolt, beside};
    }

    // The picture's pixel where the camera sees the world point.
    uint32_t pixelAt(const std::vector<uint32_t>& picture, const D3DXVECTOR3& point) const {
        D3DXVECTOR3 clip;
        D3DXVec3TransformCoord(&clip, &point, &view->getCamera()->viewProjection);
        const int x = std::clamp(int((clip.x * 0.5f + 0.5f) * width), 0, width - 1);
        const int y = std::clamp(int((0.5f - clip.y * 0.5f) * height), 0, height - 1);
        return picture.at(size_t(y) * width + size_t(x));
    }
    // The depth the camera gives the world point.
    float depthOf(const D3DXVECTOR3& point) const {
        D3DXVECTOR3 clip;
        D3DXVec3TransformCoord(&clip, &point, &view->getCamera()->viewProjection);
        return clip.z;
    }
    // Snow seen by a still camera at an engine time; the occlusion square lies far off, so
    // that no flake is sheltered.
    std::vector<uint32_t> snowAt(int index, uint32_t ms) {
        lookFrom(D3DXVECTOR3(0.0f, 10.0f, 0.0f), D3DXVECTOR3(0.0f, 10.0f, 30.0f), D3DXVECTOR3(0, 1, 0));
        if (!farSquare) {
            farSquare = QNL::Graphics::getInstance()->CreateConstantBuffer(16);
            const D3DXVECTOR4 farOff(1.0e5f, 1.0e5f, 128.0f, -128.0f);
            device()->updateBuffer(farSquare, &farOff, 1);
        }
        float bits = 0.0f;
        std::memcpy(&bits, &ms, sizeof bits);
        device()->SetEngineParams(0, D3DXVECTOR4(bits, 0.0f, 0.0f, 0.0f));
        return frame(index, 1.0f, [&] {
            device()->setBlendState(QNL::BlendAlpha);
            QNL::drawWeather(*device(), false, 20000, view->getDepthStencil(), QNL::RefPtr<QNL::Texture>(), farSquare);
        });
    }

    QNL::RefPtr<QNL::RenderView> view;
    QNL::RefPtr<QNL::DataBuffer> farSquare;
    std::vector<uint32_t> indices;
};

// A marker's record: its world matrix, a translation to the point, and the inverse.
QNL::DecalVertex markerAt(const D3DXVECTOR3& point) {
    QNL::DecalVertex record{};
    const D3DXVECTOR4 axes[3] = {{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f},
                                 {0.0f, 0.0f, 1.0f, 0.0f}};
    for (int row = 0; row < 3; ++row)
        record.v[row] = record.v[4 + row] = axes[row];
    record.v[3] = D3DXVECTOR4(point.x, point.y, point.z, 1.0f);
    record.v[7] = D3DXVECTOR4(-point.x, -point.y, -point.z, 1.0f);
    return record;
}

TEST_F(EffectsCapture, theBoltShowsAlongItsPointsAndDimsWithItsShowTime) {
    const auto [struck, besideStruck] = boltAndBeside(frame(0, 1.0f, 1.0f));
    EXPECT_GT(struck, 300);
    EXPECT_EQ(besideStruck, 0);
    const auto [fading, besideFading] = boltAndBeside(frame(1, 0.1f, 1.0f));
    EXPECT_GT(fading, 0);
    EXPECT_LT(fading, struck / 2);
    EXPECT_EQ(besideFading, 0);
}

TEST_F(EffectsCapture, theSceneInFrontHidesTheBolt) {
    EXPECT_EQ(boltAndBeside(frame(0, 1.0f, 0.0f)).first, 0);
}

// From 6 above, looking straight down at flat ground: the marker texture's ring (0.81 of the
// box's half size out) shows around the marker's point, and nothing at the point itself or
// outside the box.
TEST_F(EffectsCapture, aMarkerLiesAsARingOnTheGroundAroundItsPoint) {
    lookFrom(D3DXVECTOR3(0.0f, 6.0f, 0.0f), D3DXVECTOR3(0.0f, 0.0f, 0.0f), D3DXVECTOR3(0, 0, 1));
    const std::vector<QNL::DecalVertex> markers = {markerAt(D3DXVECTOR3(0.5f, 0.0f, -0.5f))};
    const std::vector<uint32_t> picture = frame(0, depthOf(D3DXVECTOR3(0, 0, 0)), [&] {
        device()->setBlendState(QNL::BlendAlpha);
        QNL::drawMarkers(*device(), markers, view->getDepthStencil());
    });
    for (const D3DXVECTOR3 onRing : {D3DXVECTOR3(1.31f, 0, -0.5f), D3DXVECTOR3(0.5f, 0, 0.31f),
                                     D3DXVECTOR3(-0.31f, 0, -0.5f), D3DXVECTOR3(0.5f, 0, -1.31f)})
        EXPECT_GT(brightness(pixelAt(picture, onRing)), 300) << onRing.x << "," << onRing.z;
    for (const D3DXVECTOR3 off :
         {D3DXVECTOR3(0.5f, 0, -0.5f), D3DXVECTOR3(2.0f, 0, -0.5f), D3DXVECTOR3(-1.5f, 0, 1.0f)})
        EXPECT_EQ(brightness(pixelAt(picture, off)), 0) << off.x << "," << off.z;
}

TEST_F(EffectsCapture, aMarkerWhoseBoxMissesTheGroundLaysNothing) {
    lookFrom(D3DXVECTOR3(0.0f, 6.0f, 0.0f), D3DXVECTOR3(0.0f, 0.0f, 0.0f), D3DXVECTOR3(0, 0, 1));
    const std::vector<QNL::DecalVertex> markers = {markerAt(D3DXVECTOR3(0.0f, 2.5f, 0.0f))};
    const std::vector<uint32_t> picture = frame(0, depthOf(D3DXVECTOR3(0, 0, 0)), [&] {
        device()->setBlendState(QNL::BlendAlpha);
        QNL::drawMarkers(*device(), markers, view->getDepthStencil());
    });
    ASSERT_FALSE(picture.empty());
    int brightest = 0;
    for (const uint32_t pixel : picture)
        brightest = std::max(brightest, brightness(pixel));
    EXPECT_EQ(brightest, 0);
}

// Snow seen by a still camera at two engine times half a second apart: the flakes have moved.
TEST_F(EffectsCapture, snowFallsWithTheEnginesTime) {
    const std::vector<uint32_t> first = snowAt(0, 1000);
    const std::vector<uint32_t> again = snowAt(1, 1000);
    const std::vector<uint32_t> later = snowAt(2, 1500);
    ASSERT_EQ(first.size(), size_t(width * height));
    ASSERT_EQ(later.size(), first.size());
    const int lit = int(std::count_if(first.begin(), first.end(), [](uint32_t p) { return brightness(p) > 0; }));
    EXPECT_GT(lit, width * height / 100);
    EXPECT_EQ(again, first);
    int moved = 0;
    for (size_t i = 0; i < first.size(); ++i)
        moved += first[i] != later[i];
    EXPECT_GT(moved, lit / 4);
}

// The snow's time wraps every 600 s: the flakes fall on through the wrap. A millisecond moves
// a flake by a fraction of a pixel, so that few pixels turn lit or dark, across the wrap as
// at any other time, where a jump to other places would turn about all the flakes' pixels.
TEST_F(EffectsCapture, snowFallsOnThroughTheWrapOfItsTime) {
    const auto turned = [](const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
        int count = 0;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i)
            count += (brightness(a[i]) > 0) != (brightness(b[i]) > 0);
        return count;
    };
    const std::vector<uint32_t> start = snowAt(0, 600000), afterStart = snowAt(1, 600001);
    const std::vector<uint32_t> beforeWrap = snowAt(2, 1199999), afterWrap = snowAt(3, 1200000);
    ASSERT_EQ(start.size(), size_t(width * height));
    const int lit = int(std::count_if(start.begin(), start.end(), [](uint32_t p) { return brightness(p) > 0; }));
    EXPECT_GT(lit, 40);
    EXPECT_LT(turned(start, afterStart), lit / 4);
    EXPECT_LT(turned(beforeWrap, afterWrap), lit / 4);
}

} // namespace effectscapture
