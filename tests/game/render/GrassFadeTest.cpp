// Which grass blocks the frame leaves undrawn as making no triangle: a block judged faded must
// hold no root where the blade shader's fades leave a blade above its cut, and a block judged
// out of the view no blade that reaches inside the view's sides.
#include <game/render/GrassBlocks.h>

#include <gtest/gtest.h>

#include <plat/d3dx.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// The blade shader's height of the tallest blade (noise 1) at a root, for the grass byte.
float shaderBladeHeight(const D3DXVECTOR3& root, const D3DXVECTOR3& eye, float blockSize,
                        const QNL::GrassBladeFade& fade, uint8_t grass) {
    const float across = std::hypot(root.x - eye.x, root.z - eye.z);
    const float ring = std::clamp((6.5f - across / blockSize) * 0.5f, 0.0f, 1.0f);
    const float distance = std::max(std::hypot(across, root.y - eye.y), 0.01f);
    const float thin = std::min(fade.width, fade.height) * fade.pixelScale / distance;
    const float t = std::clamp(thin - 1.0f, 0.0f, 1.0f);
    return float(grass) / 255.0f * fade.height * 1.4f * ring * t * t * (3.0f - 2.0f * t);
}

// The tallest blade over a grid of roots on the block's square and height range.
float tallestBladeOf(const QNL::GrassBlock& block, const QNL::GrassHeightRange& roots, const D3DXVECTOR3& eye,
                     const QNL::GrassBladeFade& fade, uint8_t grass) {
    float tallest = 0.0f;
    constexpr int steps = 32;
    for (int i = 0; i <= steps; ++i)
        for (int j = 0; j <= steps; ++j)
            for (int k = 0; k <= 4; ++k) {
                const D3DXVECTOR3 root(float(block.x0) + float(block.size) * float(i) / steps,
                                       roots.lowest + (roots.highest - roots.lowest) * float(k) / 4.0f,
                                       float(block.z0) + float(block.size) * float(j) / steps);
                tallest = std::max(tallest, shaderBladeHeight(root, eye, float(block.size), fade, grass));
            }
    return tallest;
}

TEST(GrassFade, aBlockIsLeftOutOnlyWhenNoRootCanMakeABladeAboveTheCut) {
    // The main view's scale (720 lines, the game's 43 degrees) and a shadow cascade's.
    D3DXMATRIX perspective{};
    perspective._22 = 2.5346f;
    perspective._34 = 1.0f;
    D3DXMATRIX orthographic{};
    orthographic._22 = 0.01f;
    orthographic._44 = 1.0f;
    const float view = QNL::grassPixelScale(perspective, 720.0f), cascade = QNL::grassPixelScale(orthographic, 4096.0f);
    EXPECT_FLOAT_EQ(view, 0.5f * 720.0f * 2.5346f);
    EXPECT_FLOAT_EQ(cascade, 0.5f * 1080.0f * 2.5346f);
    const QNL::GrassBladeFade fine{0.024f, 0.8f, view}, fineShadow{0.024f, 0.8f, cascade}, broad{0.56f, 0.56f, view};
    const QNL::GrassHeightRange flat{0.0f, 1.0f};
    const struct {
        const char* name;
        QNL::GrassBlock block;
        D3DXVECTOR3 eye;
        QNL::GrassBladeFade fade;
        uint8_t grass;
        bool faded;
    } cases[] = {
        {"fine blades 26 m below the eye, thinner than a pixel", {264, 576, 8}, {279.7f, 26.7f, 585.0f}, fine, 255, true},
        {"the same blades in a cascade, a pixel and more wide", {264, 576, 8}, {279.7f, 26.7f, 585.0f}, fineShadow, 255, false},
        {"the same blades under the eye at 3 m", {264, 576, 8}, {268.0f, 4.0f, 580.0f}, fine, 255, false},
        {"broad blades 26 m below the eye", {256, 576, 16}, {279.7f, 26.7f, 585.0f}, broad, 255, false},
        {"a block wholly beyond 6.5 block sizes", {384, 576, 16}, {279.7f, 5.0f, 585.0f}, broad, 255, true},
        {"a block reaching inside 6.5 block sizes", {368, 576, 16}, {279.7f, 5.0f, 585.0f}, broad, 255, false},
        {"fine blades near the thin fade, tall grass", {264, 576, 8}, {270.0f, 18.0f, 580.0f}, fine, 255, false},
        {"the same with grass too low to pass the cut", {264, 576, 8}, {270.0f, 18.0f, 580.0f}, fine, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool faded = QNL::grassBlockFadedOut(c.block, flat, c.eye, c.fade, c.grass);
        EXPECT_EQ(faded, c.faded);
        if (faded)
            EXPECT_LE(tallestBladeOf(c.block, flat, c.eye, c.fade, c.grass), 0.01f);
        else
            EXPECT_GT(tallestBladeOf(c.block, flat, c.eye, c.fade, c.grass), 0.01f);
    }
}

TEST(GrassFade, theRootsHighestGroundCountsAndNoNumberFadesNothing) {
    const QNL::GrassBladeFade fine{0.024f, 0.8f, 912.5f};
    const QNL::GrassBlock block{264, 576, 8};
    const D3DXVECTOR3 eye(268.0f, 30.0f, 580.0f);
    // Flat ground 29 m below the eye fades the blades; a hill in the block up to 27 m does not.
    EXPECT_TRUE(QNL::grassBlockFadedOut(block, {0.0f, 1.0f}, eye, fine, 255));
    EXPECT_FALSE(QNL::grassBlockFadedOut(block, {0.0f, 27.0f}, eye, fine, 255));
    EXPECT_GT(tallestBladeOf(block, {0.0f, 27.0f}, eye, fine, 255), 0.01f);
    EXPECT_FALSE(QNL::grassBlockFadedOut(block, {0.0f, 1.0f}, D3DXVECTOR3(NAN, 30.0f, 580.0f), fine, 255));
    EXPECT_FALSE(QNL::grassBlockFadedOut(block, {NAN, NAN}, eye, fine, 255));
}

TEST(GrassFade, aBlockOutsideTheViewsSidesIsLeftOutUnlessABladeLeansIn) {
    // Sides at x = 0 and 100, z = 0 and 100; near and far planes that hold only y 40 to 50.
    QNL::Frustum view;
    view.addPlane(1.0f, 0.0f, 0.0f, 0.0f);
    view.addPlane(-1.0f, 0.0f, 0.0f, 100.0f);
    view.addPlane(0.0f, 0.0f, 1.0f, 0.0f);
    view.addPlane(0.0f, 0.0f, -1.0f, 100.0f);
    view.addPlane(0.0f, 1.0f, 0.0f, -40.0f);
    view.addPlane(0.0f, -1.0f, 0.0f, 50.0f);
    view.testInside = 1;
    const QNL::GrassHeightRange ground{0.0f, 1.0f};
    const struct {
        const char* name;
        QNL::GrassBlock block;
        float lean;
        bool reaches;
    } cases[] = {
        {"inside, below the near and far planes' slab", {10, 10, 16}, 0.5f, true},
        {"4 m left of the view", {-20, 10, 16}, 0.5f, false},
        {"1 m left, the blades leaning half a metre", {-17, 10, 16}, 0.5f, false},
        {"1 m left, the blades leaning a metre", {-17, 10, 16}, 1.0f, true},
        {"1 m beyond the far side", {60, 101, 16}, 0.5f, false},
        {"straddling a corner", {95, 95, 16}, 0.5f, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QNL::grassBladesReachView(c.block, ground, view, 1.4f, c.lean, 0.28f), c.reaches);
    }
    // A view of fewer than four planes or of the inverted test keeps every block.
    QNL::Frustum inverted = view;
    inverted.testInside = 0;
    QNL::Frustum few;
    few.addPlane(1.0f, 0.0f, 0.0f, 0.0f);
    for (const QNL::Frustum* other : {&inverted, &few})
        EXPECT_TRUE(QNL::grassBladesReachView({-200, 10, 16}, ground, *other, 1.4f, 0.5f, 0.28f));
}

} // namespace
