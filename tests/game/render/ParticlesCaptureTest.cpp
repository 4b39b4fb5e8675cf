// The map's particles on the headless device, captured as presented: a burning building's
// flames, a heated building's smoke and a burst of dust, drawn by the map's particle pass
// with its shaders; the smoke takes the sky's light, the flames glow by night as by day.
#include "tests/engine/render/RenderTestSupport.h"
#include "tests/support/BuildingModelTestSupport.h"
#include "tests/support/CaptureTestSupport.h"
#include "tests/support/TestFiles.h"

#include <game/input/CameraManager.h>
#include <game/map/GameMap.h>
#include <game/render/RenderStates.h>
#include <game/render/RenderTargets.h>
#include <game/world/Game.h>

#include <engine/core/RandomScope.h>
#include <engine/core/RandomStream.h>
#include <engine/render/RenderView.h>
#include <engine/scene/Camera.h>
#include <engine/scene/Emitter.h>
#include <engine/scene/SceneBuffers.h>

#include <plat/testing/config.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>
#include <utility>

using namespace QNL;

namespace {

constexpr int captureWidth = 160, captureHeight = 120;

// The sky records of a clear noon and of a moonlit night, as the map's script makes them.
SunParams skyRecord(bool day) {
    SunParams record{};
    record.sunDir = D3DXVECTOR4(0.3f, day ? -0.9f : 0.9f, 0.3f, 0.0f);
    record.moonDir = record.sunDir;
    record.sunColor = day ? D3DXVECTOR4(2.2f, 2.07f, 1.98f, 0.0f) : D3DXVECTOR4(0.0f, 0.0f, 0.0f, 0.0f);
    record.ambientColor = day ? D3DXVECTOR4(0.3f, 0.32f, 0.36f, 1.0f) : D3DXVECTOR4(0.01f, 0.012f, 0.02f, 1.0f);
    record.moonColor = day ? D3DXVECTOR4(0.0f, 0.0f, 0.0f, 1.0f) : D3DXVECTOR4(0.015f, 0.0175f, 0.025f, 1.0f);
    return record;
}

// The screen rectangle of an emitter's particle box: left, top, right, bottom.
std::array<int, 4> screenBox(const Emitter& emitter, const Camera& camera) {
    const EmitterBounds box = emitter.getBounds();
    int left = captureWidth, right = -1, top = captureHeight, bottom = -1;
    for (int corner = 0; corner < 8; ++corner) {
        const D3DXVECTOR3 point((corner & 1) ? box.boxMax.x : box.boxMin.x, (corner & 2) ? box.boxMax.y : box.boxMin.y,
                                (corner & 4) ? box.boxMax.z : box.boxMin.z);
        D3DXVECTOR3 clip;
        D3DXVec3TransformCoord(&clip, &point, &camera.viewProjection);
        const int x = int((clip.x * 0.5f + 0.5f) * captureWidth), y = int((0.5f - clip.y * 0.5f) * captureHeight);
        left = std::max(0, std::min(left, x));
        right = std::min(captureWidth - 1, std::max(right, x));
        top = std::max(0, std::min(top, y));
        bottom = std::min(captureHeight - 1, std::max(bottom, y));
    }
    return {left, top, right, bottom};
}

class ParticlesCapture : public modeltest::BuildingModelWorld {
protected:
    void SetUp() override {
        Graphics::destroyInstance();
        plat::testing::gfx::setLatency(1);
        plat::testing::setConfig("BRK_D3D_CAPTURE", "particlecaptures");
        std::filesystem::remove_all("particlecaptures");
        std::filesystem::create_directories("particlecaptures");
        test::writeFile("shaders/particle.hlsl",
                        testsupport::readFile(BRK_SOURCE_DIR "/data/shaders/particle.hlsl"));
        testsupport::copyShaderIncludes(BRK_SOURCE_DIR "/data/shaders");
        // Puffs of 64 x 64 RGBA texels, none of them black.
        const std::string puff = rendertest::makeDds(64, 64, 1, "DX10", 28, 64 * 64 * 4);
        for (const char* name :
             {"textures/Smoke-diffa.DDS", "textures/Smoke01-diffa.DDS", "textures/Dust-diffa.dds"})
            test::writeFile(name, puff);
        writeModelPrefabs("<pivot name=\"Smoke_1\" pos=\"1 2 0\" size=\"0.5 0.5 0.5\"/>"
                          "<pivot name=\"Fire_1\" pos=\"0 1 0\" size=\"2 1 3\"/>",
                          "capturefire");
        config = modelConfig("PlainHouse", 2, 2, "capturefire");

        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = rendertest::windowProc;
        windowClass.lpszClassName = L"ParticlesCaptureWindow";
        RegisterClassExW(&windowClass);
        window = CreateWindowExW(0, L"ParticlesCaptureWindow", L"particles", WS_POPUP, 0, 0, captureWidth,
                                 captureHeight, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        device()->init();
        view = Graphics::getInstance()->createView(window, captureWidth, captureHeight);
        ASSERT_TRUE(view);
        createRenderStates();
        sky = Graphics::getInstance()->CreateConstantBuffer(sizeof(SunParams));
        ASSERT_TRUE(sky);
        bindSky(skyRecord(true));
    }
    // A burning building at (burnX, 20) and a heated one at (heatX, 20), their emitters on.
    std::pair<std::shared_ptr<Building>, std::shared_ptr<Building>> burningAndHeated(float burnX, float heatX) {
        std::shared_ptr<Building> burning = placeBuilt(&config, burnX, 20.0f);
        std::shared_ptr<Building> heated = placeBuilt(&config, heatX, 20.0f);
        burning->updateModel();
        heated->updateModel();
        burning->startFire();
        heated->heatingTimer = 5000;
        burning->updateEmitters();
        heated->updateEmitters();
        return {burning, heated};
    }
    // The sky record at slot 4 of the pixel stage, as the frame binds it.
    void bindSky(const SunParams& record) {
        device()->updateBuffer(sky, &record, 1);
        device()->PSBindConstants(4, sky);
    }
    // The map's particles drawn from the camera over black, the capture of frame index.
    std::vector<uint32_t> drawParticles(Camera& camera, int index) {
        const boost::shared_ptr<RenderDevice>& rd = device();
        view->clear(rd, D3DXVECTOR4(0, 0, 0, 1));
        view->applyCamera(rd, &camera);
        rd->setBlendState(BlendOpaque);
        rd->setRasterState(RasterNoCull);
        rd->setDepthStencilState(DepthLessWrite, 0);
        rd->setDefaultSamplers();
        GameMap::getInstance()->renderEmitters(*rd, camera);
        EXPECT_EQ(view->present(0), S_OK);
        return capturetest::readCapture(*rd, "particlecaptures", index, captureWidth, captureHeight);
    }
    void TearDown() override {
        // The emitters hold the textures and buffers of this graphics object.
        releaseWorld();
        sky.reset();
        EXPECT_EQ(particlesVB.usedCount(), 0u) << "the emitters gave their buffers back";
        // The world's session made the game's camera: later frames of the program follow none.
        Game::instance().getCameraManager().camera.reset();
        view.reset();
        releaseRenderStates();
        Graphics::destroyInstance();
        DestroyWindow(window);
        plat::testing::resetConfig();
        plat::testing::clearFaults();
        for (const char* folder : {"particlecaptures", "shaders", "textures"})
            std::filesystem::remove_all(folder);
    }
    const boost::shared_ptr<RenderDevice>& device() { return Graphics::getInstance()->getDevice(0); }

    BuildingConfig config;
    HWND window = nullptr;
    RefPtr<RenderView> view;
    RefPtr<DataBuffer> sky;
};

bool particleLit(uint32_t pixel) {
    return (pixel & 0x00FFFFFFu) != 0;
}

TEST_F(ParticlesCapture, flamesSmokeAndDustShowWhereTheyRise) {
    // The particles are spread by this thread's own stream: one seed gives the same picture
    // whatever the tests before this one drew and whatever other threads draw meanwhile from
    // the C library's generator, which the emitters use without a stream.
    RandomStream draws(1);
    const RandomScope scope(draws);
    // A worker's job drawing while the emitters are made, as one an earlier test posted may.
    std::thread([] {
        for (int i = 0; i < 6; ++i)
            std::rand();
    }).join();
    // Far apart, so that each emitter's screen rectangle holds only its own particles.
    const auto [burning, heated] = burningAndHeated(12.0f, 38.0f);
    GameMap& map = *GameMap::getInstance();
    // Born in the first step, the flames and the smoke grow and show in the second.
    map.updateEmitter(6000);
    map.updateEmitter(1500);
    map.emitBuildDust(3.0f, 3.0f, 0.0f, 25.0f, 8.0f);

    Camera* camera = view->getCamera();
    camera->lookAt(D3DXVECTOR3(25, 10, -14), D3DXVECTOR3(25, 2, 18), D3DXVECTOR3(0, 1, 0));
    camera->setPerspective(60.0f, float(captureWidth) / captureHeight, 0.5f);
    const std::array<const Emitter*, 3> emitters{burning->emitter, heated->emitter, map.getDustEmitter()};
    std::array<std::array<int, 4>, 3> boxes;
    for (size_t i = 0; i < emitters.size(); ++i)
        boxes[i] = screenBox(*emitters[i], *camera);
    for (size_t i = 0; i < boxes.size(); ++i)
        for (size_t j = i + 1; j < boxes.size(); ++j)
            ASSERT_TRUE(boxes[i][2] < boxes[j][0] || boxes[j][2] < boxes[i][0] || boxes[i][3] < boxes[j][1] ||
                        boxes[j][3] < boxes[i][1])
                << "the screen rectangles of emitters " << i << " and " << j << " overlap";
    const boost::shared_ptr<RenderDevice>& rd = device();
    view->clear(rd, D3DXVECTOR4(0, 0, 0, 1));
    view->applyCamera(rd, camera);
    rd->setBlendState(BlendOpaque);
    rd->setRasterState(RasterNoCull);
    rd->setDepthStencilState(DepthLessWrite, 0);
    rd->setDefaultSamplers();
    rd->resetDrawCalls();
    map.renderEmitters(*rd, *camera);
    EXPECT_EQ(rd->getDrawCalls(), 3) << "the dust, then the two buildings' emitters";
    EXPECT_EQ(view->present(0), S_OK);
    const std::vector<uint32_t> pixels =
        capturetest::readCapture(*rd, "particlecaptures", 0, captureWidth, captureHeight);
    ASSERT_EQ(pixels.size(), size_t(captureWidth) * captureHeight);

    // Each emitter shows within the screen rectangle of its particles' box.
    const char* const names[] = {"flames", "smoke", "dust"};
    for (size_t i = 0; i < boxes.size(); ++i) {
        const auto [left, top, right, bottom] = boxes[i];
        int litInBox = 0;
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x)
                litInBox += particleLit(pixels[size_t(y) * captureWidth + x]) ? 1 : 0;
        EXPECT_GT(litInBox, 10) << names[i] << " " << left << ".." << right << " x " << top << ".." << bottom;
    }
    // Nothing but particles is drawn: the sky corners stay black.
    EXPECT_FALSE(particleLit(pixels[0]));
    EXPECT_FALSE(particleLit(pixels[captureWidth - 1]));
    const long litPixels = std::count_if(pixels.begin(), pixels.end(), particleLit);
    EXPECT_GT(litPixels, 200);
    EXPECT_LT(litPixels, long(pixels.size()) / 2);
}

// The sum of the red, green and blue bytes of the pixels in a rectangle.
long brightnessIn(const std::vector<uint32_t>& pixels, const std::array<int, 4>& box) {
    long sum = 0;
    for (int y = box[1]; y <= box[3]; ++y)
        for (int x = box[0]; x <= box[2]; ++x) {
            const uint32_t pixel = pixels[size_t(y) * captureWidth + x];
            sum += long(pixel & 0xFFu) + long((pixel >> 8) & 0xFFu) + long((pixel >> 16) & 0xFFu);
        }
    return sum;
}

TEST_F(ParticlesCapture, smokeFollowsTheSkyLightWhileFlamesGlow) {
    RandomStream draws(2);
    const RandomScope scope(draws);
    // Far apart, so that each emitter's screen rectangle holds only its own particles.
    const auto [burning, heated] = burningAndHeated(12.0f, 38.0f);
    // Born in the first step, the particles grow and show in the second.
    GameMap::getInstance()->updateEmitter(6000);
    GameMap::getInstance()->updateEmitter(1500);

    Camera* camera = view->getCamera();
    camera->lookAt(D3DXVECTOR3(25, 10, -14), D3DXVECTOR3(25, 2, 18), D3DXVECTOR3(0, 1, 0));
    camera->setPerspective(60.0f, float(captureWidth) / captureHeight, 0.5f);
    const std::array<int, 4> smokeBox = screenBox(*heated->emitter, *camera);
    const std::array<int, 4> flameBox = screenBox(*burning->emitter, *camera);
    ASSERT_LT(flameBox[2], smokeBox[0]) << "the flames left of the smoke";

    bindSky(skyRecord(true));
    const std::vector<uint32_t> day = drawParticles(*camera, 0);
    bindSky(skyRecord(false));
    const std::vector<uint32_t> night = drawParticles(*camera, 1);
    ASSERT_EQ(day.size(), size_t(captureWidth) * captureHeight);
    ASSERT_EQ(night.size(), day.size());

    const long smokeDay = brightnessIn(day, smokeBox), smokeNight = brightnessIn(night, smokeBox);
    // The night's light is some sixtieth of the day's; the presented bytes are gamma-encoded,
    // so the smoke's come to about a seventh.
    EXPECT_GT(smokeDay, 1000);
    EXPECT_LT(smokeNight * 4, smokeDay) << "day " << smokeDay << ", night " << smokeNight;
    // The flames give their own light.
    const long flamesDay = brightnessIn(day, flameBox), flamesNight = brightnessIn(night, flameBox);
    EXPECT_GT(flamesDay, 1000);
    EXPECT_EQ(flamesNight, flamesDay);
}

} // namespace
