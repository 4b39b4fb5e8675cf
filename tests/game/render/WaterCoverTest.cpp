// The water patches that the land hides: the ground read around a patch and kept for a
// version of the heights, and the views that may leave a patch out (only those from which
// every ray to it comes out of the ground near it, well before it in depth).
#include <game/render/WaterCover.h>
#include <game/render/WaterPlane.h>

#include <engine/scene/Camera.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t landSize = 128;

// A plateau 3 high over the land's middle with a 0.5 bump at (50, 70), sea at -4 elsewhere.
std::vector<float> plateau() {
    std::vector<float> heights(size_t(landSize) * landSize, -4.0f);
    for (uint32_t z = 20; z < 108; ++z)
        for (uint32_t x = 20; x < 108; ++x)
            heights[x + z * landSize] = 3.0f;
    heights[50 + 70 * landSize] = 3.5f;
    return heights;
}

void look(QNL::Camera& camera, const D3DXVECTOR3& eye, const D3DXVECTOR3& target) {
    camera.lookAt(eye, target, D3DXVECTOR3(0, 1, 0));
    camera.setPerspective(43.0f, 16.0f / 9.0f, 0.5f);
}

TEST(WaterCover, theGroundOfAPatchIsItsReachsCornersKeptUntilTheHeightsVersionChanges) {
    std::vector<float> heights = plateau();
    QNL::WaterCover cover;
    QNL::WaterCover::Ground ground;
    ASSERT_TRUE(cover.groundOf(48, 64, heights.data(), landSize, 1, ground));
    EXPECT_FLOAT_EQ(ground.low, 3.0f);
    EXPECT_FLOAT_EQ(ground.high, 3.5f);
    EXPECT_FLOAT_EQ(ground.step, 0.5f);
    // A corner just inside the reach, then just outside it.
    heights[(48 - QNL::WaterCover::reach) + 64 * landSize] = -1.0f;
    heights[(48 + 16 + QNL::WaterCover::reach + 1) + 64 * landSize] = -9.0f;
    ASSERT_TRUE(cover.groundOf(48, 64, heights.data(), landSize, 1, ground));
    EXPECT_FLOAT_EQ(ground.low, 3.0f) << "kept for the same version";
    ASSERT_TRUE(cover.groundOf(48, 64, heights.data(), landSize, 2, ground));
    EXPECT_FLOAT_EQ(ground.low, -1.0f);
    EXPECT_FLOAT_EQ(ground.step, 4.0f);
    // Patches whose reach leaves the corners the terrain joins have no ground.
    for (const int32_t x0 : {-16, 0, 112, 128})
        EXPECT_FALSE(cover.groundOf(x0, 64, heights.data(), landSize, 2, ground)) << x0;
}

TEST(WaterCover, onlyViewsWhoseRaysComeOutOfTheGroundNearAndWellBeforeThePatchHideIt) {
    const std::vector<float> heights = plateau();
    QNL::WaterCover cover;
    QNL::WaterCover::Ground ground;
    ASSERT_TRUE(cover.groundOf(48, 64, heights.data(), landSize, 1, ground));
    QNL::WaterCover::Ground steep = ground;
    steep.step = 2.0f;
    // Level ground 3 high, and level ground a little over the waves.
    const QNL::WaterCover::Ground level{3.0f, 3.0f, 0.0f}, thin{0.6f, 0.6f, 0.0f};
    const struct {
        const char* what;
        D3DXVECTOR3 eye, target;
        const QNL::WaterCover::Ground& ground;
        bool hidden;
    } cases[] = {
        {"down from above", {56, 40, 60}, {56, 0, 75}, ground, true},
        {"the eye below the ground's top", {56, 3.2f, 40}, {56, 0, 72}, ground, false},
        {"low along the ground: rays run under it past the reach", {56, 6, 10}, {56, 0, 72}, ground, false},
        {"ground steeper than the rays", {56, 40, 60}, {56, 0, 75}, steep, false},
        {"thin ground near", {56, 20, 50}, {56, 0, 72}, thin, true},
        {"thin ground four times as far: depths too close", {56, 80, -16}, {56, 0, 72}, thin, false},
        {"straight down from just over it", {56, 10, 72}, {56, 0, 73}, level, true},
        {"level from there: the reach partly behind the eye", {56, 10, 72}, {56, 10, 200}, level, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QNL::Camera camera;
        look(camera, c.eye, c.target);
        EXPECT_EQ(QNL::WaterCover::hidden(camera, 48, 64, c.ground), c.hidden);
    }
    QNL::Camera flat;
    look(flat, {56, 40, 60}, {56, 0, 75});
    flat.setOrthographic(100.0f, 100.0f, 500.0f);
    EXPECT_FALSE(QNL::WaterCover::hidden(flat, 48, 64, ground)) << "only perspective views";
}

TEST(WaterPlane, runsWithoutThePatchesLeftOutKeepTheRestInOrderAndJoined) {
    namespace wp = QNL::waterplane;
    const std::vector<wp::IndexRun> runs = {{0, 16}, {40, 8}};
    const struct {
        const char* what;
        std::vector<uint32_t> left;
        std::vector<std::pair<uint32_t, uint32_t>> kept;
    } cases[] = {
        {"none", {}, {{0, 16}, {40, 8}}},
        {"a middle patch splits its run", {1}, {{0, 4}, {8, 8}, {40, 8}}},
        {"a whole run", {10, 11}, {{0, 16}}},
        {"the first patches", {0, 1, 2, 3, 10}, {{44, 4}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<wp::IndexRun> kept = wp::runsWithout(runs, [&](uint32_t patch) {
            return std::find(c.left.begin(), c.left.end(), patch) != c.left.end();
        });
        ASSERT_EQ(kept.size(), c.kept.size());
        for (size_t i = 0; i < kept.size(); ++i) {
            EXPECT_EQ(kept[i].first, c.kept[i].first);
            EXPECT_EQ(kept[i].count, c.kept[i].second);
        }
    }
}

} // namespace
