// The decal list of a frame: one ground marker for each resource queued for removal, then for
// each being removed, found in either grid and in front of the camera.
#include "tests/game/map/ResourceMapTestSupport.h"

#include <game/input/CameraManager.h>
#include <game/render/WorldRenderer.h>
#include <game/world/Game.h>
#include <game/terrain/HeightMap.h>

#include <engine/scene/Camera.h>

#include <gtest/gtest.h>

namespace {

using namespace QNL;

class DecalsTest : public restest::ResourceMapTest {
protected:
    DecalsTest() {
        // Looking along +z, down on the land from its south edge.
        camera.lookAt(D3DXVECTOR3(32.0f, 30.0f, -10.0f), D3DXVECTOR3(32.0f, 0.0f, 30.0f), D3DXVECTOR3(0, 1, 0));
        camera.setPerspective(60.0f, 1.0f, 0.5f);
    }
    ~DecalsTest() override {
        decals.clear();
        // The world's session made the game's camera: later frames of the program follow none.
        Game::instance().getCameraManager().camera.reset();
    }

    Camera camera;
};

TEST_F(DecalsTest, markersFollowTheQueueThenTheRemovalsInWorkAndSkipWhatIsNotInView) {
    decals.assign(3, DecalVertex{});
    buildDecals(&camera);
    EXPECT_TRUE(decals.empty()) << "nothing marked: the last frame's markers are gone";

    const ObjectUID tree = place("tree", 30.0f, 20.0f)->getUID();
    const ObjectUID herb = place("herb", 36.0f, 24.0f)->getUID();
    const ObjectUID mined = place("rock", 26.0f, 30.0f)->getUID();
    const ObjectUID behind = place("stump", 32.0f, 2.0f)->getUID();
    ASSERT_TRUE(map().beginResourceRemove(mined));
    // An id no grid holds gives nothing; the stump lies behind a camera turned round.
    map().resourcesToRemove = {herb, 987654u, behind, tree};
    camera.lookAt(D3DXVECTOR3(32.0f, 30.0f, 10.0f), D3DXVECTOR3(32.0f, 0.0f, 30.0f), D3DXVECTOR3(0, 1, 0));
    camera.setPerspective(60.0f, 1.0f, 0.5f);
    buildDecals(&camera);

    const struct {
        float x, z;
    } expected[] = {{36.0f, 24.0f}, {30.0f, 20.0f}, {26.0f, 30.0f}};
    ASSERT_EQ(decals.size(), 3u);
    HeightMap& heights = map().getLandscape()->getHeightMap();
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const DecalVertex& d = decals[i];
        const float h = heights.getHeight(expected[i].x, expected[i].z);
        EXPECT_EQ(d.v[0], D3DXVECTOR4(1, 0, 0, 0));
        EXPECT_EQ(d.v[3], D3DXVECTOR4(expected[i].x, h, expected[i].z, 1.0f));
        EXPECT_EQ(d.v[7], D3DXVECTOR4(-expected[i].x, -h, -expected[i].z, 1.0f));
        EXPECT_EQ(d.v[8], D3DXVECTOR4(0, 0, 0, 0));
    }
}

} // namespace
