// The light list used as in a frame: scripts and buildings add, attach and remove lights on two
// threads while the renderer's culling moves the attached lights and walks the list. Every
// reader and writer holds the list's mutex, so nothing is touched unlocked and every light
// that is left follows its brush.
#include <engine/core/Log.h>
#include <engine/scene/BrushHandle.h>
#include <game/map/GameMap.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace QNL;

namespace {

TEST(MapLightsThreads, scriptsChangeTheListWhileTheRendererMovesAndWalksIt) {
    ASSERT_TRUE(openLogFile());
    GameMap::destroyInstance();
    GameMap& map = *GameMap::getInstance();
    auto block = std::make_unique<SceneBlocks>();
    block->reset();
    const uint16_t id = block->addBrush(nullptr);
    const BrushHandle brush(block.get(), id, 0);
    block->worlds[block->indexOfBrush(id)] = D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1);

    constexpr int rounds = 400;
    std::atomic<bool> stop{false};
    const auto churn = [&map, &brush](std::vector<ObjectUID>& kept) {
        for (int i = 0; i < rounds; ++i) {
            const ObjectUID uid = map.addLight(D3DXVECTOR3(0, 0, 0), 5.0f, D3DXVECTOR3(1, 1, 1), i);
            map.attachLight(uid, brush, D3DXVECTOR3(0, 1, 0));
            if (i % 2)
                map.removeLight(uid);
            else
                kept.push_back(uid);
        }
    };
    std::vector<ObjectUID> keptA, keptB;
    std::thread scripts([&] { churn(keptA); });
    std::thread buildings([&] { churn(keptB); });
    std::thread renderer([&] {
        while (!stop.load()) {
            map.updateAttachedLights();
            size_t seen = 0;
            map.visitLights([&seen](LightObject& light) {
                light.time += 16;
                ++seen;
            });
            (void)seen;
        }
    });
    scripts.join();
    buildings.join();
    stop = true;
    renderer.join();

    map.updateAttachedLights();
    ObjectUID previous = 0;
    size_t count = 0;
    map.visitLights([&](const LightObject& light) {
        EXPECT_GT(light.getUID(), previous);
        previous = light.getUID();
        EXPECT_EQ(light.position, D3DXVECTOR3(10, 21, 30));
        ++count;
    });
    EXPECT_EQ(count, keptA.size() + keptB.size());
    GameMap::destroyInstance();
}

} // namespace
