// The height generation on the GPU: the constants from the map code, heights equal to a CPU
// port of the shader over the same Perlin tables, an island inside a border of water, the
// shader kept per size, and the stop on a size the thread groups cannot cover.
#include "HeightMapGpuTestSupport.h"

#include "tests/support/LogMessages.h"

#include <engine/core/Log.h>
#include <engine/material/ComputeShader.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using hgputest::HeightMapGpuTest;
using testsupport::logHas;

// The CPU port of shaders/cs_height.hlsl, over the texels of the two Perlin textures.
class HgpuGenReference {
public:
    HgpuGenReference() : perm(QNL::perlinPixelBytes), grad(QNL::perlinPixelBytes) {
        QNL::buildPerlinPermData(perm.data());
        QNL::buildPerlinGradData(grad.data());
    }

    std::vector<float> heights(uint32_t width, const float (&c)[8]) const {
        std::vector<float> out(size_t(width) * width);
        for (uint32_t y = 0; y < width; ++y)
            for (uint32_t x = 0; x < width; ++x)
                out[size_t(y) * width + x] = height(width, c, x, y);
        return out;
    }

private:
    static float saturate(float v) { return std::min(std::max(v, 0.0f), 1.0f); }

    void gradient(float hash, float& gx, float& gy) const {
        const uint8_t* texel = &grad[size_t(hash) * 4];
        gx = float(texel[0]) / 255.0f * 2.0f - 1.0f;
        gy = float(texel[1]) / 255.0f * 2.0f - 1.0f;
    }

    float perlin(float px, float py) const {
        const float cx = std::floor(px), cy = std::floor(py);
        const float fx = px - cx, fy = py - cy;
        const int ix = int(cx) & 255, iy = int(cy) & 255;
        const uint8_t* h = &perm[(size_t(iy) * 256 + ix) * 4];
        const float ux = fx * fx * fx * (fx * (fx * 6.0f - 15.0f) + 10.0f);
        const float uy = fy * fy * fy * (fy * (fy * 6.0f - 15.0f) + 10.0f);
        float gx, gy;
        gradient(h[0], gx, gy);
        const float n00 = gx * fx + gy * fy;
        gradient(h[1], gx, gy);
        const float n01 = gx * fx + gy * (fy - 1.0f);
        gradient(h[2], gx, gy);
        const float n10 = gx * (fx - 1.0f) + gy * fy;
        gradient(h[3], gx, gy);
        const float n11 = gx * (fx - 1.0f) + gy * (fy - 1.0f);
        const float nx0 = n00 + (n10 - n00) * ux;
        const float nx1 = n01 + (n11 - n01) * ux;
        return nx0 + (nx1 - nx0) * uy;
    }

    float fractal(float mx, float my, float period, float ox, float oy, float detail) const {
        float sum = 0.0f, amplitude = 0.5f, frequency = 1.0f / period;
        for (int octave = 0; octave < 6; ++octave) {
            sum += perlin(mx * frequency + ox, my * frequency + oy) * amplitude;
            ox += 37.0f;
            oy += 17.0f;
            frequency *= detail + 0.3f;
            amplitude *= 0.5f;
        }
        return sum;
    }

    float height(uint32_t width, const float (&c)[8], uint32_t x, uint32_t y) const {
        const float mx = float(x), my = float(y);
        const float ox = c[0] * 256.0f, oy = c[0] * 158.0f + 31.0f;
        const float shape = fractal(mx, my, 150.0f, ox, oy, c[2]);
        const float relief = fractal(mx, my, 60.0f, ox + 71.0f, oy + 13.0f, c[2]);
        const float px = (mx + 0.5f) * (2.0f / float(width)) - 1.0f;
        const float py = (my + 0.5f) * (2.0f / float(width)) - 1.0f;
        const float radius = std::sqrt(px * px + py * py) + shape * 0.35f;
        const float land = saturate((0.62f - radius) * (1.0f / 0.25f));
        const float elevation = land * (c[3] + 0.3f + shape * 0.8f + relief * 0.6f) -
                                (1.0f - land) * (0.3f + std::fabs(shape) * 0.2f);
        const float ridge = 1.0f - std::fabs(perlin(mx * (1.0f / 150.0f) + oy + 101.0f, my * (1.0f / 150.0f) + ox + 101.0f));
        const float range = saturate(perlin(mx * (1.0f / 400.0f) + ox + 53.0f, my * (1.0f / 400.0f) + oy + 53.0f) * 2.0f + 0.4f);
        const float inland = saturate(elevation * 4.0f);
        return std::max(elevation, 0.0f) * 12.0f + std::min(elevation, 0.0f) * 20.0f +
               ridge * ridge * range * inland * c[1] * 3.0f;
    }

    std::vector<uint8_t> perm, grad;
};

// The land samples joined (side by side) to the land sample (x, y), and all land samples.
void hgpuGenIsland(const QNL::HeightMap& map, int x, int y, size_t& island, size_t& allLand) {
    const int n = map.getSize();
    std::vector<bool> seen(size_t(n) * n, false);
    std::vector<std::pair<int, int>> open{{x, y}};
    seen[size_t(y) * n + x] = true;
    island = 0;
    while (!open.empty()) {
        const auto [px, py] = open.back();
        open.pop_back();
        ++island;
        const int next[4][2] = {{px - 1, py}, {px + 1, py}, {px, py - 1}, {px, py + 1}};
        for (const auto& q : next)
            if (map.getSample(q[0], q[1]) > 0.0f && !seen[size_t(q[1]) * n + q[0]]) {
                seen[size_t(q[1]) * n + q[0]] = true;
                open.push_back({q[0], q[1]});
            }
    }
    allLand = size_t(std::count_if(map.getHeights().begin(), map.getHeights().end(), [](float h) { return h > 0.0f; }));
}

TEST(HeightMapGenerationConstants, followTheMapCodeAndTheMountainsSetting) {
    const struct {
        uint32_t code;
        int32_t mountains;
        float expected[8];
    } cases[] = {
        {305419896u, 2, {0.33776855f, 16.0f, 1.5015625f, 0.2140625f, 0, 0, 0, 0}},
        {0u, 0, {0.0f, 4.0f, 1.4f, 0.2f, 0, 0, 0, 0}},
        {0u, 5, {0.0f, 4.0f, 1.4f, 0.2f, 0, 0, 0, 0}},
        {0u, 1, {0.0f, 8.0f, 1.4f, 0.2f, 0, 0, 0, 0}},
        {0xFFFFFFFFu, -1, {0.9999847f, 4.0f, 1.898046875f, 0.39921875f, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        QNL::HeightMap map(16, c.code, c.mountains);
        float constants[8];
        map.fillGenerationConstants(constants);
        for (int i = 0; i < 8; ++i)
            EXPECT_NEAR(constants[i], c.expected[i], 1e-6f) << "code " << c.code << " m" << c.mountains << " [" << i << "]";
    }
}

TEST_F(HeightMapGpuTest, generatedHeightsMatchTheCpuPortOfTheShaderAndFormAnIsland) {
    const HgpuGenReference reference;
    const struct {
        uint32_t size, code;
        int32_t mountains;
    } cases[] = {{512, 305419896u, 2}, {1024, 2654435769u, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        QNL::HeightMap map(c.size, c.code, c.mountains);
        map.generate(rd);
        float constants[8];
        map.fillGenerationConstants(constants);
        const std::vector<float> expected = reference.heights(c.size, constants);
        const std::vector<float>& heights = map.getHeights();
        ASSERT_EQ(heights.size(), expected.size());
        size_t mismatches = 0, first = 0;
        for (size_t i = 0; i < heights.size(); ++i)
            if (!(std::fabs(heights[i] - expected[i]) <= 1e-3f + 1e-4f * std::fabs(expected[i])) && mismatches++ == 0)
                first = i;
        EXPECT_EQ(mismatches, 0u) << "first at " << first % c.size << "," << first / c.size << ": " << heights[first]
                                  << " vs " << expected[first];
        // The texture and the array agree after the read-back.
        EXPECT_EQ(readFloats(map.getHeightTexture()), heights);

        // Water within 48 samples of every edge (a coast nearer than twice the landing area
        // is refused), mostly land in the middle.
        const int n = int(c.size);
        float highestBorder = -1e9f;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                if (std::min(std::min(x, y), std::min(n - 1 - x, n - 1 - y)) < 48)
                    highestBorder = std::max(highestBorder, map.getSample(x, y));
        EXPECT_LT(highestBorder, 0.0f);
        size_t land = 0, centre = 0;
        for (int y = n * 3 / 8; y < n * 5 / 8; ++y)
            for (int x = n * 3 / 8; x < n * 5 / 8; ++x, ++centre)
                land += map.getSample(x, y) > 0.0f;
        EXPECT_GT(land * 2, centre);
        // The island around the middle holds most of the land, as the landing search wants.
        int mx = n / 2, my = n / 2;
        while (map.getSample(mx, my) <= 0.0f && mx < n * 5 / 8)
            ++mx;
        size_t island = 0, allLand = 0;
        hgpuGenIsland(map, mx, my, island, allLand);
        EXPECT_GT(island * 2, allLand);
        EXPECT_GT(*std::max_element(heights.begin(), heights.end()), 5.0f);
    }
}

TEST_F(HeightMapGpuTest, regeneratingKeepsTheShaderPerSizeAndGivesTheSameHeights) {
    QNL::HeightMap map(512, 7u, 1);
    map.generate(rd);
    const std::vector<float> first = map.getHeights();
    const QNL::RefPtr<QNL::ComputeShader> shader = map.getHeightShader();
    ASSERT_TRUE(shader);
    EXPECT_EQ(shader->name, "CS HeightMap512");
    const QNL::RefPtr<QNL::Texture> texture = map.getHeightTexture();
    std::fill(map.getHeights().begin(), map.getHeights().end(), 0.0f);
    map.generate(rd);
    EXPECT_EQ(map.getHeights(), first);
    EXPECT_EQ(map.getHeightShader().get(), shader.get());
    EXPECT_EQ(map.getHeightTexture().get(), texture.get());
    // Another code at the same size gives other heights.
    map.init(512, 8u, 1);
    map.generate(rd);
    EXPECT_NE(map.getHeights(), first);

    // A new size compiles anew and remakes the textures at that size.
    map.init(1024, 7u, 1);
    map.generate(rd);
    ASSERT_TRUE(map.getHeightShader());
    EXPECT_EQ(map.getHeightShader()->name, "CS HeightMap1024");
    D3D11_TEXTURE2D_DESC desc{};
    map.getHeightTexture()->getDesc(&desc);
    EXPECT_EQ(desc.Width, 1024u);
    EXPECT_EQ(desc.Height, 1024u);
    map.createStagingTexture()->getDesc(&desc);
    EXPECT_EQ(desc.Width, 1024u);
    EXPECT_TRUE(logHas("generate(sz:1024, m:1, code:7)"));
    EXPECT_TRUE(logHas("copying"));
    EXPECT_TRUE(logHas("generation finished"));
}

TEST_F(HeightMapGpuTest, aSizeThatIsNoMultipleOf16StopsTheGeneration) {
    EXPECT_EXIT(
        {
            QNL::openLogFile();
            QNL::HeightMap map(1000, 1u, 0);
            map.generate(rd);
        },
        ::testing::KilledBySignal(SIGABRT), "");
    EXPECT_TRUE(logHas("incorrect map size"));
    EXPECT_FALSE(logHas("STOP"));
    EXPECT_FALSE(logHas("generate(sz:1000, m:0, code:1)"));
}

} // namespace
