// The frame's particle pass draws the buildings' emitters while the step, on another thread,
// places burning buildings (their emitters made and set), switches a standing building
// between smoke and flames, advances the emitters, and takes buildings out for good.
#include "tests/engine/render/RenderTestSupport.h"
#include "tests/support/BuildingModelTestSupport.h"
#include "tests/support/TestFiles.h"

#include <engine/scene/Camera.h>
#include <engine/scene/Emitter.h>
#include <game/map/GameMap.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace QNL;

namespace {

class MapEmittersThreadsTest : public modeltest::BuildingModelWorld {
protected:
    void SetUp() override {
        Graphics::destroyInstance();
        plat::testing::gfx::setLatency(1);
        test::writeFile("shaders/particle.hlsl",
                        testsupport::readFile(BRK_SOURCE_DIR "/data/shaders/particle.hlsl"));
        testsupport::copyShaderIncludes(BRK_SOURCE_DIR "/data/shaders");
        const std::string puff = rendertest::makeDds(8, 8, 1, "DX10", 28, 8 * 8 * 4);
        for (const char* name : {"textures/Smoke-diffa.DDS", "textures/Smoke01-diffa.DDS"})
            test::writeFile(name, puff);
        writeModelPrefabs("<pivot name=\"Smoke_1\" pos=\"1 2 0\" size=\"0.5 0.5 0.5\"/>"
                          "<pivot name=\"Fire_1\" pos=\"0 1 0\" size=\"2 1 3\"/>",
                          "threadfire");
        config = modelConfig("PlainHouse", 2, 2, "threadfire");
        device()->init();
        camera.lookAt(D3DXVECTOR3(30, 10, -6), D3DXVECTOR3(30, 2, 20), D3DXVECTOR3(0, 1, 0));
        camera.setPerspective(60.0f, 4.0f / 3.0f, 0.5f);
    }
    void TearDown() override {
        // The emitters hold buffers and textures of this graphics object.
        releaseWorld();
        Graphics::destroyInstance();
        plat::testing::clearFaults();
        for (const char* folder : {"shaders", "textures"})
            std::filesystem::remove_all(folder);
    }
    const boost::shared_ptr<RenderDevice>& device() { return Graphics::getInstance()->getDevice(0); }

    std::shared_ptr<Building> burning(float x) {
        std::shared_ptr<Building> building = placeBuilt(&config, x, 24.0f);
        building->updateModel();
        building->startFire();
        building->updateEmitters();
        return building;
    }

    BuildingConfig config;
    Camera camera;
};

TEST_F(MapEmittersThreadsTest, theParticlePassDrawsWhileTheStepChangesBuildingsAndEmitters) {
    GameMap& map = *GameMap::getInstance();
    const std::shared_ptr<Building> standing = placeBuilt(&config, 30.0f, 20.0f);
    standing->updateModel();
    standing->enableSmoke(true);
    map.updateEmitter(1000);
    ASSERT_GT(standing->emitter->getParticleCount(), 0u);
    // The device draws on this thread only: the step runs on another, as on the workers. A
    // pass follows each change of the step, as frames do, and overlaps the next ones.
    std::atomic<bool> stepping{true};
    std::atomic<int> passes{0}, changes{0};
    std::thread step([&] {
        while (passes == 0)
            std::this_thread::yield();
        for (int round = 0; round < 40; ++round) {
            // An insertion may move the list's storage; each new emitter is made and set.
            std::vector<std::shared_ptr<Building>> added;
            for (int i = 0; i < 4; ++i) {
                added.push_back(burning(22.0f + 4.0f * static_cast<float>(i)));
                ++changes;
            }
            // Another mode rewrites the standing emitter's colours, volume and place.
            if (round % 2 == 0)
                standing->enableFire(true);
            else
                standing->enableSmoke(true);
            map.updateEmitter(500);
            ++changes;
            // Out of the list, then the last share: the emitter goes with its building.
            for (std::shared_ptr<Building>& one : added) {
                map.removeBuilding(one.get());
                one.reset();
                ++changes;
            }
        }
        stepping = false;
    });
    RenderDevice& rd = *device();
    int passesWithoutStanding = 0;
    while (stepping) {
        const int seen = changes;
        rd.resetDrawCalls();
        map.renderEmitters(rd, camera);
        passesWithoutStanding += rd.getDrawCalls() == 0 ? 1 : 0;
        ++passes;
        while (stepping && changes == seen)
            std::this_thread::yield();
    }
    step.join();
    // The standing building's particles were drawn by every pass.
    EXPECT_EQ(passesWithoutStanding, 0);
    EXPECT_EQ(map.getBuildings().size(), 1u);
}

} // namespace
