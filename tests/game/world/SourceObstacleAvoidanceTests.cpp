// The static obstacles of a walking animal: the resource grids' sources with a collision
// radius (trees in the big grid, bushes in the small one) join the piles, each with its own
// radius, nearest edge first; sources without a radius, beyond the search radius or around
// the animal are not offered.
#include "tests/game/map/ResourceMapTestSupport.h"

#include <game/world/ResourceOut.h>

using namespace QNL;
using namespace QNL::livetest;

namespace {

class LiveObjectSourceObstaclesTest : public restest::ResourceMapTest {
protected:
    LiveObjectSourceObstaclesTest() {
        sources["tree"].collisionRadius = 0.6f;
        sources["bush"].collisionRadius = 0.3f;
        sources["stump"].collisionRadius = 0.0f;
    }

    AnimalConfig grazer = makeKind("grazer", "Grazer", false);
};

TEST_F(LiveObjectSourceObstaclesTest, treesAndBushesNearTheWayAreOfferedWithTheirOwnRadius) {
    PathfinderInfo* settings = map().getPathfinderInfo();
    settings->obstacleAvoidanceFlag = true;
    settings->obstacleStaticUpdateTimer = 1000;
    settings->obstacleStaticFindRadius = 5.0f;
    settings->obstacleStaticMax = 5;
    auto animal = makeAnimal(grazer, 20.0f, 20.0f);
    place("tree", 22.0f, 20.0f);
    place("bush", 20.0f, 22.5f);
    place("tree", 20.2f, 20.0f);  // the animal stands in its trunk
    place("stump", 21.0f, 21.0f); // no collision radius
    place("tree", 24.5f, 23.5f);  // in the search square, beyond its radius
    map().insertResourceOut(ResourceOut::create(D3DXVECTOR2(23.0f, 20.0f), {}));

    animal->refreshObstacles(1000);
    ASSERT_EQ(animal->getObstacles().size(), 4u);
    const PathAgent* agent = animal->getPathAgent();
    const struct {
        float x, y, radius;
    } expected[] = {{22.0f, 20.0f, 0.6f}, {20.0f, 22.5f, 0.3f}, {23.0f, 20.0f, 0.4f}};
    ASSERT_EQ(agent->staticObstacleCount, 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(agent->staticObstacles[i].position.x, expected[i].x) << i;
        EXPECT_FLOAT_EQ(agent->staticObstacles[i].position.y, expected[i].y) << i;
        EXPECT_FLOAT_EQ(agent->staticObstacles[i].radius, expected[i].radius) << i;
    }
}

} // namespace
