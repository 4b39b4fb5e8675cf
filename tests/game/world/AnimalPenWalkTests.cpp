// The pen walk of a domestic animal in houses of several sizes: its target keeps 2 m off the
// house's edges around the centre, and a house of 4 m or less, with no room beyond those
// margins, keeps the animal in the middle.
#include "LiveWorldTestSupport.h"

#include <vector>

using namespace QNL;
using namespace QNL::livetest;

namespace {

class AnimalPenWalkTest : public LiveWorldTest {
protected:
    AnimalConfig grazer = makeKind("grazer", "Grazer", false);
};

TEST_F(AnimalPenWalkTest, theWalkTargetKeepsTwoMetresOffTheEdgesOfAHouseOfEachSize) {
    struct Case {
        int32_t width, length;
        // Offsets of the target from the centre along x and y: lowest and highest.
        float lowX, highX, lowY, highY;
    };
    const Case cases[] = {
        {10, 10, -3.0f, 3.0f, -3.0f, 3.0f},
        {5, 5, -0.5f, 0.5f, -0.5f, 0.5f},
        {4, 4, 0.0f, 1.0f, 0.0f, 1.0f},
        {4, 8, 0.0f, 1.0f, -2.0f, 2.0f},
        {3, 3, 0.5f, 1.5f, 0.5f, 1.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " by " + std::to_string(c.length));
        auto house = makeHouse(30.0f, 30.0f);
        house->widthCells = c.width;
        house->lengthCells = c.length;
        auto animal = makeAnimal(grazer, 30.0f, 30.0f);
        animal->setHouse(house.get());
        for (int i = 0; i < 60; ++i) {
            animal->clearAllTasks();
            animal->planTasks();
            std::vector<OccupiedPoint> points;
            animal->getOccupiedPoints(points);
            ASSERT_EQ(points.size(), 2u) << "one walk queued";
            EXPECT_GE(points[1].x - 30.0f, c.lowX - 1e-4f);
            EXPECT_LE(points[1].x - 30.0f, c.highX + 1e-4f);
            EXPECT_GE(points[1].y - 30.0f, c.lowY - 1e-4f);
            EXPECT_LE(points[1].y - 30.0f, c.highY + 1e-4f);
        }
        animal->dropHouse();
    }
}

} // namespace
