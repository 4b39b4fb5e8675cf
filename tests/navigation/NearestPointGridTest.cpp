// The nearest-point grid gives, bit for bit, the least squared distance a loop over every
// point finds: sets on lines, on the box's edges, duplicated, huge, tiny, single and empty,
// queries inside, on and far outside the box.
#include "Navigation/NearestPointGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

using QNL::NearestPointGrid;

namespace {

using Points = std::vector<D3DXVECTOR2>;

float bruteLeast(const Points& points, const D3DXVECTOR2& query) {
    float least = std::numeric_limits<float>::infinity();
    for (const D3DXVECTOR2& p : points)
        least = std::min(least, (p.x - query.x) * (p.x - query.x) + (p.y - query.y) * (p.y - query.y));
    return least;
}

// Every query against the grid and the loop; stops at the first that differs in a bit.
void expectSameAsLoop(const Points& points, const Points& queries) {
    const NearestPointGrid grid(points);
    for (const D3DXVECTOR2& q : queries) {
        const float want = bruteLeast(points, q), got = grid.leastSquaredDistance(q);
        ASSERT_EQ(std::memcmp(&want, &got, sizeof(float)), 0)
            << "query (" << q.x << ", " << q.y << ") of " << points.size() << " points: " << got << " for "
            << want;
    }
}

Points lattice(int columns, int rows, float step, float x0, float y0) {
    Points out;
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i)
            out.emplace_back(x0 + static_cast<float>(i) * step, y0 + static_cast<float>(j) * step);
    return out;
}

// Queries on every point, on the cell edges between them, and around and far outside the box.
Points probesOf(const Points& points) {
    Points out;
    if (points.empty()) {
        out.emplace_back(0.0f, 0.0f);
        return out;
    }
    float minX = points[0].x, maxX = minX, minY = points[0].y, maxY = minY;
    for (const D3DXVECTOR2& p : points) {
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
        out.push_back(p);
    }
    const float w = maxX - minX, h = maxY - minY, far = std::max({w, h, 1.0f}) * 3.0f;
    for (int i = -2; i <= 10; ++i)
        for (int j = -2; j <= 10; ++j)
            out.emplace_back(minX + w * static_cast<float>(i) / 8.0f,
                             minY + h * static_cast<float>(j) / 8.0f);
    for (const D3DXVECTOR2& d : {D3DXVECTOR2(-far, 0.0f), D3DXVECTOR2(far, 0.0f), D3DXVECTOR2(0.0f, -far),
                                 D3DXVECTOR2(0.0f, far), D3DXVECTOR2(far, far), D3DXVECTOR2(-far, far)})
        out.emplace_back(minX + d.x, minY + d.y);
    return out;
}

TEST(NearestPointGrid, edgeCaseSetsGiveTheLoopsLeastBitForBit) {
    Points duplicates(50, D3DXVECTOR2(3.25f, -7.5f));
    duplicates.emplace_back(4.0f, -7.5f);
    Points mixed = lattice(8, 8, 1e-20f, 0.0f, 0.0f);
    mixed.emplace_back(1e6f, -1e6f);
    Points uneven = lattice(6, 6, 0.001f, 100.0f, 100.0f);
    for (int i = 0; i < 30; ++i)
        uneven.emplace_back(static_cast<float>(i) * 37.0f, -500.0f);
    const struct {
        std::string name;
        Points points;
    } cases[] = {
        {"empty", {}},
        {"single point", {D3DXVECTOR2(1.5f, 2.5f)}},
        {"few points in one cell", lattice(4, 4, 2.0f, -3.0f, 5.0f)},
        {"duplicates", duplicates},
        {"all identical", Points(80, D3DXVECTOR2(-1.0f, 9.0f))},
        {"horizontal line", lattice(100, 1, 0.75f, -20.0f, 4.0f)},
        {"vertical line", lattice(1, 100, 0.75f, 4.0f, -20.0f)},
        {"lattice on cell edges", lattice(20, 20, 1.0f, 0.0f, 0.0f)},
        {"wide flat lattice", lattice(200, 2, 1.0f, 0.0f, 0.0f)},
        {"huge coordinates", lattice(12, 12, 1e37f, -6e37f, -6e37f)},
        {"squares overflowing", lattice(10, 10, 3e37f, -1.5e38f, -1.5e38f)},
        {"tiny coordinates", lattice(12, 12, 1e-21f, 1e-20f, -1e-20f)},
        {"denormal spacing", lattice(10, 10, 1e-44f, 0.0f, 0.0f)},
        {"tiny cluster and a far point", mixed},
        {"dense cluster and a far row", uneven},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectSameAsLoop(c.points, probesOf(c.points));
    }
}

TEST(NearestPointGrid, randomSetsGiveTheLoopsLeastBitForBit) {
    std::mt19937 random(20261230u);
    const auto uniform = [&random](float lo, float hi) {
        return lo + (hi - lo) * static_cast<float>(random() >> 8) * (1.0f / 16777216.0f);
    };
    for (int round = 0; round < 300; ++round) {
        const size_t count = static_cast<size_t>(random() % 600);
        const int shape = round % 4;
        const float scale =
            std::vector<float>{1.0f, 1000.0f, 1e-3f, 4096.0f}[static_cast<size_t>(round / 4 % 4)];
        Points points;
        for (size_t i = 0; i < count; ++i) {
            switch (shape) {
            case 0: // spread over a square
                points.emplace_back(uniform(-scale, scale), uniform(-scale, scale));
                break;
            case 1: // a few tight clusters
                points.emplace_back(static_cast<float>(i % 3) * scale + uniform(0.0f, scale * 0.01f),
                                    static_cast<float>(i % 5) * scale + uniform(0.0f, scale * 0.01f));
                break;
            case 2: // cell centres of a map, many at equal distances
                points.emplace_back(std::floor(uniform(0.0f, 64.0f)) + 0.5f,
                                    std::floor(uniform(0.0f, 64.0f)) + 0.5f);
                break;
            default: // a thin band
                points.emplace_back(uniform(-scale, scale), uniform(0.0f, scale * 1e-4f));
            }
        }
        Points queries = probesOf(points);
        for (int i = 0; i < 200; ++i)
            queries.emplace_back(uniform(-2.0f * scale, 2.0f * scale), uniform(-2.0f * scale, 2.0f * scale));
        for (int i = 0; i < 100; ++i)
            queries.emplace_back(std::floor(uniform(-8.0f, 72.0f)) + 0.5f, std::floor(uniform(-8.0f, 72.0f)));
        SCOPED_TRACE("round " + std::to_string(round));
        expectSameAsLoop(points, queries);
    }
}

} // namespace
