// The frame's birds job beside the step's height edits.
#include "tests/game/render/FlatLandFixture.h"

#include <game/render/BirdRender.h>
#include <game/render/Landscape.h>

#include <engine/scene/Camera.h>

#include <plat/d3dx.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace QNL;

namespace {

using BirdsBesideHeightEdits = flatland::FlatLandTest;

// The frame's birds job flies beside the step, which raises and lowers the land under the
// birds: each bird's new target stands on a height the land had (1 or 2 here), read whole
// (under ThreadSanitizer: without a race on the heights).
TEST_F(BirdsBesideHeightEdits, birdsChooseTargetsOverTheLandWhileTheStepEditsIt) {
    Landscape& land = makeLand();
    std::atomic<bool> edited{false};
    std::thread step([&] {
        for (int i = 0; i < 60; ++i)
            land.extrudeRect(0, 0, 63, 63, i % 2 ? -1.0f : 1.0f, -100.0f, 100.0f);
        edited = true;
    });
    std::vector<BirdRender::Bird> birds(8);
    for (size_t i = 0; i < birds.size(); ++i)
        birds[i].position = D3DXVECTOR3(20.0f + 3.0f * float(i), 60.0f, 30.0f);
    const Camera camera;
    int legs = 0;
    while (!edited || legs == 0)
        for (BirdRender::Bird& bird : birds) {
            // No time passes: the bird stays and starts a new leg.
            bird.legTimeMs = 0;
            BirdRender::update(bird, camera, 0);
            ++legs;
            const float target = bird.position.y + bird.direction.y;
            ASSERT_GE(target, 1.0f);
            ASSERT_LE(target, 51.0f);
        }
    step.join();
}

} // namespace
