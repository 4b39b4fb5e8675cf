// The vertex-cache order of triangle lists: what is refused, what is kept, and that the order
// found misses a vertex cache less than a scattered one.
#include <engine/scene/VCacheOpt.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <deque>
#include <random>
#include <vector>

namespace {

using QNL::VCacheOpt;

// A grid of n x n quads, two triangles each, in a scattered order.
std::vector<int32_t> scatteredGrid(int n) {
    std::vector<std::array<int32_t, 3>> triangles;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const int32_t a = y * (n + 1) + x, b = a + 1, c = a + n + 1, d = c + 1;
            triangles.push_back({a, b, c});
            triangles.push_back({b, d, c});
        }
    std::mt19937 random(3);
    std::shuffle(triangles.begin(), triangles.end(), random);
    std::vector<int32_t> indices;
    for (const auto& t : triangles)
        indices.insert(indices.end(), t.begin(), t.end());
    return indices;
}

// Vertices fetched per triangle through a first-in first-out cache of 16 entries.
double missesPerTriangle(const std::vector<int32_t>& indices) {
    std::deque<int32_t> cache;
    int misses = 0;
    for (int32_t v : indices) {
        if (std::find(cache.begin(), cache.end(), v) != cache.end())
            continue;
        ++misses;
        cache.push_back(v);
        if (cache.size() > 16)
            cache.pop_front();
    }
    return double(misses) / double(indices.size() / 3);
}

std::vector<std::array<int32_t, 3>> sortedTriangles(const std::vector<int32_t>& indices) {
    std::vector<std::array<int32_t, 3>> triangles;
    for (size_t i = 0; i < indices.size(); i += 3)
        triangles.push_back({indices[i], indices[i + 1], indices[i + 2]});
    std::sort(triangles.begin(), triangles.end());
    return triangles;
}

TEST(VCacheOpt, listsWithoutValidIndicesAreRefusedUnchanged) {
    const struct {
        std::vector<int32_t> indices;
        int32_t triangles;
        int result;
    } cases[] = {
        {{-1, -2, -3}, 1, VCacheOpt::resultNothingToDo},
        {{0, 1, 2, 2, -1, 0}, 2, VCacheOpt::resultNegativeIndex},
        {{0, 1, 2}, 0, VCacheOpt::resultNothingToDo},
    };
    for (const auto& c : cases) {
        std::vector<int32_t> indices = c.indices;
        EXPECT_EQ(VCacheOpt::optimize(indices.data(), c.triangles), c.result);
        EXPECT_EQ(indices, c.indices);
    }
}

TEST(VCacheOpt, theTrianglesAreKeptAndMissTheCacheLessOften) {
    const std::vector<int32_t> scattered = scatteredGrid(24);
    std::vector<int32_t> ordered = scattered;
    ASSERT_EQ(VCacheOpt::optimize(ordered.data(), int32_t(ordered.size() / 3)), VCacheOpt::resultOk);
    // The same triangles, each with its indices in their own order.
    EXPECT_EQ(sortedTriangles(ordered), sortedTriangles(scattered));
    const double before = missesPerTriangle(scattered), after = missesPerTriangle(ordered);
    EXPECT_GT(before, 1.5);
    EXPECT_LT(after, 0.8);
}

} // namespace
