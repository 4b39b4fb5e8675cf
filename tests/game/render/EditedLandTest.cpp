// The terrain patches a view draws after the heights under them were edited, and the birds
// choosing their targets beside the step's height edits. Headless: the landscape's CPU side
// only.
#include <game/map/GameMap.h>
#include <game/render/BirdRender.h>
#include <game/render/Landscape.h>
#include <game/terrain/HeightMap.h>

#include <engine/scene/Camera.h>

#include <plat/d3dx.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

using namespace QNL;

namespace {

class LandscapeEditedPatches : public ::testing::Test {
protected:
    void TearDown() override { GameMap::destroyInstance(); }

    // Flat ground at height 1, its patches built.
    Landscape& makeLand() {
        GameMap* map = GameMap::getInstance();
        map->createLandscape(128, 7, 0);
        Landscape& land = *map->getLandscape();
        std::vector<float>& heights = land.getHeightMap().getHeights();
        std::fill(heights.begin(), heights.end(), 1.0f);
        land.init();
        return land;
    }

    static bool shows(Landscape& land, const Camera& camera, const Landscape::Patch& patch) {
        const std::vector<std::shared_ptr<Landscape::Patch>> shown = land.visiblePatches(camera);
        return std::any_of(shown.begin(), shown.end(), [&](const auto& p) { return p.get() == &patch; });
    }
};

// A view along the ground at the height of a hill raised near the first patch's corner: the
// flat ground lies below the view, the hill's top inside it.
TEST_F(LandscapeEditedPatches, aPatchWhoseGroundAnEditRaisedIntoTheViewIsDrawn) {
    const struct {
        const char* edit;
        std::function<void(Landscape&)> raise;
    } cases[] = {
        {"setCellHeight", [](Landscape& land) { land.setCellHeight(11, 11, 21.0f); }},
        {"extrudeRect", [](Landscape& land) { land.extrudeRect(10, 10, 12, 12, 20.0f, -100.0f, 100.0f); }},
        {"setHeightRect", [](Landscape& land) { land.setHeightRect(10, 10, 12, 12, std::vector<float>(9, 21.0f)); }},
    };
    for (const auto& c : cases) {
        Landscape& land = makeLand();
        Camera camera;
        camera.lookAt(D3DXVECTOR3(11.0f, 25.0f, -20.0f), D3DXVECTOR3(11.0f, 25.0f, 11.0f), D3DXVECTOR3(0, 1, 0));
        camera.setPerspective(30.0f, 1.0f, 0.5f);
        const Landscape::Patch& corner = *land.patches[0];
        ASSERT_FALSE(shows(land, camera, corner)) << c.edit << ": the flat ground lies below the view";
        c.raise(land);
        EXPECT_TRUE(shows(land, camera, corner)) << c.edit;
        EXPECT_GE(corner.boxMax[1], 21.0f) << c.edit;
        // Patches the edit's cells do not reach keep their boxes.
        EXPECT_EQ(land.patches[3]->boxMax[1], 1.0f) << c.edit;
        GameMap::destroyInstance();
    }
    // A corner on the edge two patches share lies in both boxes.
    Landscape& land = makeLand();
    land.setCellHeight(64, 11, 21.0f);
    land.visiblePatches(Camera());
    EXPECT_EQ(land.patches[0]->boxMax[1], 21.0f);
    EXPECT_EQ(land.patches[1]->boxMax[1], 21.0f);
    EXPECT_EQ(land.patches[2]->boxMax[1], 1.0f);
}

// The frame's birds job flies beside the step, which raises and lowers the land under the
// birds: each bird's new target stands on a height the land had (1 or 2 here), read whole
// (under ThreadSanitizer: without a race on the heights).
TEST_F(LandscapeEditedPatches, birdsChooseTargetsOverTheLandWhileTheStepEditsIt) {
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
