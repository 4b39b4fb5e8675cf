// The bird flocks: sized to the land, made afresh by every set-up, flying their legs by the
// game-time step (standing still while the game is paused) and never lost to a leg of length 0.
#include "tests/game/world/LiveWorldTestSupport.h"

#include <engine/scene/Camera.h>
#include <game/render/CrowRender.h>
#include <game/render/GullRender.h>

#include <cmath>
#include <cstdlib>
#include <vector>

using namespace QNL;
using namespace QNL::livetest;

namespace {

bool finite(const D3DXVECTOR3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

class MapBirdsTest : public LiveWorldTest {
protected:
    MapBirdsTest() {
        for (const char* kind : {"crow", "gull"})
            testsupport::writeCharacter(kind, std::string("birds/") + kind + ".prefab", {{"root"}, {"wing", 0, 0.5f, 0, 0}},
                                        testsupport::namedClips({{"fly", 1.0f}}));
    }
    ~MapBirdsTest() override {
        CrowRender::releaseInstance();
        GullRender::releaseInstance();
        GameTime::getInstance()->frameStep = 0;
        GameTime::getInstance()->frameTime = 0;
        std::srand(1);
    }
    GameMap& map() { return *GameMap::getInstance(); }
};

TEST_F(MapBirdsTest, flocksAreSizedToTheLandAndMadeAfresh) {
    struct Case {
        uint32_t side;
        size_t birds;
    };
    for (const Case c : {Case{32, 0}, Case{64, 1}, Case{512, 64}}) {
        SCOPED_TRACE(c.side);
        testsupport::setLandHeights(c.side, {});
        map().initBirds();
        map().initBirds();
        EXPECT_EQ(CrowRender::liveCount(), 1);
        EXPECT_EQ(GullRender::liveCount(), 1);
        EXPECT_EQ(CrowRender::getInstance()->birds.size(), c.birds);
        EXPECT_EQ(GullRender::getInstance()->birds.size(), c.birds);
        for (const BirdRender::Bird& bird : CrowRender::getInstance()->birds) {
            ASSERT_TRUE(bird.character);
            EXPECT_GE(bird.position.y, 5.0f);
            EXPECT_LE(bird.position.y, 5.0f + 127.0f / 3.0f + 0.01f);
            EXPECT_LT(bird.position.x, static_cast<float>(c.side));
        }
    }
}

TEST_F(MapBirdsTest, birdsFlyTheirLegByTheGameTimeStep) {
    // Paused, at normal and at double speed, with the same real frame time.
    struct Case {
        uint64_t gameStepMs;
        float flownSeconds;
    };
    for (const Case c : {Case{0, 0.0f}, Case{50, 0.05f}, Case{100, 0.1f}}) {
        SCOPED_TRACE(c.gameStepMs);
        std::srand(1);
        map().initBirds();
        ASSERT_EQ(CrowRender::getInstance()->birds.size(), 1u);
        Camera camera;
        camera.lookAt(D3DXVECTOR3(30, 40, 30), D3DXVECTOR3(30, 0, 31), D3DXVECTOR3(0, 1, 0));
        GameTime* clock = GameTime::getInstance();
        clock->frameStep = c.gameStepMs;
        clock->frameTime = 50;
        // The first update only chooses a leg (the bird had none).
        jobUpdateBirds(&camera);
        BirdRender::Bird& crow = CrowRender::getInstance()->birds.front();
        const D3DXVECTOR3 start = crow.position;
        const D3DXVECTOR3 leg = crow.direction;
        ASSERT_GT(crow.legTimeMs, 100);
        jobUpdateBirds(&camera);
        const D3DXVECTOR3 moved = crow.position - start;
        EXPECT_NEAR(moved.x, leg.x * crow.speed * c.flownSeconds, 1e-4f);
        EXPECT_NEAR(moved.z, leg.z * crow.speed * c.flownSeconds, 1e-4f);
        EXPECT_EQ(crow.character->viewerPosition, D3DXVECTOR3(30, 40, 30));
        EXPECT_FLOAT_EQ(crow.character->getWorldMatrix()._41, crow.position.x);
        EXPECT_FLOAT_EQ(crow.character->getWorldMatrix()._43, crow.position.z);
    }
}

TEST_F(MapBirdsTest, aLegOfLengthZeroLeavesTheBirdWhereItIs) {
    // A seed whose first two draws send the target off the low map edges, clamped to (0, 0).
    unsigned seed = 1;
    int third = 0;
    for (;; ++seed) {
        std::srand(seed);
        const int first = std::rand(), second = std::rand();
        third = std::rand();
        if (first % 31 < 15 && second % 31 < 15)
            break;
    }
    const float ground = std::max(map().getHeightMap().getHeight(0.0f, 0.0f), 0.3f);
    BirdRender::Bird bird;
    bird.position = D3DXVECTOR3(0.0f, static_cast<float>(third % 50) + ground, 0.0f);
    Camera camera;
    std::srand(seed);
    BirdRender::update(bird, camera, 16);
    EXPECT_EQ(bird.direction, D3DXVECTOR3(0, 0, 0));
    for (int frame = 0; frame < 5; ++frame)
        BirdRender::update(bird, camera, 16);
    EXPECT_TRUE(finite(bird.position));
    EXPECT_TRUE(std::isfinite(bird.speed));
}

TEST_F(MapBirdsTest, aLegToGroundBeyondAnyRealHeightLeavesTheBirdWhereItIs) {
    // Heights a save or a script may hold: a leg of a length whose milliseconds overflow a
    // 32-bit count, and one whose squared length is beyond a float.
    for (const float ground : {1e12f, 3e38f}) {
        SCOPED_TRACE(ground);
        testsupport::setLandHeights(64, std::vector<float>(64 * 64, ground));
        BirdRender::Bird bird;
        bird.position = D3DXVECTOR3(30.0f, 10.0f, 30.0f);
        Camera camera;
        for (int frame = 0; frame < 3; ++frame) {
            BirdRender::update(bird, camera, 16);
            EXPECT_EQ(bird.position, D3DXVECTOR3(30.0f, 10.0f, 30.0f));
            EXPECT_EQ(bird.legTimeMs, 0);
            EXPECT_EQ(bird.speed, 0.0f);
        }
    }
}

} // namespace
