// The frame's light and decal jobs on a worker read the map's light list and removal queues
// while scripts, buildings and map tasks change them on other threads: every read holds the
// list's mutex (a race here is a ThreadSanitizer report, or a read of freed storage).
#include "tests/game/map/ResourceMapTestSupport.h"

#include <game/input/CameraManager.h>
#include <game/render/TiledLights.h>
#include <game/render/UpdateCullLights.h>
#include <game/render/WorldRenderer.h>
#include <game/world/Game.h>

#include <engine/scene/Camera.h>

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <thread>
#include <vector>

namespace gbufferjobsthreadstest {

using namespace QNL;

class GBufferJobsThreads : public restest::ResourceMapTest {
protected:
    GBufferJobsThreads() {
        // Looking along +z down on the land from its south edge: the whole land is in view.
        camera.lookAt(D3DXVECTOR3(32.0f, 40.0f, -20.0f), D3DXVECTOR3(32.0f, 0.0f, 32.0f), D3DXVECTOR3(0, 1, 0));
        camera.setPerspective(70.0f, 1.0f, 0.5f);
    }
    ~GBufferJobsThreads() override {
        decals.clear();
        visibleLights.clear();
        Game::instance().getCameraManager().camera.reset();
    }

    Camera camera;
};

TEST_F(GBufferJobsThreads, theLightJobCullsWhileTheMapAddsAndRemovesLights) {
    constexpr size_t kept = 24;
    std::atomic<bool> done{false};
    std::thread changer([&] {
        std::deque<ObjectUID> ids;
        for (int i = 0; i < 3000; ++i) {
            const float x = static_cast<float>(8 + i % 48);
            ids.push_back(map().addLight(D3DXVECTOR3(x, 1.0f, 30.0f), 3.0f, D3DXVECTOR3(1.0f, 0.8f, 0.5f), 0));
            if (ids.size() > kept) {
                map().removeLight(ids.front());
                ids.pop_front();
            }
            if (i % 7 == 0)
                map().setLightPosition(ids.back(), D3DXVECTOR3(x, 2.0f, 31.0f));
        }
        done = true;
    });
    uint64_t frames = 0;
    while (!done.load()) {
        updateCullLights(&camera, 16);
        EXPECT_LE(visibleLights.size(), kept + 1);
        ++frames;
    }
    changer.join();
    updateCullLights(&camera, 16);
    EXPECT_EQ(visibleLights.size(), kept) << "after " << frames << " frames";
}

TEST_F(GBufferJobsThreads, theDecalJobGathersMarkersWhileTasksQueueAndWorkRemovals) {
    std::vector<ObjectUID> trees;
    for (int i = 0; i < 32; ++i)
        trees.push_back(place("tree", 10.0f + static_cast<float>(i), 20.0f + static_cast<float>(i % 5))->getUID());
    std::atomic<bool> done{false};
    std::thread tasks([&] {
        for (int round = 0; round < 200; ++round) {
            // The player's tool marks the trees; woodcutters' tasks take them one by one.
            for (const ObjectUID uid : trees)
                map().addResourceToRemove(uid, round % 2 == 0);
            while (const GameResourceSource* source = map().popResourceToRemove()) {
                const ObjectUID uid = source->getUID();
                if (map().beginResourceRemove(uid))
                    map().endResourceRemove(uid, true);
            }
        }
        done = true;
    });
    uint64_t frames = 0;
    while (!done.load()) {
        buildDecals(&camera);
        EXPECT_LE(decals.size(), trees.size() * 2);
        ++frames;
    }
    tasks.join();
    for (const ObjectUID uid : trees)
        map().addResourceToRemove(uid, false);
    buildDecals(&camera);
    EXPECT_EQ(decals.size(), trees.size()) << "after " << frames << " frames";
}

} // namespace gbufferjobsthreadstest
