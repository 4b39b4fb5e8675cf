// The process-wide Perlin lookup textures: their texels from the reference permutation and
// the eight gradients, and the immutable textures made once from them.
#include "HeightMapGpuTestSupport.h"

#include <engine/render/DebugResourceNameHolder.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

namespace {

using hgputest::HeightMapGpuTest;

std::vector<uint8_t> hgpuPerlinPixels(void (*build)(uint8_t*)) {
    std::vector<uint8_t> pixels(QNL::perlinPixelBytes);
    build(pixels.data());
    return pixels;
}

TEST(HeightMapPerlinData, theTexelsHoldTheHashedPermutationAndTheGradients) {
    const std::vector<uint8_t> perm = hgpuPerlinPixels(QNL::buildPerlinPermData);
    EXPECT_EQ(std::vector<uint8_t>(perm.begin(), perm.begin() + 4), (std::vector<uint8_t>{17, 182, 119, 248}));
    // Each channel of a row hashes every value once: the permutation is whole.
    for (int y : {0, 1, 128, 255})
        for (int c = 0; c < 4; ++c) {
            std::set<uint8_t> values;
            for (int x = 0; x < 256; ++x)
                values.insert(perm[(size_t(y) * 256 + x) * 4 + c]);
            EXPECT_EQ(values.size(), 256u) << y << "/" << c;
        }
    // G of texel (x, y) is R of (x, y + 1); B of (x, y) is R of (x + 1, y).
    EXPECT_EQ(perm[(size_t(0) * 256 + 5) * 4 + 1], perm[(size_t(1) * 256 + 5) * 4 + 0]);
    EXPECT_EQ(perm[(size_t(7) * 256 + 4) * 4 + 2], perm[(size_t(7) * 256 + 5) * 4 + 0]);

    const std::vector<uint8_t> grad = hgpuPerlinPixels(QNL::buildPerlinGradData);
    EXPECT_EQ(std::vector<uint8_t>(grad.begin(), grad.begin() + 4), (std::vector<uint8_t>{245, 79, 245, 79}));
    const std::set<std::pair<int, int>> table{{245, 176}, {176, 245}, {79, 245}, {10, 176},
                                              {10, 79},   {79, 10},   {176, 10}, {245, 79}};
    std::set<std::pair<int, int>> used;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const uint8_t* texel = &grad[(size_t(y) * 256 + x) * 4];
            // RG follow the column, BA the row.
            ASSERT_EQ(texel[0], grad[size_t(x) * 4 + 0]);
            ASSERT_EQ(texel[1], grad[size_t(x) * 4 + 1]);
            ASSERT_EQ(texel[2], grad[size_t(y) * 4 + 0]);
            ASSERT_EQ(texel[3], grad[size_t(y) * 4 + 1]);
            used.insert({texel[0], texel[1]});
        }
    EXPECT_EQ(used, table);
}

TEST_F(HeightMapGpuTest, thePerlinTexturesAreMadeOnceImmutableFromTheirTexels) {
    const struct {
        QNL::RefPtr<QNL::Texture> (*get)();
        void (*build)(uint8_t*);
        const char* name;
    } cases[] = {{QNL::getPerlinPermTexture, QNL::buildPerlinPermData, "TexPerlinPerm"},
                 {QNL::getPerlinGradTexture, QNL::buildPerlinGradData, "TexPerlinGrad"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QNL::RefPtr<QNL::Texture> texture = c.get();
        ASSERT_TRUE(texture);
        EXPECT_EQ(c.get().get(), texture.get());
        EXPECT_EQ(QNL::DebugResourceNameHolder::getName(texture->getResource()), c.name);
        D3D11_TEXTURE2D_DESC desc{};
        texture->getDesc(&desc);
        EXPECT_EQ(desc.Width, 256u);
        EXPECT_EQ(desc.Height, 256u);
        EXPECT_EQ(desc.Format, DXGI_FORMAT_R8G8B8A8_UNORM);
        EXPECT_EQ(desc.Usage, D3D11_USAGE_IMMUTABLE);
        EXPECT_EQ(desc.BindFlags, UINT(D3D11_BIND_SHADER_RESOURCE));
        const std::vector<uint8_t> pixels = hgpuPerlinPixels(c.build);
        const std::vector<uint32_t> texels = readBack(texture);
        ASSERT_EQ(texels.size() * 4, pixels.size());
        EXPECT_EQ(std::memcmp(texels.data(), pixels.data(), pixels.size()), 0);
    }
}

} // namespace
