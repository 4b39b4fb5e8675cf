// A footprint made from numbers a script may pass: no number gives the empty area, and far
// away or huge ones give cell bounds held where they convert and count.
#include <game/actions/BuildingArea.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

using namespace QNL;

namespace buildingareatests {

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();
constexpr int32_t reach = 16777216;

TEST(BuildingAreaTest, CornersThatAreNoNumberGiveTheEmptyArea) {
    struct Case {
        const char* what;
        float x, z, width, length, angle;
    };
    const Case cases[] = {
        {"centre x NaN", nan, 5.0f, 2.0f, 2.0f, 0.0f},   {"centre z infinite", 5.0f, -inf, 2.0f, 2.0f, 0.0f},
        {"angle NaN", 5.0f, 5.0f, 2.0f, 2.0f, nan},      {"angle infinite", 5.0f, 5.0f, 2.0f, 2.0f, inf},
        {"width infinite", 5.0f, 5.0f, inf, 2.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const BuildingArea area = BuildingArea::oriented(D3DXVECTOR2(c.x, c.z), c.width, c.length, c.angle);
        EXPECT_TRUE(area.isEmpty());
        EXPECT_EQ(area.x0, 0);
        EXPECT_EQ(area.x1, -1);
        EXPECT_EQ(area.y0, 0);
        EXPECT_EQ(area.y1, -1);
        EXPECT_FALSE(area.containCell(5, 5));
        EXPECT_FALSE(area.containPoint(D3DXVECTOR2(5.0f, 5.0f)));
        // Kept as given: a box of no number lies in no map.
        const D3DXVECTOR2 low = area.getPtMin(), high = area.getPtMax();
        EXPECT_FALSE(low.x >= 0.0f && low.y >= 0.0f && high.x <= 512.0f && high.y <= 512.0f);
    }
    const BuildingArea four(D3DXVECTOR2(0.0f, 0.0f), D3DXVECTOR2(0.0f, 2.0f), D3DXVECTOR2(nan, 0.0f),
                            D3DXVECTOR2(2.0f, 2.0f));
    EXPECT_TRUE(four.isEmpty());
}

TEST(BuildingAreaTest, FarOrHugeCornersGiveBoundsHeldWithinReach) {
    struct Case {
        const char* what;
        float x, z, width, length;
        int32_t x0, y0, x1, y1;
        bool containsOrigin;
    };
    const Case cases[] = {
        {"far beyond the land", 1e20f, 3e9f, 2.0f, 2.0f, reach, reach, reach - 1, reach - 1, false},
        {"far before the land", -1e20f, -3e9f, 2.0f, 2.0f, -reach, -reach, -reach - 1, -reach - 1, false},
        {"huge about the origin", 0.0f, 0.0f, 1e9f, 4e9f, -reach, -reach, reach - 1, reach - 1, true},
        {"an ordinary one", 10.0f, 20.0f, 3.0f, 2.0f, 8, 19, 11, 20, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const BuildingArea area = BuildingArea::oriented(D3DXVECTOR2(c.x, c.z), c.width, c.length, 0.0f);
        EXPECT_FALSE(area.isEmpty());
        EXPECT_EQ(area.x0, c.x0);
        EXPECT_EQ(area.y0, c.y0);
        EXPECT_EQ(area.x1, c.x1);
        EXPECT_EQ(area.y1, c.y1);
        EXPECT_EQ(area.containCell(0, 0), c.containsOrigin);
    }
}

// A footprint of size 0, or with its corners in a line, has no inside: it holds no point of the
// land, and a cell only where its corners lie.
TEST(BuildingAreaTest, AFootprintWithoutAreaHoldsNoPoint) {
    struct Case {
        const char* what;
        BuildingArea area;
    };
    const Case cases[] = {
        {"size 0", BuildingArea::oriented(D3DXVECTOR2(10.5f, 10.5f), 0.0f, 0.0f, 0.0f)},
        {"width 0", BuildingArea::oriented(D3DXVECTOR2(10.5f, 10.5f), 0.0f, 4.0f, 0.7f)},
        {"corners in a line", BuildingArea(D3DXVECTOR2(10.5f, 10.5f), D3DXVECTOR2(11.5f, 10.5f),
                                           D3DXVECTOR2(12.5f, 10.5f), D3DXVECTOR2(13.5f, 10.5f))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const D3DXVECTOR2& point : {D3DXVECTOR2(500.0f, 500.0f), D3DXVECTOR2(10.5f, 10.5f), D3DXVECTOR2(0.0f, 0.0f)})
            EXPECT_FALSE(c.area.containPoint(point)) << point.x << ", " << point.y;
        EXPECT_FALSE(c.area.containCell(300, 300));
        EXPECT_FALSE(c.area.containCell(0, 0));
    }
    // A turned footprint with an area keeps its inside.
    const BuildingArea turned = BuildingArea::oriented(D3DXVECTOR2(10.0f, 10.0f), 2.0f, 2.0f, 0.7f);
    EXPECT_TRUE(turned.containPoint(D3DXVECTOR2(10.0f, 10.0f)));
    EXPECT_FALSE(turned.containPoint(D3DXVECTOR2(500.0f, 500.0f)));
}

} // namespace buildingareatests
