// The lighting and post passes on a synthetic G-buffer: a harness makes the targets of a
// small view, fills them, and calls the passes in the frame's order; the results are read
// back and compared with what a CPU reference says.
#include "tests/engine/render/RenderTestSupport.h"
#include "tests/engine/render/TexelBoxReadBack.h"
#include "tests/game/render/TargetsViewTest.h"
#include "tests/support/BufferReadback.h"
#include "tests/support/GuiTestSupport.h"

#include <game/app/Brackenmoor.h>
#include <game/app/UserSettings.h>
#include <game/render/AmbientOcclusionPass.h>
#include <game/render/AmbientOcclusionPass_Gpu.h>
#include <game/render/RenderStates.h>
#include <game/render/RenderTargets.h>
#include <game/render/TiledLights.h>
#include <game/render/WorldRenderer.h>
#include <game/ui/WindowOptions.h>

#include <engine/post/PostEffectBloom.h>
#include <engine/post/PostEffectColorGrading.h>
#include <engine/post/PostEffectDOF.h>
#include <engine/post/PostEffectFXAA.h>
#include <engine/post/PostEffectHDR.h>
#include <engine/render/RenderView.h>
#include <engine/scene/Camera.h>
#include <engine/scene/Sky.h>

#include <plat/d3dxmath.h>
#include <plat/testing/shader.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <limits>
#include <thread>
#include <vector>

namespace postchain {

constexpr int viewWidth = 64, viewHeight = 48;

// IEEE half from a float, rounded to nearest, and back.
uint16_t toHalfBits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    const uint32_t sign = (bits >> 16) & 0x8000u;
    const float magnitude = std::fabs(value);
    if (std::isnan(value))
        return 0x7E00;
    if (magnitude < 6.1035156e-05f)
        return static_cast<uint16_t>(sign | uint32_t(std::lround(magnitude / 5.9604645e-08f)));
    int exponent;
    const float fraction = std::frexp(magnitude, &exponent); // magnitude = fraction * 2^exponent
    uint32_t mantissa = uint32_t(std::lround((fraction * 2.0f - 1.0f) * 1024.0f));
    int biased = exponent - 1 + 15;
    if (mantissa == 1024) {
        mantissa = 0;
        ++biased;
    }
    return static_cast<uint16_t>(sign | uint32_t(biased) << 10 | mantissa);
}

float fromHalfBits(uint16_t h) {
    const int exponent = (h >> 10) & 0x1F, mantissa = h & 0x3FF;
    if (exponent == 31)
        return mantissa ? std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::infinity();
    const float magnitude = exponent == 0 ? std::ldexp(float(mantissa), -24)
                                          : std::ldexp(float(mantissa | 0x400), exponent - 25);
    return (h & 0x8000) ? -magnitude : magnitude;
}

float roundedToHalf(float v) {
    return fromHalfBits(toHalfBits(v));
}

// A 2D texture of one level and one sample, default usage.
D3D11_TEXTURE2D_DESC textureDescription(int width, int height, DXGI_FORMAT format, UINT bindFlags) {
    D3D11_TEXTURE2D_DESC description{};
    description.Width = UINT(width);
    description.Height = UINT(height);
    description.MipLevels = description.ArraySize = 1;
    description.Format = format;
    description.SampleDesc.Count = 1;
    description.BindFlags = bindFlags;
    return description;
}

using Rgba = std::array<float, 4>;

// The largest difference of any channel of two images of the same size.
float largestDifference(const std::vector<Rgba>& image, const std::vector<Rgba>& expected) {
    float largest = 0.0f;
    for (size_t i = 0; i < image.size(); ++i)
        for (int c = 0; c < 4; ++c)
            largest = std::max(largest, std::fabs(image[i][c] - expected[i][c]));
    return largest;
}

class PostChain : public rendertest::TargetsViewTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        guitest::mountShaders();
        openTargetsView(viewWidth, viewHeight);
    }
    void TearDown() override {
        QNL::ssaoEnabled = 1;
        QNL::pointLightsEnabled = 1;
        QNL::tiledLightingEnabled = true;
        QNL::releaseTileLights();
        QNL::Sky::destroyInstance(); // its cubes go with this test's device
        TargetsViewTest::TearDown();
    }

    // A half-float RGBA target of the view's size holding rgba(x, y) (rounded to halves).
    template <class Fill> void fill(const QNL::RefPtr<QNL::Texture>& texture, Fill rgba) {
        std::vector<uint16_t> texels(size_t(viewWidth) * viewHeight * 4);
        for (int y = 0; y < viewHeight; ++y)
            for (int x = 0; x < viewWidth; ++x) {
                const Rgba c = rgba(x, y);
                for (int i = 0; i < 4; ++i)
                    texels[(size_t(y) * viewWidth + x) * 4 + i] = toHalfBits(c[i]);
            }
        context()->UpdateSubresource(texture->getResource(), 0, nullptr, texels.data(), viewWidth * 8, 0);
    }
    // The texels of a half-float RGBA texture of the view's size.
    std::vector<Rgba> read(const QNL::RefPtr<QNL::Texture>& texture) {
        D3D11_TEXTURE2D_DESC description{};
        texture->getDesc(&description);
        description.Usage = D3D11_USAGE_STAGING;
        description.BindFlags = 0;
        description.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
        description.MiscFlags = 0;
        ID3D11Texture2D* staging = nullptr;
        EXPECT_EQ(graphics().getD3DDevice()->CreateTexture2D(&description, nullptr, &staging), S_OK);
        std::vector<Rgba> texels;
        if (!staging)
            return texels;
        context()->CopyResource(staging, texture->getResource());
        D3D11_MAPPED_SUBRESOURCE mapped{};
        EXPECT_EQ(context()->Map(staging, 0, D3D11_MAP_READ, 0, &mapped), S_OK);
        for (UINT y = 0; y < description.Height; ++y)
            for (UINT x = 0; x < description.Width; ++x) {
                const auto* h = reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(mapped.pData) +
                                                                  size_t(y) * mapped.RowPitch + x * 8);
                texels.push_back({fromHalfBits(h[0]), fromHalfBits(h[1]), fromHalfBits(h[2]), fromHalfBits(h[3])});
            }
        context()->Unmap(staging, 0);
        staging->Release();
        return texels;
    }
    struct OcclusionCase {
        int32_t stepSize;
        uint32_t blurRadius;
    };
    void expectOcclusionOfHills(bool fullResolution, int width, int height, std::initializer_list<OcclusionCase> cases);
    // The occlusion pass reads the view's depth, at half resolution and without blending; the
    // depth input's result.
    int occlusionOfViewDepth() {
        const int result = QNL::AmbientOcclusionPass::setDepthTexture(
            graphics().getD3DDevice(),
            static_cast<ID3D11Texture2D*>(QNL::renderView->getDepthStencil()->getResource()));
        QNL::applySSAOType("Low");
        QNL::AmbientOcclusionPass::setBlend(false);
        return result;
    }
    // A view-sized 24-bit depth texture with the given depths (low 24 bits of each texel).
    QNL::RefPtr<QNL::Texture> depthTexture(const std::vector<uint32_t>& depth24) {
        const D3D11_SUBRESOURCE_DATA data{depth24.data(), UINT(viewWidth * 4), 0};
        return graphics().CreateTexture(textureDescription(viewWidth, viewHeight, DXGI_FORMAT_R24G8_TYPELESS,
                                                           D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_DEPTH_STENCIL),
                                        &data);
    }
    // An R11G11B10 texture's texels (alpha 1).
    std::vector<Rgba> readPacked(const QNL::RefPtr<QNL::Texture>& texture);
    std::vector<std::array<float, 4>> readLights() {
        const std::vector<uint8_t> bytes = readBytes(QNL::renderTargets.TexLightsPos->getResource(), 16);
        std::vector<std::array<float, 4>> texels(bytes.size() / 16);
        std::memcpy(texels.data(), bytes.data(), bytes.size());
        return texels;
    }
};

float smallFloat(uint32_t bits, int mantissaBits);

std::vector<Rgba> PostChain::readPacked(const QNL::RefPtr<QNL::Texture>& texture) {
    const std::vector<uint8_t> bytes = readBytes(texture->getResource(), 4);
    std::vector<Rgba> texels;
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
        uint32_t v;
        std::memcpy(&v, &bytes[i], 4);
        texels.push_back({smallFloat(v & 0x7FF, 6), smallFloat((v >> 11) & 0x7FF, 6), smallFloat(v >> 22, 5), 1.0f});
    }
    return texels;
}

Rgba gbufferAlbedo(int x, int y) {
    return {float(x) / viewWidth, float(y) / viewHeight, 0.5f, 1.0f};
}

// Encoded normals (n * 0.5 + 0.5) that sweep over the hemisphere.
Rgba gbufferNormal(int x, int y) {
    const float a = float(x) / viewWidth * 3.0f - 1.5f, b = float(y) / viewHeight * 2.0f - 1.0f;
    const float n[3] = {std::sin(a), std::cos(a) * 0.8f, b * 0.6f};
    return {n[0] * 0.5f + 0.5f, n[1] * 0.5f + 0.5f, n[2] * 0.5f + 0.5f, 1.0f};
}

uint8_t gbufferOcclusion(int x, int y) {
    return static_cast<uint8_t>((x * 4 + y * 3) % 256);
}

TEST_F(PostChain, SunLightFillsTheResultAsTheReferenceSays) {
    QNL::loadSunLightShaders();
    QNL::RenderTargetSet& t = QNL::renderTargets;
    fill(t.RTAlbedo, gbufferAlbedo);
    fill(t.RTNormals, gbufferNormal);
    // The material target: (specular strength, specular power, glow, 1); column 3 glows.
    fill(t.RTGlow, [](int x, int) { return Rgba{0.0f, 1.0f, x == 3 ? 0.25f : 0.0f, 1.0f}; });
    std::vector<uint8_t> occlusion(size_t(viewWidth) * viewHeight);
    for (int y = 0; y < viewHeight; ++y)
        for (int x = 0; x < viewWidth; ++x)
            occlusion[size_t(y) * viewWidth + x] = gbufferOcclusion(x, y);
    context()->UpdateSubresource(t.RTAO->getResource(), 0, nullptr, occlusion.data(), viewWidth, 0);
    const float lights[4] = {0.25f, 0.125f, 0.5f, 0.0f};
    context()->ClearUnorderedAccessViewFloat(t.LightsResult->getUAV(), lights);
    context()->ClearDepthStencilView(QNL::renderView->depthStencilView(), D3D11_CLEAR_DEPTH | D3D11_CLEAR_STENCIL,
                                     0.5f, 0);
    // A bright sky of one colour in every direction at every level of its blurred cube.
    const float sky[3] = {2.0f, 1.5f, 1.0f}, skyShare = 0.25f;
    const QNL::Sky* const theSky = QNL::Sky::getInstance();
    ASSERT_TRUE(theSky->m_skyCubeBlurred);
    for (int level = 0; level < QNL::Sky::mipLevels; ++level) {
        const int side = QNL::Sky::cubeSize >> level;
        std::vector<uint16_t> texels;
        for (int i = 0; i < side * side; ++i)
            for (const float channel : {sky[0], sky[1], sky[2], 1.0f})
                texels.push_back(toHalfBits(channel));
        for (int face = 0; face < 6; ++face)
            context()->UpdateSubresource(theSky->m_skyCubeBlurred->getResource(),
                                         UINT(face * QNL::Sky::mipLevels + level), nullptr, texels.data(),
                                         UINT(side * 8), 0);
    }

    struct Variant {
        uint8_t ssao, omni;
    };
    for (const Variant v : {Variant{1, 1}, Variant{0, 0}, Variant{1, 0}}) {
        SCOPED_TRACE(testing::Message() << "ssao " << int(v.ssao) << " omni " << int(v.omni));
        QNL::ssaoEnabled = v.ssao;
        QNL::pointLightsEnabled = v.omni;
        QNL::sunParams.sunDir = D3DXVECTOR4(0.3f, -0.8f, 0.5f, 0.0f);
        QNL::sunParams.sunColor = D3DXVECTOR4(1.2f, 1.0f, 0.8f, 1.0f);
        QNL::sunParams.ambientColor = D3DXVECTOR4(0.2f, 0.25f, 0.3f, 1.0f);
        QNL::uploadSunParams(device());
        QNL::renderSunLight();

        const std::vector<Rgba> result = read(t.RTResult);
        ASSERT_EQ(result.size(), size_t(viewWidth) * viewHeight);
        const float length = std::sqrt(0.3f * 0.3f + 0.8f * 0.8f + 0.5f * 0.5f);
        const float toSun[3] = {-0.3f / length, 0.8f / length, -0.5f / length};
        size_t wrong = 0;
        for (int y = 0; y < viewHeight; ++y)
            for (int x = 0; x < viewWidth; ++x) {
                const Rgba albedo = gbufferAlbedo(x, y), encoded = gbufferNormal(x, y);
                float n[3];
                for (int i = 0; i < 3; ++i)
                    n[i] = roundedToHalf(encoded[i]) * 2.0f - 1.0f;
                const float nLength = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
                const float lit =
                    std::max(0.0f, std::min(1.0f, (n[0] * toSun[0] + n[1] * toSun[1] + n[2] * toSun[2]) / nLength));
                const float ao = v.ssao ? gbufferOcclusion(x, y) / 255.0f : 1.0f;
                const float sun[3] = {1.2f, 1.0f, 0.8f}, ambient[3] = {0.2f, 0.25f, 0.3f};
                for (int c = 0; c < 3; ++c) {
                    const float glow = x == 3 ? 0.25f : 0.0f;
                    const float light = (ambient[c] + sky[c] * skyShare) * ao + sun[c] * lit +
                                        (v.omni ? lights[c] : 0.0f) + glow;
                    const float expected = roundedToHalf(albedo[c]) * light;
                    const float got = result[size_t(y) * viewWidth + x][c];
                    if (std::fabs(got - expected) > 2e-3f + 2e-3f * expected && wrong++ < 5)
                        ADD_FAILURE() << "pixel " << x << "," << y << " channel " << c << ": " << got
                                      << " expected " << expected;
                }
                EXPECT_EQ(result[size_t(y) * viewWidth + x][3], 1.0f);
            }
        EXPECT_EQ(wrong, 0u);
    }
}

// Lit from straight above, a flat grey ground whose points lie above and under the water
// level: with white caustics each point under it takes 1.5 times the sunlight more, fading in
// over its first half unit of depth and out towards 6 down; above it nothing changes.
TEST_F(PostChain, GroundUnderTheWaterTakesTheCausticsInTheSunsLight) {
    QNL::loadSunLightShaders();
    QNL::ssaoEnabled = 0;
    QNL::pointLightsEnabled = 0;
    QNL::RenderTargetSet& t = QNL::renderTargets;
    fill(t.RTAlbedo, [](int, int) { return Rgba{0.5f, 0.5f, 0.5f, 1.0f}; });
    fill(t.RTNormals, [](int, int) { return Rgba{0.5f, 1.0f, 0.5f, 1.0f}; });
    fill(t.RTGlow, [](int, int) { return Rgba{0.0f, 1.0f, 0.0f, 1.0f}; });
    context()->ClearDepthStencilView(QNL::renderView->depthStencilView(), D3D11_CLEAR_DEPTH | D3D11_CLEAR_STENCIL,
                                     0.9f, 0);
    QNL::Camera* camera = QNL::renderView->getCamera();
    camera->lookAt(D3DXVECTOR3(0.0f, 2.0f, -10.0f), D3DXVECTOR3(0.0f, -2.0f, 10.0f), D3DXVECTOR3(0, 1, 0));
    camera->setPerspective(60.0f, float(viewWidth) / viewHeight, 0.5f);
    QNL::sunParams.sunDir = D3DXVECTOR4(0.0f, -1.0f, 0.0f, 0.0f);
    QNL::sunParams.sunColor = D3DXVECTOR4(1.0f, 1.0f, 1.0f, 1.0f);
    QNL::sunParams.ambientColor = D3DXVECTOR4(0.0f, 0.0f, 0.0f, 1.0f);
    QNL::uploadSunParams(device());
    const QNL::RefPtr<QNL::Texture> saved = QNL::rendererResources.waterCausticsTexture;
    const auto litWith = [&](uint8_t caustics) {
        const std::vector<uint8_t> texels(16 * 16 * 4, caustics);
        const D3D11_SUBRESOURCE_DATA data{texels.data(), 16 * 4, 0};
        QNL::rendererResources.waterCausticsTexture = graphics().CreateTexture(
            textureDescription(16, 16, DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_BIND_SHADER_RESOURCE), &data);
        QNL::renderSunLight();
        return read(t.RTResult);
    };
    const std::vector<Rgba> plain = litWith(0), lit = litWith(255);
    QNL::rendererResources.waterCausticsTexture = saved;
    ASSERT_EQ(lit.size(), size_t(viewWidth) * viewHeight);
    D3DXMATRIX inverse;
    D3DXMatrixInverse(&inverse, nullptr, &camera->viewProjection);
    int above = 0, under = 0, wrong = 0;
    for (int y = 0; y < viewHeight; ++y)
        for (int x = 0; x < viewWidth; ++x) {
            D3DXVECTOR3 world;
            const D3DXVECTOR3 clip((x + 0.5f) / viewWidth * 2.0f - 1.0f, 1.0f - (y + 0.5f) / viewHeight * 2.0f, 0.9f);
            D3DXVec3TransformCoord(&world, &clip, &inverse);
            const float below = -world.y;
            if (std::fabs(below) < 0.05f)
                continue; // too near the level for the depth's rounding
            const float share = below <= 0.0f ? 0.0f
                                              : 1.5f * std::min(1.0f, below * 2.0f) *
                                                    std::max(0.0f, std::min(1.0f, 1.0f - below / 6.0f));
            const size_t i = size_t(y) * viewWidth + x;
            (below < 0.0f ? above : under)++;
            for (int c = 0; c < 3; ++c) {
                const float expected = plain[i][c] * (1.0f + share);
                if (std::fabs(lit[i][c] - expected) > 2e-3f + 4e-3f * expected && wrong++ < 5)
                    ADD_FAILURE() << "pixel " << x << "," << y << " at " << below << " under the water: "
                                  << lit[i][c] << " expected " << expected;
            }
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(above, 0);
    EXPECT_GT(under, 0);
}

// The exposure settles where the screen shows the picture a little darker than its middle
// grey: the tone-mapped value sRGB-encoded, as the back buffer stores it, near 0.42.
TEST_F(PostChain, HdrStartsAtItsExposureAndAdaptsTowardsTheScreensKey) {
    QNL::PostEffectHDR hdr;
    ASSERT_TRUE(hdr.mergedHistogram());
    const std::vector<float> merged = testsupport::readBufferFloats(hdr.mergedHistogram());
    EXPECT_EQ(merged, std::vector<float>(64, 0.0f)); // created with its bins zeroed
    const QNL::RefPtr<QNL::Texture>& source = QNL::renderTargets.RTAlbedo;
    const QNL::RefPtr<QNL::Texture>& destination = QNL::renderTargets.RTResult;
    const float grey = 0.03f;
    fill(source, [grey](int, int) { return Rgba{grey, grey, grey, 1.0f}; });
    const float initial = 1.0f - std::exp(-roundedToHalf(grey) * 3.0f);

    std::vector<float> centre;
    for (int frame = 1; frame <= 14; ++frame) {
        hdr.apply(device(), source, destination);
        EXPECT_EQ(hdr.exposureIndex(), frame % 2 == 1);
        const std::vector<uint8_t> texel = rendertest::readTexelBox(*device(), destination->getResource(),
                                                                    viewWidth / 2, viewHeight / 2, 1, 1, 8);
        ASSERT_EQ(texel.size(), 8u);
        uint16_t green;
        std::memcpy(&green, &texel[2], 2);
        centre.push_back(fromHalfBits(green));
    }
    // Calls n uses the exposure written in call n - 2: the first three keep 3.0.
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_NEAR(centre[frame], initial, 2e-3f) << "frame " << frame + 1;
    for (int frame = 3; frame < 14; ++frame)
        EXPECT_GE(centre[frame], centre[frame - 1] - 1e-3f) << "frame " << frame + 1;
    EXPECT_GT(centre[13], initial + 0.05f);
    const auto encoded = [](float v) { return v <= 0.0031308f ? 12.92f * v : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f; };
    EXPECT_NEAR(encoded(centre[13]), 0.42f, 0.04f) << centre[13];
    const float exposure = testsupport::readBufferFloats(hdr.exposure(0))[0];
    EXPECT_GT(exposure, 3.0f);
    EXPECT_TRUE(std::isfinite(exposure));
}

// The exposure follows the scene's own luminance: a midday or a rainy day settles at the
// screen's key, a moonlit night (the mean luminance the night's light gives the ground) darker,
// yet not black. Each picture is a ramp of greys about its mean.
TEST_F(PostChain, HdrShowsADayAtTheKeyAndANightDarkButReadable) {
    const auto encoded = [](float v) { return v <= 0.0031308f ? 12.92f * v : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f; };
    struct Scene {
        const char* name;
        float luminance, least, most;
    };
    for (const Scene scene : {Scene{"midday", 0.8f, 0.39f, 0.45f}, Scene{"rain", 0.1f, 0.39f, 0.45f},
                              Scene{"night", 0.0074f, 0.14f, 0.28f}}) {
        SCOPED_TRACE(scene.name);
        QNL::PostEffectHDR hdr;
        const QNL::RefPtr<QNL::Texture>& source = QNL::renderTargets.RTAlbedo;
        const QNL::RefPtr<QNL::Texture>& destination = QNL::renderTargets.RTResult;
        fill(source, [&](int x, int) {
            const float grey = scene.luminance * (0.5f + (float(x) + 0.5f) / viewWidth);
            return Rgba{grey, grey, grey, 1.0f};
        });
        for (int frame = 0; frame < 80; ++frame)
            hdr.apply(device(), source, destination);
        double shown = 0.0;
        for (const Rgba& pixel : read(destination))
            shown += encoded(0.2126f * pixel[0] + 0.7152f * pixel[1] + 0.0722f * pixel[2]);
        shown /= double(viewWidth * viewHeight);
        EXPECT_GE(shown, scene.least);
        EXPECT_LE(shown, scene.most);
    }
}

TEST_F(PostChain, TheHistogramCountsEveryPixelOfTheToneMappedImageInItsBin) {
    // Three bands of tone-mapped luminance in bins 0, 33 and 20 (bin centres at exposure 3).
    auto greyFor = [](int bin) { return -std::log(1.0f - (float(bin) + 0.5f) / 64.0f) / 3.0f; };
    struct Case {
        int width, height;
    };
    for (const Case c : {Case{viewWidth, viewHeight}, Case{33, 17}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        QNL::RefPtr<QNL::Texture> source = graphics().CreateRenderTarget(c.width, c.height, DXGI_FORMAT_R16G16B16A16_FLOAT);
        QNL::RefPtr<QNL::Texture> destination =
            graphics().CreateRenderTarget(c.width, c.height, DXGI_FORMAT_R16G16B16A16_FLOAT);
        ASSERT_TRUE(source && destination);
        std::vector<uint16_t> texels(size_t(c.width) * c.height * 4);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const float grey = x < 16 ? greyFor(0) : x < 32 ? greyFor(33) : greyFor(20);
                for (int i = 0; i < 4; ++i)
                    texels[(size_t(y) * c.width + x) * 4 + i] = toHalfBits(i == 3 ? 1.0f : grey);
            }
        context()->UpdateSubresource(source->getResource(), 0, nullptr, texels.data(), c.width * 8, 0);
        QNL::PostEffectHDR hdr;
        hdr.apply(device(), source, destination);
        const std::vector<float> words = testsupport::readBufferFloats(hdr.mergedHistogram());
        ASSERT_EQ(words.size(), 64u);
        std::vector<uint32_t> bins(64), expected(64, 0u);
        std::memcpy(bins.data(), words.data(), 64 * 4);
        expected[0] = uint32_t(16 * c.height);
        expected[33] = uint32_t(16 * c.height);
        expected[20] = uint32_t((c.width - 32) * c.height);
        EXPECT_EQ(bins, expected);
    }
}

// Into half floats the tone map counts its tiles in the same pass: the image and the counts
// are those of the tone map and the tile histograms run apart, to the last pixel, also where
// a pixel's half float lies in another bin than the value it was rounded from.
TEST_F(PostChain, TheToneMapCountingItsTilesWritesTheImageAndCountsOfTheSeparatePasses) {
    struct Case {
        int width, height;
    };
    for (const Case c : {Case{viewWidth, viewHeight}, Case{33, 17}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        auto target = [&] { return graphics().CreateRenderTarget(c.width, c.height, DXGI_FORMAT_R16G16B16A16_FLOAT); };
        QNL::RefPtr<QNL::Texture> source = target(), together = target(), apart = target();
        ASSERT_TRUE(source && together && apart);
        // Tone-mapped values spread densely over 0..1, a little apart in each channel; every
        // fifth pixel's red below the least normal half.
        std::vector<uint16_t> texels(size_t(c.width) * c.height * 4);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const float t = (float((x * 37 + y * 101) % 997) + 0.5f) / 997.0f;
                const float grey = -std::log(1.0f - t) / 3.0f;
                const float rgba[4] = {(x + y) % 5 ? grey : grey * 1e-5f, grey * 0.93f, grey * 1.07f, 1.0f};
                for (int i = 0; i < 4; ++i)
                    texels[(size_t(y) * c.width + x) * 4 + i] = toHalfBits(rgba[i]);
            }
        context()->UpdateSubresource(source->getResource(), 0, nullptr, texels.data(), c.width * 8, 0);
        QNL::PostEffectHDR one, two;
        one.apply(device(), source, together);
        using Pass = QNL::PostEffectHDR::Pass;
        for (Pass pass : {Pass::ToneMap, Pass::TileHistograms, Pass::MergeHistograms})
            two.runPass(device(), pass, source, apart);
        const std::vector<Rgba> image = read(together), expected = read(apart);
        ASSERT_EQ(image.size(), size_t(c.width) * c.height);
        EXPECT_TRUE(image == expected);
        const std::vector<float> counts = testsupport::readBufferFloats(one.mergedHistogram()), apartCounts = testsupport::readBufferFloats(two.mergedHistogram());
        ASSERT_EQ(counts.size(), 64u);
        EXPECT_EQ(std::memcmp(counts.data(), apartCounts.data(), 64 * 4), 0);
        uint32_t total = 0;
        for (float word : counts) {
            uint32_t bin;
            std::memcpy(&bin, &word, 4);
            total += bin;
        }
        EXPECT_EQ(total, uint32_t(c.width * c.height));
    }
}

TEST_F(PostChain, ANanExposureIsZeroedInsteadOfFeedingBack) {
    QNL::PostEffectHDR hdr;
    const float nan[2] = {std::numeric_limits<float>::quiet_NaN(), 0.0f};
    context()->UpdateSubresource(hdr.exposure(0)->get(), 0, nullptr, nan, 0, 0);
    context()->UpdateSubresource(hdr.exposure(1)->get(), 0, nullptr, nan, 0, 0);
    fill(QNL::renderTargets.RTAlbedo, [](int, int) { return Rgba{0.3f, 0.2f, 0.1f, 1.0f}; });
    for (int frame = 0; frame < 3; ++frame)
        hdr.apply(device(), QNL::renderTargets.RTAlbedo, QNL::renderTargets.RTResult);
    for (int i = 0; i < 2; ++i) {
        const float value = testsupport::readBufferFloats(hdr.exposure(i))[0];
        EXPECT_FALSE(std::isnan(value)) << "exposure " << i;
    }
}

// Black frames (a cleared frame before the world is drawn, a loading or waiting frame) between
// lit ones leave the exposure where the lit scene had it, so the scene does not come back
// washed out; also when such a frame is a small one.
TEST_F(PostChain, BlackFramesBetweenLitOnesKeepTheExposure) {
    struct Case {
        const char* name;
        int width, height;
    };
    for (const Case c : {Case{"view size", viewWidth, viewHeight}, Case{"tiny", 4, 2}}) {
        SCOPED_TRACE(c.name);
        QNL::PostEffectHDR hdr;
        const QNL::RefPtr<QNL::Texture>& lit = QNL::renderTargets.RTAlbedo;
        const QNL::RefPtr<QNL::Texture>& destination = QNL::renderTargets.RTResult;
        fill(lit, [](int x, int) {
            const float grey = 0.3f * (0.5f + (float(x) + 0.5f) / viewWidth);
            return Rgba{grey, grey, grey, 1.0f};
        });
        for (int frame = 0; frame < 40; ++frame)
            hdr.apply(device(), lit, destination);
        const float before[2] = {testsupport::readBufferFloats(hdr.exposure(0))[0],
                                 testsupport::readBufferFloats(hdr.exposure(1))[0]};
        QNL::RefPtr<QNL::Texture> black = graphics().CreateRenderTarget(c.width, c.height, DXGI_FORMAT_R16G16B16A16_FLOAT);
        QNL::RefPtr<QNL::Texture> blackResult =
            graphics().CreateRenderTarget(c.width, c.height, DXGI_FORMAT_R16G16B16A16_FLOAT);
        ASSERT_TRUE(black && blackResult);
        std::vector<uint16_t> texels(size_t(c.width) * c.height * 4, 0);
        for (size_t i = 3; i < texels.size(); i += 4)
            texels[i] = toHalfBits(1.0f);
        context()->UpdateSubresource(black->getResource(), 0, nullptr, texels.data(), c.width * 8, 0);
        for (int frame = 0; frame < 30; ++frame)
            hdr.apply(device(), black, blackResult);
        // The lit frame's histogram, still pending at the first black frame, moves it one step
        // at most; the black frames themselves not at all.
        const float least = std::min(before[0], before[1]) / 1.1f, most = std::max(before[0], before[1]) * 1.1f;
        for (int i = 0; i < 2; ++i) {
            const float value = testsupport::readBufferFloats(hdr.exposure(i))[0];
            EXPECT_GE(value, least) << "exposure " << i;
            EXPECT_LE(value, most) << "exposure " << i;
        }
    }
}

TEST_F(PostChain, ABlackSceneRaisesTheExposureOnlyToAFiniteBound) {
    QNL::PostEffectHDR hdr;
    // As after a long run of black frames, each of which raised it by the largest step.
    const float high[2] = {3.0e38f, 0.0f};
    context()->UpdateSubresource(hdr.exposure(0)->get(), 0, nullptr, high, 0, 0);
    context()->UpdateSubresource(hdr.exposure(1)->get(), 0, nullptr, high, 0, 0);
    fill(QNL::renderTargets.RTAlbedo, [](int, int) { return Rgba{0.0f, 0.0f, 0.0f, 1.0f}; });
    for (int frame = 0; frame < 4; ++frame)
        hdr.apply(device(), QNL::renderTargets.RTAlbedo, QNL::renderTargets.RTResult);
    for (int i = 0; i < 2; ++i) {
        const float value = testsupport::readBufferFloats(hdr.exposure(i))[0];
        EXPECT_TRUE(std::isfinite(value)) << "exposure " << i;
        EXPECT_GT(value, 3.0f) << "exposure " << i;
    }
    // The light comes back: the scene shows at once (over-exposed at first), not black.
    fill(QNL::renderTargets.RTAlbedo, [](int, int) { return Rgba{0.1f, 0.1f, 0.1f, 1.0f}; });
    hdr.apply(device(), QNL::renderTargets.RTAlbedo, QNL::renderTargets.RTResult);
    const std::vector<uint8_t> texel =
        rendertest::readTexelBox(*device(), QNL::renderTargets.RTResult->getResource(), viewWidth / 2, viewHeight / 2, 1, 1, 8);
    ASSERT_EQ(texel.size(), 8u);
    uint16_t green;
    std::memcpy(&green, &texel[2], 2);
    EXPECT_GT(fromHalfBits(green), 0.5f);
}

TEST_F(PostChain, TheIdentityTableKeepsEveryPixelWithinOneStep) {
    // The staged table is the process's: an earlier test may have left the options' choice.
    {
        std::ofstream cube("identity.cube");
        cube << "# the identity on the loader's own grid, long enough for its smallest-file check\n"
             << "LUT_3D_SIZE 16\nLUT_3D_INPUT_RANGE 0.0 1.0\n";
        // Half a byte over each step: the loader truncates to bytes.
        const auto step = [](int i) { return (17 * i + 0.5) / 255.0; };
        for (int b = 0; b < 16; ++b)
            for (int g = 0; g < 16; ++g)
                for (int r = 0; r < 16; ++r)
                    cube << step(r) << ' ' << step(g) << ' ' << step(b) << '\n';
    }
    ASSERT_TRUE(QNL::PostEffectColorGrading::loadLUT(L"identity.cube"));
    ASSERT_TRUE(QNL::PostEffectColorGrading::stagingTable() == QNL::PostEffectColorGrading::identityTable());
    QNL::PostEffectColorGrading grading;
    grading.commitLUT();
    device()->setDefaultSamplers();
    fill(QNL::renderTargets.RTAlbedo, [](int x, int y) {
        return Rgba{float(x) / (viewWidth - 1), float(y) / (viewHeight - 1), float((x * 7 + y * 3) % 64) / 63.0f, 0.75f};
    });
    const std::vector<Rgba> before = read(QNL::renderTargets.RTAlbedo);
    // Once, and again after its textures were released: the table made again is filled again.
    for (const bool released : {false, true}) {
        SCOPED_TRACE(released ? "after a release" : "first");
        if (released)
            grading.releaseTextures();
        device()->unbindTextures();
        grading.apply(device(), QNL::renderTargets.RTAlbedo, QNL::renderTargets.RTResult);
        EXPECT_FALSE(grading.lutDirty());
        const std::vector<Rgba> after = read(QNL::renderTargets.RTResult);
        ASSERT_EQ(before.size(), after.size());
        size_t wrong = 0;
        for (size_t i = 0; i < before.size(); ++i)
            for (int c = 0; c < 4; ++c)
                if (std::fabs(after[i][c] - before[i][c]) > 1.0f / 255.0f && wrong++ < 5)
                    ADD_FAILURE() << "texel " << i << " channel " << c << ": " << after[i][c] << " from " << before[i][c];
        EXPECT_EQ(wrong, 0u);
    }
}

// Unsigned small floats of R11G11B10: 5 exponent bits over 6 or 5 mantissa bits.
float smallFloat(uint32_t bits, int mantissaBits) {
    const uint32_t mantissa = bits & ((1u << mantissaBits) - 1), exponent = bits >> mantissaBits;
    if (exponent == 0)
        return std::ldexp(float(mantissa), -14 - mantissaBits);
    return std::ldexp(float(mantissa | (1u << mantissaBits)), int(exponent) - 15 - mantissaBits);
}

// A light that reaches every pixel of the view, as the tile pass would sum it: any lighting
// setting but "High" leaves the target cleared all the same.
TEST_F(PostChain, WithoutHighLightingTheLightsTargetIsCleared) {
    QNL::loadTileLightShaders();
    QNL::visibleLights.assign(1, QNL::VisibleLight{{0.0f, 0.0f, -1.0f}, 10.0f, {1.0f, 1.0f, 1.0f}, 0});
    QNL::renderView->getCamera()->invViewProjection =
        D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    fill(QNL::renderTargets.RTNormals, [](int, int) { return Rgba{0.5f, 0.5f, 0.0f, 1.0f}; }); // facing -z
    context()->ClearDepthStencilView(QNL::renderView->depthStencilView(),
                                     D3D11_CLEAR_DEPTH | D3D11_CLEAR_STENCIL, 0.5f, 0);
    for (const char* type : {"Low", "Medium"}) {
        SCOPED_TRACE(type);
        const float lit[4] = {1.0f, 0.5f, 0.25f, 0.0f};
        context()->ClearUnorderedAccessViewFloat(QNL::renderTargets.LightsResult->getUAV(), lit);
        QNL::UserSettings::setValue("LightingType", std::string(type));
        QNL::applyLightingType();
        QNL::cullTileLights();
        const std::vector<Rgba> packed = readPacked(QNL::renderTargets.LightsResult);
        ASSERT_EQ(packed.size(), size_t(viewWidth) * viewHeight);
        for (const Rgba& texel : packed)
            ASSERT_EQ(texel, (Rgba{0.0f, 0.0f, 0.0f, 1.0f}));
    }
    QNL::UserSettings::setValue("LightingType", std::string("High"));
}

// No light in view: the target ends as the tile pass leaves it without lights, all black.
TEST_F(PostChain, WithoutALightTheLightsTargetEndsBlack) {
    QNL::loadTileLightShaders();
    const float lit[4] = {1.0f, 0.5f, 0.25f, 0.0f};
    context()->ClearUnorderedAccessViewFloat(QNL::renderTargets.LightsResult->getUAV(), lit);
    QNL::visibleLights.clear();
    QNL::cullTileLights();
    EXPECT_EQ(QNL::lastLightCullConstants().lightCount, 0u);
    const std::vector<Rgba> packed = readPacked(QNL::renderTargets.LightsResult);
    ASSERT_EQ(packed.size(), size_t(viewWidth) * viewHeight);
    for (const Rgba& texel : packed)
        ASSERT_EQ(texel, (Rgba{0.0f, 0.0f, 0.0f, 1.0f}));
}

TEST_F(PostChain, OfThreeThousandLightsTheFirst2048AreUploadedAndCulledPerTile) {
    QNL::loadTileLightShaders();
    QNL::visibleLights.clear();
    for (uint32_t i = 0; i < 3000; ++i)
        QNL::visibleLights.push_back(
            QNL::VisibleLight{{float(i), float(i) * 0.5f, -float(i)}, 1.0f + float(i % 7), {0.25f, 0.5f, float(i) / 4096.0f}, i});
    context()->ClearDepthStencilView(QNL::renderView->depthStencilView(), D3D11_CLEAR_DEPTH | D3D11_CLEAR_STENCIL,
                                     0.5f, 0);
    QNL::cullTileLights();
    EXPECT_EQ(QNL::lastLightCullConstants().lightCount, 2048u);
    EXPECT_EQ(QNL::lastLightCullConstants().lightIntensity, 1.0f); // no game clock: night

    const std::vector<std::array<float, 4>> texels = readLights();
    ASSERT_EQ(texels.size(), 64u * 64u);
    for (uint32_t light : {0u, 31u, 32u, 2047u}) {
        SCOPED_TRACE(light);
        const QNL::VisibleLight& c = QNL::visibleLights[light];
        EXPECT_EQ(texels[2 * light], (std::array<float, 4>{c.position[0], c.position[1], c.position[2], c.radius}));
        EXPECT_EQ(texels[2 * light + 1], (std::array<float, 4>{c.colour[0], c.colour[1], c.colour[2], c.radius}));
    }
    // Light 32 starts the second row.
    EXPECT_EQ(texels[64][0], 32.0f);

    // One group per tile: every tile's depth range was written.
    D3D11_TEXTURE2D_DESC tiles{};
    QNL::renderTargets.DepthMinMax->getDesc(&tiles);
    EXPECT_EQ(tiles.Width, 4u);
    EXPECT_EQ(tiles.Height, 3u);
    for (const Rgba& texel : readPacked(QNL::renderTargets.LightsResult))
        ASSERT_TRUE(std::isfinite(texel[0]) && std::isfinite(texel[1]) && std::isfinite(texel[2]));
    // Only the textures the program reads are bound.
    EXPECT_FALSE(testsupport::logContains("FAILED (max slot"));
}

// The tiled lights on the identity camera: a pixel's world position is its clip position
// (x, y, depth). Each case puts lights on tile centres and corners, far behind the view, or
// more than a tile takes; the reference culls against each tile's corner bounds and sums the
// first 256 lights of a tile in the order of their index.
TEST_F(PostChain, TiledLightsCullEachTileAndSumItsLightsAsTheReferenceSays) {
    QNL::loadTileLightShaders();
    fill(QNL::renderTargets.RTNormals, gbufferNormal);
    QNL::renderView->getCamera()->invViewProjection =
        D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    constexpr int tilesX = viewWidth / 16, tilesY = viewHeight / 16;
    const auto clipX = [](float x) { return (x + 0.5f) / float(viewWidth) * 2.0f - 1.0f; };
    const auto clipY = [](float y) { return 1.0f - (y + 0.5f) / float(viewHeight) * 2.0f; };
    const auto light = [](float x, float y, float z, float radius, float red) {
        return QNL::VisibleLight{{x, y, z}, radius, {red, 0.5f, 0.25f}, 0};
    };
    struct Case {
        const char* name;
        float depth;
        std::vector<QNL::VisibleLight> lights;
    };
    std::vector<Case> cases;
    {
        Case c{"centres, a corner of four tiles and lights behind the view", 0.5f, {}};
        for (int ty = 0; ty < tilesY; ++ty)
            for (int tx = 0; tx < tilesX; ++tx)
                c.lights.push_back(light(clipX(16.0f * tx + 7.5f), clipY(16.0f * ty + 7.5f), 0.5f,
                                         0.1f + 0.02f * float(tx + ty), 0.25f * float(1 + tx)));
        c.lights.push_back(light(clipX(31.5f), clipY(15.5f), 0.5f, 0.3f, 2.0f));
        c.lights.push_back(light(0.0f, 0.0f, 8.0f, 1.0f, 4.0f));
        cases.push_back(c);
    }
    {
        Case c{"more lights than a tile takes", 0.5f, {}};
        for (int i = 0; i < 300; ++i)
            c.lights.push_back(light(clipX(16.0f + 7.5f), clipY(16.0f + 7.5f), 0.5f, 0.3f, i < 256 ? 0.01f : 1.0f));
        cases.push_back(c);
    }
    {
        Case c{"the sky takes no light", 1.0f, {light(0.0f, 0.0f, 1.0f, 2.0f, 1.0f)}};
        cases.push_back(c);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QNL::visibleLights = c.lights;
        context()->ClearDepthStencilView(QNL::renderView->depthStencilView(), D3D11_CLEAR_DEPTH | D3D11_CLEAR_STENCIL,
                                         c.depth, 0);
        QNL::cullTileLights();
        const float depth = float(std::lround(double(c.depth) * 16777215.0)) / 16777215.0f; // D24
        const std::vector<uint8_t> counts = readBytes(QNL::renderTargets.TexLightsCount->getResource(), 4);
        const std::vector<uint8_t> ranges = readBytes(QNL::renderTargets.DepthMinMax->getResource(), 8);
        const std::vector<Rgba> result = readPacked(QNL::renderTargets.LightsResult);
        ASSERT_EQ(counts.size(), size_t(tilesX * tilesY) * 4);
        ASSERT_EQ(result.size(), size_t(viewWidth) * viewHeight);
        size_t wrong = 0;
        for (int ty = 0; ty < tilesY; ++ty)
            for (int tx = 0; tx < tilesX; ++tx) {
                const size_t tile = size_t(ty) * tilesX + tx;
                float range[2];
                std::memcpy(range, &ranges[tile * 8], 8);
                EXPECT_NEAR(range[0], depth, 1e-6f);
                EXPECT_NEAR(range[1], depth, 1e-6f);
                const float lower[3] = {clipX(16.0f * tx), clipY(16.0f * ty + 15.0f), depth};
                const float upper[3] = {clipX(16.0f * tx + 15.0f), clipY(16.0f * ty), depth};
                std::vector<size_t> inTile;
                for (size_t i = 0; i < c.lights.size() && inTile.size() < 256; ++i) {
                    float distance = 0.0f;
                    for (int a = 0; a < 3; ++a) {
                        const float p = c.lights[i].position[a];
                        const float d = std::clamp(p, lower[a], upper[a]) - p;
                        distance += d * d;
                    }
                    if (distance <= c.lights[i].radius * c.lights[i].radius)
                        inTile.push_back(i);
                }
                uint32_t count;
                std::memcpy(&count, &counts[tile * 4], 4);
                EXPECT_EQ(count, inTile.size()) << "tile " << tx << "," << ty;
                for (int y = 16 * ty; y < 16 * ty + 16; ++y)
                    for (int x = 16 * tx; x < 16 * tx + 16; ++x) {
                        const Rgba encoded = gbufferNormal(x, y);
                        float n[3], length = 0.0f;
                        for (int a = 0; a < 3; ++a) {
                            n[a] = roundedToHalf(encoded[a]) * 2.0f - 1.0f;
                            length += n[a] * n[a];
                        }
                        const float position[3] = {clipX(float(x)), clipY(float(y)), depth};
                        float expected[3] = {};
                        for (size_t i : depth < 1.0f ? inTile : std::vector<size_t>{}) {
                            const QNL::VisibleLight& l = c.lights[i];
                            float to[3], distance = 0.0f, facing = 0.0f;
                            for (int a = 0; a < 3; ++a) {
                                to[a] = l.position[a] - position[a];
                                distance += to[a] * to[a];
                            }
                            distance = std::sqrt(distance);
                            for (int a = 0; a < 3; ++a)
                                facing += n[a] / std::sqrt(length) * to[a] / std::max(distance, 0.0001f);
                            const float falloff = std::clamp(1.0f - distance / l.radius, 0.0f, 1.0f);
                            for (int a = 0; a < 3; ++a)
                                expected[a] += l.colour[a] * falloff * falloff * std::clamp(facing, 0.0f, 1.0f);
                        }
                        for (int a = 0; a < 3; ++a) {
                            const float got = result[size_t(y) * viewWidth + x][a];
                            if (std::fabs(got - expected[a]) > 1e-3f + 0.04f * expected[a] && wrong++ < 5)
                                ADD_FAILURE() << "pixel " << x << "," << y << " channel " << a << ": " << got
                                              << " expected " << expected[a];
                        }
                    }
            }
        EXPECT_EQ(wrong, 0u);
    }
}

// Every tile has its least and its greatest depth on one pixel each, at its edges or in each
// place of a 2 x 2 block: a range that takes a pixel of a neighbouring tile or misses one shows.
// Then those greatest depths are sky under a light that reaches everything: exactly these
// pixels stay dark.
TEST_F(PostChain, EachTileDepthRangeIsTheLeastAndGreatestDepthOfItsPixels) {
    QNL::loadTileLightShaders();
    // The tile pass runs only with a light in view; the depth ranges do not depend on it.
    QNL::visibleLights.assign(1, QNL::VisibleLight{{0.0f, 0.0f, -1.0f}, 10.0f, {1.0f, 1.0f, 1.0f}, 0});
    QNL::renderView->getCamera()->invViewProjection = D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    fill(QNL::renderTargets.RTNormals, [](int, int) { return Rgba{0.5f, 0.5f, 0.0f, 1.0f}; }); // facing -z
    constexpr int tilesX = viewWidth / 16, tilesY = viewHeight / 16;
    const int places[][2] = {{0, 0},  {15, 0}, {0, 15}, {15, 15}, {1, 0},  {0, 1},
                             {1, 1},  {7, 8},  {8, 7},  {14, 9},  {3, 12}, {12, 3}};
    constexpr int placeCount = int(sizeof places / sizeof places[0]);
    std::vector<uint32_t> depth24(size_t(viewWidth) * viewHeight, 0x800000u);
    std::vector<std::array<uint32_t, 2>> expected(size_t(tilesX) * tilesY);
    for (int t = 0; t < tilesX * tilesY; ++t) {
        const int* low = places[t % placeCount];
        const int* high = places[(t + 5) % placeCount];
        const int x0 = 16 * (t % tilesX), y0 = 16 * (t / tilesX);
        expected[size_t(t)] = {0x100000u + uint32_t(t), 0xE00000u - uint32_t(t)};
        depth24[size_t(y0 + low[1]) * viewWidth + size_t(x0 + low[0])] = expected[size_t(t)][0];
        depth24[size_t(y0 + high[1]) * viewWidth + size_t(x0 + high[0])] = expected[size_t(t)][1];
    }
    const auto cullOver = [&] {
        const QNL::RefPtr<QNL::Texture> depth = depthTexture(depth24);
        ASSERT_TRUE(depth);
        context()->CopyResource(QNL::renderView->getDepthStencil()->getResource(), depth->getResource());
        QNL::cullTileLights();
    };
    cullOver();
    const std::vector<uint8_t> ranges = readBytes(QNL::renderTargets.DepthMinMax->getResource(), 8);
    ASSERT_EQ(ranges.size(), expected.size() * 8);
    for (size_t t = 0; t < expected.size(); ++t) {
        float range[2];
        std::memcpy(range, &ranges[t * 8], 8);
        EXPECT_NEAR(range[0], float(expected[t][0]) / 16777215.0f, 1e-6f) << "tile " << t;
        EXPECT_NEAR(range[1], float(expected[t][1]) / 16777215.0f, 1e-6f) << "tile " << t;
    }

    for (uint32_t& texel : depth24)
        texel = texel >= 0xE00000u - uint32_t(expected.size()) ? 0xFFFFFFu : texel;
    cullOver();
    const std::vector<Rgba> result = readPacked(QNL::renderTargets.LightsResult);
    ASSERT_EQ(result.size(), depth24.size());
    size_t wrong = 0;
    for (size_t i = 0; i < result.size(); ++i)
        wrong += (result[i][0] > 0.0f) != (depth24[i] != 0xFFFFFFu);
    EXPECT_EQ(wrong, 0u);
}

TEST(FxaaLevels, TheSettingGivesTheLevelAndOffIsZero) {
    struct Case {
        const char* type;
        int32_t previous, level;
    };
    const Case cases[] = {{"Off", 5, 0}, {"Low", 0, 1}, {"medium_param", 0, 3}, {"High", 1, 5},
                          {"Medium", 3, 3}, {"high", 1, 1}, {"", 5, 5}};
    for (const Case& c : cases)
        EXPECT_EQ(QNL::PostEffectFXAA::levelFor(c.type, c.previous), c.level) << c.type;
    EXPECT_EQ(QNL::PostEffectFXAA::presetDefine(5), "#define FXAA_PRESET 5\n");
    EXPECT_EQ(QNL::PostEffectFXAA::presetDefine(-1), "#define FXAA_PRESET 0\n");
    EXPECT_EQ(QNL::PostEffectFXAA::presetDefine(6), "#define FXAA_PRESET 0\n");
}

TEST_F(PostChain, FxaaSoftensOnlyTheEdgeAndWritesItsFrameConstants) {
    QNL::PostEffectFXAA fxaa;
    // A staircase edge: the row decides where white starts.
    auto stairs = [](int x, int y) {
        return x < viewWidth / 2 + (y / 4) % 3 ? Rgba{0.0f, 0.0f, 0.0f, 1.0f} : Rgba{1.0f, 1.0f, 1.0f, 1.0f};
    };
    fill(QNL::renderTargets.RTResult, stairs);
    fxaa.apply(device(), QNL::renderTargets.RTResult, QNL::renderTargets.RTAlbedo, 5);
    EXPECT_EQ(fxaa.preset(), 5);
    const std::vector<Rgba> result = read(QNL::renderTargets.RTAlbedo);
    size_t softened = 0, wrong = 0;
    for (int y = 0; y < viewHeight; ++y)
        for (int x = 0; x < viewWidth; ++x) {
            const Rgba was = stairs(x, y), got = result[size_t(y) * viewWidth + x];
            const bool nearEdge = std::abs(x - viewWidth / 2) <= 4;
            if (got[0] != was[0])
                (nearEdge ? softened : wrong)++;
            EXPECT_EQ(got[3], 1.0f);
        }
    EXPECT_GT(softened, 0u);
    EXPECT_EQ(wrong, 0u);
    const std::vector<float> constants = testsupport::readBufferFloats(fxaa.constantBuffer());
    EXPECT_EQ(constants, (std::vector<float>{1.0f / viewWidth, 1.0f / viewHeight, 0.0f, 0.0f}));
}

// What releaseTextures drops is made again by the next call: the effects draw as before.
TEST_F(PostChain, FxaaAndBloomReleasedDrawTheSameAgainOnTheirNextCall) {
    auto stairs = [](int x, int y) {
        return x < viewWidth / 2 + (y / 4) % 3 ? Rgba{0.0f, 0.0f, 0.0f, 1.0f} : Rgba{1.0f, 1.0f, 1.0f, 1.0f};
    };
    QNL::PostEffectFXAA fxaa;
    fill(QNL::renderTargets.RTResult, stairs);
    fxaa.apply(device(), QNL::renderTargets.RTResult, QNL::renderTargets.RTAlbedo, 5);
    const std::vector<Rgba> first = read(QNL::renderTargets.RTAlbedo);
    fxaa.releaseTextures();
    fill(QNL::renderTargets.RTAlbedo, [](int, int) { return Rgba{0.0f, 0.0f, 0.0f, 0.0f}; });
    fxaa.apply(device(), QNL::renderTargets.RTResult, QNL::renderTargets.RTAlbedo, 5);
    EXPECT_TRUE(read(QNL::renderTargets.RTAlbedo) == first);

    QNL::PostEffectBloom bloom;
    auto spot = [](int x, int y) {
        const bool bright = x >= 20 && x < 24 && y >= 20 && y < 24;
        return bright ? Rgba{8.0f, 8.0f, 8.0f, 1.0f} : Rgba{0.0f, 0.0f, 0.0f, 1.0f};
    };
    fill(QNL::renderTargets.RTResult, spot);
    std::vector<Rgba> combined[2];
    for (std::vector<Rgba>& result : combined) {
        fill(QNL::renderTargets.RTAlbedo, [](int, int) { return Rgba{0.0f, 0.0f, 0.0f, 0.0f}; });
        device()->unbindTextures();
        bloom.downsample(device(), QNL::renderTargets.RTResult);
        ASSERT_TRUE(bloom.level(0) && bloom.blurQuad() && bloom.combineQuad());
        device()->unbindTextures();
        device()->setRenderTarget(QNL::renderTargets.RTAlbedo);
        bloom.combine(device(), QNL::renderTargets.RTResult);
        device()->unbindRenderTargets();
        device()->unbindTextures();
        result = read(QNL::renderTargets.RTAlbedo);
        bloom.releaseTextures();
    }
    EXPECT_GT(combined[0][size_t(21) * viewWidth + 27][0], 0.01f);
    EXPECT_TRUE(combined[1] == combined[0]);
}

// The neighbours of the left column past the border are that column's own texels, not those of
// the far side: a white right column makes no edge there, so the left column's middle rows of
// its black bands stay black though the search along an edge would reach the white bands.
TEST_F(PostChain, FxaaTakesTheBorderTexelsForTheNeighboursPastTheBorder) {
    QNL::PostEffectFXAA fxaa;
    auto bands = [](int x, int y) {
        const bool white = x == viewWidth - 1 || (x <= 1 && (y / 8) % 2 == 1);
        return white ? Rgba{1.0f, 1.0f, 1.0f, 1.0f} : Rgba{0.0f, 0.0f, 0.0f, 1.0f};
    };
    fill(QNL::renderTargets.RTResult, bands);
    fxaa.apply(device(), QNL::renderTargets.RTResult, QNL::renderTargets.RTAlbedo, 5);
    const std::vector<Rgba> result = read(QNL::renderTargets.RTAlbedo);
    for (int y = 0; y < viewHeight; ++y)
        if ((y / 8) % 2 == 0 && (y % 8 == 3 || y % 8 == 4)) {
            EXPECT_EQ(result[size_t(y) * viewWidth][0], 0.0f) << "row " << y;
        }
}

TEST(DofLevels, TheSettingGivesTheLevelAndOffIsZero) {
    struct Case {
        const char* type;
        int32_t previous, level;
    };
    const Case cases[] = {{"Off", 2, 0}, {"far_param", 0, 1}, {"near_far_param", 0, 2}, {"Far", 1, 1}, {"", 2, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(QNL::PostEffectDOF::levelFor(c.type, c.previous), c.level) << c.type;
}

TEST_F(PostChain, DepthOfFieldKeepsWhatIsInFocusAndBlursWhatIsNot) {
    QNL::PostEffectDOF dof;
    auto checker = [](int x, int y) {
        const float v = ((x / 2 + y / 2) % 2) ? 0.75f : 0.25f;
        return Rgba{v, v * 0.5f, 1.0f - v, 1.0f};
    };
    fill(QNL::renderTargets.RTResult, checker);
    context()->ClearDepthStencilView(QNL::renderView->depthStencilView(), D3D11_CLEAR_DEPTH | D3D11_CLEAR_STENCIL,
                                     0.5f, 0);
    const float focus = 1.0f / (0.5f * -1.999f + 2.0f); // the linear depth of the whole view
    const QNL::RefPtr<QNL::Texture> depth = QNL::renderView->getDepthStencil();
    dof.apply(device(), QNL::renderTargets.RTResult, depth, focus, QNL::renderTargets.RTAlbedo);
    D3D11_TEXTURE2D_DESC half{};
    dof.nearTexture()->getDesc(&half);
    EXPECT_EQ(half.Width, UINT(viewWidth / 2));
    EXPECT_EQ(half.Height, UINT(viewHeight / 2));
    const std::vector<Rgba> sharp = read(QNL::renderTargets.RTAlbedo);
    size_t changed = 0;
    for (int y = 0; y < viewHeight; ++y)
        for (int x = 0; x < viewWidth; ++x)
            for (int c = 0; c < 4; ++c)
                changed += std::fabs(sharp[size_t(y) * viewWidth + x][c] - checker(x, y)[c]) > 2e-3f;
    EXPECT_EQ(changed, 0u);

    dof.apply(device(), QNL::renderTargets.RTResult, depth, 200.0f, QNL::renderTargets.RTAlbedo);
    const std::vector<Rgba> blurred = read(QNL::renderTargets.RTAlbedo);
    changed = 0;
    for (int y = 0; y < viewHeight; ++y)
        for (int x = 0; x < viewWidth; ++x)
            changed += std::fabs(blurred[size_t(y) * viewWidth + x][0] - checker(x, y)[0]) > 0.05f;
    EXPECT_GT(changed, size_t(viewWidth * viewHeight / 2));
}

TEST_F(PostChain, DepthOfFieldBlursTheHalfSizeLayerTwiceWithTheThreeByThreeBox) {
    // A size whose half is no multiple of the blur's blocks, with a colour for every texel.
    constexpr int width = 70, height = 38, w = width / 2, h = height / 2;
    auto colour = [](int x, int y) {
        return Rgba{float((x * 7 + y * 3) % 16) / 15.0f, float(x) / width, float(y) / height, 1.0f};
    };
    std::vector<uint16_t> texels(size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 4; ++c)
                texels[(size_t(y) * width + x) * 4 + c] = toHalfBits(colour(x, y)[c]);
    const D3D11_SUBRESOURCE_DATA colourData{texels.data(), UINT(width * 8), 0};
    const QNL::RefPtr<QNL::Texture> source = graphics().CreateTexture(
        textureDescription(width, height, DXGI_FORMAT_R16G16B16A16_FLOAT, D3D11_BIND_SHADER_RESOURCE), &colourData);
    // Everything at depth 0.5 lies beyond a focus of 0.5: the near layer is the colour with no
    // blur amount.
    const std::vector<uint32_t> depth24(size_t(width) * height, 0x7FFFFFu);
    const D3D11_SUBRESOURCE_DATA depthData{depth24.data(), UINT(width * 4), 0};
    const QNL::RefPtr<QNL::Texture> depth = graphics().CreateTexture(
        textureDescription(width, height, DXGI_FORMAT_R24G8_TYPELESS,
                           D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_DEPTH_STENCIL),
        &depthData);
    const QNL::RefPtr<QNL::Texture> destination =
        graphics().CreateRenderTarget(width, height, DXGI_FORMAT_R16G16B16A16_FLOAT);
    ASSERT_TRUE(source && depth && destination);
    QNL::PostEffectDOF dof;
    dof.apply(device(), source, depth, 0.5f, destination);

    std::vector<Rgba> layer(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) {
                float sum = 0.0f;
                for (int i = 0; i < 4; ++i)
                    sum += roundedToHalf(colour(2 * x + (i & 1), 2 * y + (i >> 1))[c]);
                layer[size_t(y) * w + x][c] = roundedToHalf(sum * 0.25f);
            }
    const auto box = [&](const std::vector<Rgba>& in) {
        std::vector<Rgba> out(in.size());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 4; ++c) {
                    float sum = 0.0f;
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx)
                            sum += in[size_t(std::clamp(y + dy, 0, h - 1)) * w + std::clamp(x + dx, 0, w - 1)][c];
                    out[size_t(y) * w + x][c] = roundedToHalf(sum / 9.0f);
                }
        return out;
    };
    const std::vector<Rgba> expected = box(box(layer));
    const std::vector<Rgba> got = read(dof.nearTexture());
    ASSERT_EQ(got.size(), expected.size());
    size_t off = 0;
    for (size_t i = 0; i < got.size(); ++i)
        for (int c = 0; c < 4; ++c)
            off += std::fabs(got[i][c] - expected[i][c]) > 2e-3f;
    EXPECT_EQ(off, 0u);
}

// A frame one pixel wide or high (a window dragged to its smallest) has a half size of 0 in
// that direction: the layers are still made, one texel across, and what is in focus stays sharp.
TEST_F(PostChain, DepthOfFieldRunsOnAFrameOnePixelWideOrHigh) {
    struct Size {
        int width, height;
    };
    for (const Size size : {Size{1, 1}, Size{1, 38}, Size{70, 1}, Size{3, 3}}) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        auto colour = [](int x, int y) { return Rgba{float((x + 2 * y) % 4) / 3.0f, 0.5f, 0.25f, 1.0f}; };
        std::vector<uint16_t> texels(size_t(size.width) * size.height * 4);
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x)
                for (int c = 0; c < 4; ++c)
                    texels[(size_t(y) * size.width + x) * 4 + c] = toHalfBits(colour(x, y)[c]);
        const D3D11_SUBRESOURCE_DATA colourData{texels.data(), UINT(size.width * 8), 0};
        const QNL::RefPtr<QNL::Texture> source = graphics().CreateTexture(
            textureDescription(size.width, size.height, DXGI_FORMAT_R16G16B16A16_FLOAT, D3D11_BIND_SHADER_RESOURCE),
            &colourData);
        const std::vector<uint32_t> depth24(size_t(size.width) * size.height, 0x800000u);
        const D3D11_SUBRESOURCE_DATA depthData{depth24.data(), UINT(size.width * 4), 0};
        const QNL::RefPtr<QNL::Texture> depth = graphics().CreateTexture(
            textureDescription(size.width, size.height, DXGI_FORMAT_R24G8_TYPELESS,
                               D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_DEPTH_STENCIL),
            &depthData);
        const QNL::RefPtr<QNL::Texture> destination =
            graphics().CreateRenderTarget(size.width, size.height, DXGI_FORMAT_R16G16B16A16_FLOAT);
        ASSERT_TRUE(source && depth && destination);
        const float focus = 1.0f / (float(0x800000u) / 16777215.0f * -1.999f + 2.0f);
        QNL::PostEffectDOF dof;
        dof.apply(device(), source, depth, focus, destination);
        ASSERT_TRUE(dof.nearTexture());
        D3D11_TEXTURE2D_DESC half{};
        dof.nearTexture()->getDesc(&half);
        EXPECT_EQ(half.Width, UINT(std::max(1, size.width / 2)));
        EXPECT_EQ(half.Height, UINT(std::max(1, size.height / 2)));
        const std::vector<Rgba> result = read(destination);
        ASSERT_EQ(result.size(), size_t(size.width) * size.height);
        size_t off = 0;
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x)
                for (int c = 0; c < 4; ++c)
                    off += std::fabs(result[size_t(y) * size.width + x][c] - roundedToHalf(colour(x, y)[c])) > 2e-3f;
        EXPECT_EQ(off, 0u);
    }
}

// Pixels in focus stay sharp beside pixels of their 2 x 2 block that lie far behind the focus,
// in every place of the block, while those far pixels take the blurred layer.
TEST_F(PostChain, DepthOfFieldKeepsEachPixelInFocusSharpBesideFarOnesOfItsBlock) {
    auto checker = [](int x, int y) {
        const float v = ((x / 2 + y / 2) % 2) ? 0.75f : 0.25f;
        return Rgba{v, v * 0.5f, 1.0f - v, 1.0f};
    };
    fill(QNL::renderTargets.RTResult, checker);
    const auto inFocus = [](int x, int y) { return (x + 3 * y) % 5 == 0; };
    std::vector<uint32_t> depth24(size_t(viewWidth) * viewHeight);
    for (int y = 0; y < viewHeight; ++y)
        for (int x = 0; x < viewWidth; ++x)
            depth24[size_t(y) * viewWidth + x] = inFocus(x, y) ? 0x800000u : 0xFFFF00u;
    const QNL::RefPtr<QNL::Texture> depth = depthTexture(depth24);
    ASSERT_TRUE(depth);
    const float focus = 1.0f / (float(0x800000u) / 16777215.0f * -1.999f + 2.0f);
    QNL::PostEffectDOF dof;
    dof.apply(device(), QNL::renderTargets.RTResult, depth, focus, QNL::renderTargets.RTAlbedo);
    const std::vector<Rgba> result = read(QNL::renderTargets.RTAlbedo);
    size_t blurred = 0, far = 0, wrong = 0;
    for (int y = 0; y < viewHeight; ++y)
        for (int x = 0; x < viewWidth; ++x) {
            const Rgba& got = result[size_t(y) * viewWidth + x];
            bool changed = false;
            for (int c = 0; c < 4; ++c)
                changed = changed || std::fabs(got[c] - checker(x, y)[c]) > 2e-3f;
            if (inFocus(x, y) && changed && wrong++ < 5)
                ADD_FAILURE() << "pixel " << x << "," << y << " in focus is not sharp";
            far += !inFocus(x, y);
            blurred += !inFocus(x, y) && changed;
        }
    EXPECT_GT(blurred, far / 2);
}

TEST(BloomDefines, TheParametersGoInFrontOfTheShadersInGeneralNotation) {
    QNL::PostEffectBloom::Params p;
    p.lowThreshold = 0.8f;
    p.highThreshold = 1.5f;
    p.weightSmall = 0.25f;
    p.weightMedium = 0.5f;
    p.weightLarge = 1.0f;
    EXPECT_EQ(QNL::PostEffectBloom::defineText(p),
              "#define BLOOM_LOW_THRESOLD 0.8\n#define BLOOM_HIGH_THRESOLD 1.5\n#define BLOOM_WEIGHT_SMALL 0.25\n"
              "#define BLOOM_WEIGHT_MEDIUM 0.5\n#define BLOOM_WEIGHT_LARGE 1\n");
    p.lowThreshold = 2000000.0f;
    p.highThreshold = 0.000125f;
    EXPECT_EQ(QNL::PostEffectBloom::defineText(p).substr(0, 70),
              "#define BLOOM_LOW_THRESOLD 2e+06\n#define BLOOM_HIGH_THRESOLD 0.000125\n");
}

TEST_F(PostChain, BloomSpreadsABrightSpotAndKeepsTheDarkFarAway) {
    QNL::PostEffectBloom bloom;
    bloom.params.lowThreshold = 0.5f;
    bloom.params.highThreshold = 1.5f;
    auto spot = [](int x, int y) {
        const bool bright = x >= 20 && x < 24 && y >= 20 && y < 24;
        return bright ? Rgba{8.0f, 8.0f, 8.0f, 1.0f} : Rgba{0.0f, 0.0f, 0.0f, 1.0f};
    };
    fill(QNL::renderTargets.RTResult, spot);
    device()->unbindTextures();
    bloom.downsample(device(), QNL::renderTargets.RTResult);
    const UINT sizes[4][2] = {{32, 24}, {16, 12}, {8, 6}, {4, 3}};
    for (int i = 0; i < 4; ++i) {
        D3D11_TEXTURE2D_DESC level{};
        bloom.level(i)->getDesc(&level);
        EXPECT_EQ(level.Width, sizes[i][0]);
        EXPECT_EQ(level.Height, sizes[i][1]);
    }
    device()->unbindTextures();
    device()->setRenderTarget(QNL::renderTargets.RTAlbedo);
    bloom.combine(device(), QNL::renderTargets.RTResult);
    device()->unbindRenderTargets();
    const std::vector<Rgba> result = read(QNL::renderTargets.RTAlbedo);
    const Rgba at = [&](int x, int y) { return result[size_t(y) * viewWidth + x]; }(21, 21);
    EXPECT_GE(at[0], 8.0f);
    EXPECT_GT(result[size_t(21) * viewWidth + 27][0], 0.01f); // the glow beside the spot
    EXPECT_EQ(result[size_t(21) * viewWidth + 27][3], 1.0f);
    for (int y = 0; y < viewHeight; ++y)
        for (int x = 0; x < viewWidth; ++x)
            ASSERT_GE(result[size_t(y) * viewWidth + x][0], spot(x, y)[0] - 1e-3f) << x << "," << y;
}

// Level 0 is the source's 2x2 means above the threshold, level 1 the 2x2 means of level 0;
// each is blurred along rows, then columns, with the 13-texel kernel (0.2 at the centre,
// 0.1, 0.1, 0.06, 0.06, 0.04, 0.04 on either side) clamped at the level's edges. Every pass
// stores half floats.
TEST_F(PostChain, BloomBlursEachLevelWithTheThirteenTexelKernelClampedAtItsEdges) {
    QNL::PostEffectBloom bloom;
    bloom.params.lowThreshold = 0.25f;
    bloom.params.highThreshold = 1.25f;
    // Bright texels of three colours against the corners, the edges and inside, on a dim
    // ramp that the threshold keeps in part.
    auto source = [](int x, int y) {
        const int k = (x * 7 + y * 13) % 29;
        if (k < 3 || (x < 2 && y < 2) || (x == viewWidth - 1 && y % 9 == 4) || (y == viewHeight - 1 && x % 11 == 3))
            return Rgba{k == 0 ? 6.0f : 1.5f, k == 1 ? 5.0f : 0.5f, k == 2 ? 7.0f : 2.0f, 1.0f};
        return Rgba{float(x) / viewWidth, 0.4f, float(y) / viewHeight, 1.0f};
    };
    fill(QNL::renderTargets.RTResult, source);
    device()->unbindTextures();
    bloom.downsample(device(), QNL::renderTargets.RTResult);
    device()->unbindTextures();

    using Image = std::vector<Rgba>;
    auto halves = [](Rgba c) {
        for (float& v : c)
            v = roundedToHalf(v);
        return c;
    };
    auto means = [&](const Image& image, int w, int h, bool threshold) {
        Image out(size_t(w / 2) * (h / 2));
        for (int y = 0; y < h / 2; ++y)
            for (int x = 0; x < w / 2; ++x) {
                Rgba m{};
                for (int i = 0; i < 4; ++i)
                    m[i] = 0.25f * (image[size_t(2 * y) * w + 2 * x][i] + image[size_t(2 * y) * w + 2 * x + 1][i] +
                                    image[size_t(2 * y + 1) * w + 2 * x][i] + image[size_t(2 * y + 1) * w + 2 * x + 1][i]);
                if (threshold) {
                    const float luminance = 0.2126f * m[0] + 0.7152f * m[1] + 0.0722f * m[2];
                    const float keep = std::clamp((luminance - 0.25f) / 1.0f, 0.0f, 1.0f);
                    m = {m[0] * keep, m[1] * keep, m[2] * keep, 1.0f};
                }
                out[size_t(y) * (w / 2) + x] = halves(m);
            }
        return out;
    };
    auto blurred = [&](const Image& image, int w, int h, int dx, int dy) {
        const float weights[7] = {0.2f, 0.1f, 0.1f, 0.06f, 0.06f, 0.04f, 0.04f};
        Image out(image.size());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                Rgba sum{0.0f, 0.0f, 0.0f, 1.0f};
                for (int k = -6; k <= 6; ++k) {
                    const int tx = std::clamp(x + k * dx, 0, w - 1), ty = std::clamp(y + k * dy, 0, h - 1);
                    for (int i = 0; i < 3; ++i)
                        sum[i] += weights[std::abs(k)] * image[size_t(ty) * w + tx][i];
                }
                out[size_t(y) * w + x] = halves(sum);
            }
        return out;
    };
    Image frame(size_t(viewWidth) * viewHeight);
    for (int y = 0; y < viewHeight; ++y)
        for (int x = 0; x < viewWidth; ++x)
            frame[size_t(y) * viewWidth + x] = halves(source(x, y));
    int w = viewWidth / 2, h = viewHeight / 2;
    Image level = means(frame, viewWidth, viewHeight, true);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(testing::Message() << "level " << i);
        if (i > 0) {
            level = means(level, w, h, false);
            w /= 2;
            h /= 2;
        }
        level = blurred(blurred(level, w, h, 1, 0), w, h, 0, 1);
        const Image got = read(bloom.level(i));
        ASSERT_EQ(got.size(), level.size());
        int wrong = 0;
        for (size_t t = 0; t < got.size(); ++t)
            for (int c = 0; c < 3; ++c)
                if (std::fabs(got[t][c] - level[t][c]) > 2e-3f + 4e-3f * level[t][c] && wrong++ < 5)
                    ADD_FAILURE() << "texel " << t % w << "," << t / w << " channel " << c << ": " << got[t][c]
                                  << " instead of " << level[t][c];
    }
}

// The blurs as compute passes (level 0's row blur reducing the frame itself) give the bytes
// of the reduction and the blur draws, at sizes whose levels hold several runs and groups of
// lines along both axes and partial ones at their ends.
TEST_F(PostChain, BloomBlursAsComputePassesGiveTheBytesOfTheBlurDraws) {
    for (const std::array<int, 2> size : {std::array<int, 2>{517, 263}, std::array<int, 2>{1280, 720}}) {
        const int w = size[0], h = size[1];
        SCOPED_TRACE(testing::Message() << w << " x " << h);
        const QNL::RefPtr<QNL::Texture> source =
            graphics().CreateRenderTarget(uint32_t(w), uint32_t(h), DXGI_FORMAT_R16G16B16A16_FLOAT);
        ASSERT_TRUE(source);
        // Bright texels of three colours (one with a negative channel) on a ramp with steps,
        // so neighbours differ.
        std::vector<uint16_t> texels(size_t(w) * h * 4);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int k = (x * 7 + y * 13) % 29;
                const Rgba c = k < 3   ? Rgba{k == 0 ? 6.0f : 1.5f, k == 1 ? 5.0f : 0.5f, k == 2 ? 7.0f : 2.0f, 1.0f}
                               : k == 3 ? Rgba{-0.7f, 4.0f, 1.0f, 1.0f}
                                        : Rgba{float(x) / float(w) + 0.37f * float((x * y) % 5),
                                               0.4f + 0.1f * float(x % 3), float(y) / float(h), 1.0f};
                for (int i = 0; i < 4; ++i)
                    texels[(size_t(y) * w + x) * 4 + i] = toHalfBits(c[i]);
            }
        context()->UpdateSubresource(source->getResource(), 0, nullptr, texels.data(), UINT(w) * 8, 0);
        std::vector<uint8_t> levels[2];
        for (const bool compute : {false, true}) {
            QNL::PostEffectBloom bloom;
            bloom.params.lowThreshold = 0.25f;
            bloom.params.highThreshold = 1.25f;
            bloom.blurByCompute = compute;
            device()->unbindTextures();
            bloom.downsample(device(), source);
            device()->unbindTextures();
            for (int i = 0; i < QNL::PostEffectBloom::levelCount; ++i) {
                const std::vector<uint8_t> level = readBytes(bloom.level(i)->getResource(), 8);
                levels[compute].insert(levels[compute].end(), level.begin(), level.end());
            }
        }
        ASSERT_FALSE(levels[0].empty());
        EXPECT_TRUE(levels[1] == levels[0]);
    }
}

// Bloom's combine, the tone map with its histograms and the grading folded into one pass
// give, frame after frame, the image, counts and exposures of the three run in turn (the
// combine's image not stored in between, the folded pass takes its values as half floats).
TEST_F(PostChain, TheFoldedPassGradesTheImageAndCountsItAsCombineToneMapAndGradingInTurn) {
    {
        // A table far from the identity: each channel bent, and mixed with the others.
        std::ofstream cube("bent.cube");
        cube << "# bent and mixed channels, long enough for the loader's smallest-file check\n"
             << "LUT_3D_SIZE 16\nLUT_3D_INPUT_RANGE 0.0 1.0\n";
        for (int b = 0; b < 16; ++b)
            for (int g = 0; g < 16; ++g)
                for (int r = 0; r < 16; ++r)
                    cube << std::sqrt(r / 15.0) * 0.8 + b / 15.0 * 0.2 << ' ' << (g / 15.0) * (g / 15.0)
                         << ' ' << 0.5 * (b / 15.0) + 0.5 * (r / 15.0) << '\n';
    }
    ASSERT_TRUE(QNL::PostEffectColorGrading::loadLUT(L"bent.cube"));
    QNL::PostEffectColorGrading grading;
    grading.commitLUT();
    device()->setDefaultSamplers();
    // Bright spots of three colours on a dim ramp, changing from frame to frame.
    auto source = [](int x, int y, int frame) {
        const int k = (x * 7 + y * 13 + frame * 5) % 31;
        if (k < 3)
            return Rgba{k == 0 ? 9.0f : 1.5f, k == 1 ? 6.0f : 0.5f, k == 2 ? 7.5f : 2.0f, 1.0f};
        return Rgba{float(x) / viewWidth * 0.6f, 0.05f + 0.01f * frame, float(y) / viewHeight,
                    0.5f + 0.01f * x};
    };
    auto target = [&] {
        return graphics().CreateRenderTarget(viewWidth, viewHeight, DXGI_FORMAT_R16G16B16A16_FLOAT);
    };
    QNL::RefPtr<QNL::Texture> frameImage = target(), bloomed = target(), toned = target(), apart = target(),
                              together = target();
    ASSERT_TRUE(frameImage && bloomed && toned && apart && together);
    // A strong bloom, and bloom off (every weight 0: the pass samples no level).
    const QNL::PostEffectBloom::Params settings[] = {{0.3f, 1.7f, 0.6f, 0.45f, 0.8f},
                                                     {10.0f, 11.0f, 0.0f, 0.0f, 0.0f}};
    for (const QNL::PostEffectBloom::Params& setting : settings) {
        SCOPED_TRACE(testing::Message() << "bloom weights " << setting.weightSmall);
        QNL::PostEffectBloom bloom;
        bloom.params = setting;
        QNL::PostEffectHDR inTurn, folded;
        for (int frame = 0; frame < 4; ++frame) {
            SCOPED_TRACE(testing::Message() << "frame " << frame);
            fill(frameImage, [&](int x, int y) { return source(x, y, frame); });
            device()->unbindTextures();
            bloom.downsample(device(), frameImage);
            device()->unbindTextures();
            device()->setRenderTarget(bloomed);
            bloom.combine(device(), frameImage);
            device()->setPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
            device()->unbindRenderTargets();
            device()->unbindTextures();
            inTurn.apply(device(), bloomed, toned);
            grading.apply(device(), toned, apart);
            device()->unbindRenderTargets();
            device()->unbindTextures();
            QNL::PostEffectHDR::Folded inputs;
            for (int i = 0; i < QNL::PostEffectBloom::levelCount; ++i)
                inputs.bloomLevels[size_t(i)] = bloom.level(i);
            inputs.bloomDefines = QNL::PostEffectBloom::defineText(bloom.params);
            inputs.colourTable = grading.lutTexture();
            ASSERT_TRUE(folded.applyFolded(device(), frameImage, inputs, together));
            const std::vector<Rgba> expected = read(apart), image = read(together);
            ASSERT_EQ(image.size(), expected.size());
            EXPECT_EQ(largestDifference(image, expected), 0.0f);
            const std::vector<float> counts = testsupport::readBufferFloats(folded.mergedHistogram()),
                                     inTurnCounts = testsupport::readBufferFloats(inTurn.mergedHistogram());
            ASSERT_EQ(counts.size(), 64u);
            EXPECT_EQ(std::memcmp(counts.data(), inTurnCounts.data(), 64 * 4), 0);
            for (int i = 0; i < 2; ++i)
                EXPECT_EQ(testsupport::readBufferFloats(folded.exposure(i)),
                          testsupport::readBufferFloats(inTurn.exposure(i)));
            EXPECT_EQ(folded.exposureIndex(), inTurn.exposureIndex());
        }
    }
    // Only the textures the pass reads are bound.
    EXPECT_FALSE(testsupport::logContains("FAILED (max slot"));
}

// The folded pass told that its table is the identity skips the lookup: the image of the
// lookup in the identity table within its 8-bit truncation, with the same counts and
// exposures, and no table bound.
TEST_F(PostChain, TheFoldedPassOfAnIdentityTableGivesTheLookedUpImageWithoutTheTable) {
    QNL::PostEffectColorGrading grading;
    ASSERT_TRUE(grading.tableIsIdentity());
    device()->setDefaultSamplers();
    auto target = [&] {
        return graphics().CreateRenderTarget(viewWidth, viewHeight, DXGI_FORMAT_R16G16B16A16_FLOAT);
    };
    QNL::RefPtr<QNL::Texture> frameImage = target(), lookedUp = target(), skipped = target();
    ASSERT_TRUE(frameImage && lookedUp && skipped);
    fill(frameImage, [](int x, int y) {
        return Rgba{float(x) / viewWidth * 3.0f, 0.05f + float((x * 7 + y * 13) % 31) / 10.0f, float(y) / viewHeight,
                    1.0f};
    });
    QNL::PostEffectBloom bloom;
    bloom.params = {0.3f, 1.7f, 0.6f, 0.45f, 0.8f};
    device()->unbindTextures();
    bloom.downsample(device(), frameImage);
    device()->unbindTextures();
    grading.updateLUTTexture(device());
    QNL::PostEffectHDR::Folded inputs;
    for (int i = 0; i < QNL::PostEffectBloom::levelCount; ++i)
        inputs.bloomLevels[size_t(i)] = bloom.level(i);
    inputs.bloomDefines = QNL::PostEffectBloom::defineText(bloom.params);
    inputs.colourTable = grading.lutTexture();
    QNL::PostEffectHDR withTable, withoutTable;
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(testing::Message() << "frame " << frame);
        inputs.identityTable = false;
        ASSERT_TRUE(withTable.applyFolded(device(), frameImage, inputs, lookedUp));
        inputs.identityTable = true;
        ASSERT_TRUE(withoutTable.applyFolded(device(), frameImage, inputs, skipped));
        const std::vector<Rgba> expected = read(lookedUp), image = read(skipped);
        ASSERT_EQ(image.size(), expected.size());
        const float largest = largestDifference(image, expected);
        EXPECT_GT(largest, 0.0f);
        EXPECT_LE(largest, 1.5f / 255.0f);
        EXPECT_EQ(testsupport::readBufferFloats(withoutTable.mergedHistogram()),
                  testsupport::readBufferFloats(withTable.mergedHistogram()));
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(testsupport::readBufferFloats(withoutTable.exposure(i)),
                      testsupport::readBufferFloats(withTable.exposure(i)));
    }
    EXPECT_FALSE(testsupport::logContains("FAILED (max slot"));
}

TEST_F(PostChain, AmbientOcclusionOfAFlatViewLeavesTheTargetUnoccludedAndTheContextAsItWas) {
    QNL::AmbientOcclusionPass::shutdown();
    EXPECT_EQ(QNL::AmbientOcclusionPass::render(graphics().getD3DDevice(), context(),
                                                QNL::renderTargets.RTAO->getRenderTargetView()),
              -1); // no depth input yet
    ASSERT_EQ(occlusionOfViewDepth(), 0);
    context()->ClearDepthStencilView(QNL::renderView->depthStencilView(), D3D11_CLEAR_DEPTH | D3D11_CLEAR_STENCIL,
                                     0.5f, 0);
    ID3D11RenderTargetView* before = QNL::renderTargets.RTResult->getRenderTargetView();
    context()->OMSetRenderTargets(1, &before, nullptr);
    const D3D11_VIEWPORT small{1.0f, 2.0f, 8.0f, 4.0f, 0.0f, 1.0f};
    context()->RSSetViewports(1, &small);
    ASSERT_EQ(QNL::AmbientOcclusionPass::render(graphics().getD3DDevice(), context(),
                                                QNL::renderTargets.RTAO->getRenderTargetView()),
              0);
    ID3D11RenderTargetView* after = nullptr;
    context()->OMGetRenderTargets(1, &after, nullptr);
    EXPECT_EQ(after, before);
    if (after)
        after->Release();
    UINT viewports = 1;
    D3D11_VIEWPORT restored{};
    context()->RSGetViewports(&viewports, &restored);
    EXPECT_EQ(restored.Width, 8.0f);
    EXPECT_EQ(restored.TopLeftY, 2.0f);
    QNL::renderSSAO(QNL::renderTargets.RTAO);
    const QNL::AmbientOcclusionPass::Dispatches& d = QNL::AmbientOcclusionPass::lastDispatches();
    EXPECT_EQ(d.aoWidth, UINT(viewWidth / 2));
    EXPECT_EQ(d.rows[1], UINT(viewHeight / 2));

    UINT width = 0;
    const std::vector<uint8_t> occlusion = readBytes(QNL::renderTargets.RTAO->getResource(), 1, &width);
    ASSERT_EQ(occlusion.size(), size_t(viewWidth) * viewHeight);
    size_t occluded = 0;
    for (uint8_t a : occlusion)
        occluded += a < 250;
    EXPECT_EQ(occluded, 0u);
    QNL::AmbientOcclusionPass::shutdown();
}

TEST_F(PostChain, AmbientOcclusionPreparedOnAnotherThreadRendersWithoutCompilingOnTheMainThread) {
    QNL::AmbientOcclusionPass::shutdown();
    ASSERT_EQ(occlusionOfViewDepth(), 0);
    // As a level thread's hand-back does, while no frame runs the pass.
    std::thread ahead([this] { QNL::AmbientOcclusionPass::prepare(graphics().getD3DDevice()); });
    ahead.join();
    const int compiles = plat::testing::shader::compilesOnThisThread();
    ASSERT_EQ(QNL::AmbientOcclusionPass::render(graphics().getD3DDevice(), context(),
                                                QNL::renderTargets.RTAO->getRenderTargetView()),
              0);
    EXPECT_EQ(plat::testing::shader::compilesOnThisThread(), compiles);
    QNL::AmbientOcclusionPass::shutdown();
}

TEST_F(PostChain, PostEffectsPreparedOnAnotherThreadApplyWithoutCompilingOnTheMainThread) {
    // Bloom parameters of this test alone: its shaders are not in the registry yet.
    QNL::PostEffectBloom bloom;
    bloom.params.lowThreshold = 0.4375f;
    QNL::PostEffectHDR hdr;
    QNL::PostEffectColorGrading grading;
    grading.commitLUT();
    graphics().FreeUnusedResources();
    const struct {
        const char* name;
        std::function<void()> prepare, apply;
    } cases[] = {
        {"bloom", [&] { bloom.prepareShaders(); },
         [&] { bloom.downsample(device(), QNL::renderTargets.RTResult); }},
        {"HDR", [&] { hdr.prepareShaders(); },
         [&] { hdr.apply(device(), QNL::renderTargets.RTAlbedo, QNL::renderTargets.RTResult); }},
        {"colour grading", [&] { grading.prepareShaders(); },
         [&] { grading.apply(device(), QNL::renderTargets.RTAlbedo, QNL::renderTargets.RTResult); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // As a level thread's hand-back does, while no frame runs the effect.
        int compiledAhead = 0;
        std::thread ahead([&] {
            c.prepare();
            compiledAhead = plat::testing::shader::compilesOnThisThread();
        });
        ahead.join();
        EXPECT_GT(compiledAhead, 0);
        device()->unbindTextures();
        device()->unbindRenderTargets();
        const int compiles = plat::testing::shader::compilesOnThisThread();
        c.apply();
        EXPECT_EQ(plat::testing::shader::compilesOnThisThread(), compiles);
    }
    EXPECT_EQ(bloom.shaderBuilds, 1);
}

namespace aoreference {

using Pair = std::array<float, 2>; // (occlusion or view coordinate, depth)

// View-space depth of the 24-bit depth values.
std::vector<float> linearDepth(const std::vector<uint32_t>& depth24,
                               const QNL::AmbientOcclusionPass::GlobalConstants& c) {
    std::vector<float> z(depth24.size());
    for (size_t i = 0; i < z.size(); ++i)
        z[i] = 1.0f / (float(depth24[i]) / 16777215.0f * c.linA + c.linB);
    return z;
}

// Occlusion along rows and columns of a w x h depth grid at the occlusion resolution:
// (occlusion, depth) with the pass's half-float intermediates.
std::vector<Pair> lineOcclusion(const std::vector<float>& z, int w, int h,
                                const QNL::AmbientOcclusionPass::GlobalConstants& c, int step) {
    const auto at = [&](int x, int y) { return z[size_t(std::clamp(y, 0, h - 1)) * w + std::clamp(x, 0, w - 1)]; };
    const auto sine = [](float t) { return t / std::sqrt(1.0f + t * t); };
    const auto alongLine = [&](auto line, int along) {
        const Pair p = line(along);
        const auto minus = [](Pair a, Pair b) { return Pair{a[0] - b[0], a[1] - b[1]}; };
        const auto dot = [](Pair d) { return d[0] * d[0] + d[1] * d[1]; };
        const Pair toLeft = minus(p, line(along - 1)), toRight = minus(line(along + 1), p);
        const Pair tangent = dot(toLeft) < dot(toRight) ? toLeft : toRight;
        const float slope = -tangent[1] / (std::fabs(tangent[0]) + 0.000001f);
        const float weights[8] = {1.0f, 0.940612f, 0.782784f, 0.576361f, 0.375464f, 0.216403f, 0.110352f, 0.0497871f};
        float ao = 0.0f;
        for (int direction : {1, -1}) {
            float horizon = float(direction) * slope + c.tanAngleBias, horizonSine = sine(horizon);
            for (int j = 1; j <= 8; ++j) {
                const Pair d = minus(line(along + direction * j * step), p);
                const float s = -d[1] / (std::fabs(d[0]) + 0.000001f);
                if (dot(d) < c.r2 && s > horizon) {
                    ao += (sine(s) - horizonSine) * weights[j - 1];
                    horizon = s;
                    horizonSine = sine(s);
                }
            }
        }
        return ao;
    };
    std::vector<Pair> result(z.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float row = roundedToHalf(alongLine(
                [&](int i) {
                    const float u = (float(i) + 0.5f) * c.invAOResolution[0];
                    return Pair{(c.uvToViewA[0] * u + c.uvToViewB[0]) * at(i, y), at(i, y)};
                },
                x));
            const float column = alongLine(
                [&](int i) {
                    const float v = (float(i) + 0.5f) * c.invAOResolution[1];
                    return Pair{(c.uvToViewA[1] * v + c.uvToViewB[1]) * at(x, i), at(x, i)};
                },
                y);
            const float a = std::clamp(1.0f - 0.25f * c.strength * (row + column), 0.0f, 1.0f);
            result[size_t(y) * w + x] = {roundedToHalf(a), roundedToHalf(at(x, y))};
        }
    return result;
}

// The depth-aware blur along the rows (or columns) of a w x h image: centre(along, across)
// is a pixel's pair, mean(along, across) the mean of the pairs at along - 1 and along.
template <class Centre, class Mean>
std::vector<Pair> blurLines(int w, int h, bool columns, int blurIndex,
                            const QNL::AmbientOcclusionPass::GlobalConstants& c, Centre centre, Mean mean) {
    std::vector<Pair> out(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int along = columns ? y : x, across = columns ? x : y;
            const Pair middle = centre(along, across);
            float total = middle[0], weights = 1.0f;
            for (int i = 0; i < blurIndex; ++i) {
                const float distance = 1.5f + 2.0f * float(i);
                const float gaussian = std::exp2(-distance * distance * c.blurFalloff);
                for (const Pair& tap : {mean(along + 2 + 2 * i, across), mean(along - 1 - 2 * i, across)}) {
                    const float weight = std::fabs(tap[1] - middle[1]) < c.blurDepthThreshold ? gaussian : 0.0f;
                    total += weight * tap[0];
                    weights += weight;
                }
            }
            out[size_t(y) * w + x] = {roundedToHalf(total / weights), roundedToHalf(middle[1])};
        }
    return out;
}

// The blur of full-resolution pairs along rows or columns.
std::vector<Pair> blurPairs(const std::vector<Pair>& in, int w, int h, bool columns, int blurIndex,
                            const QNL::AmbientOcclusionPass::GlobalConstants& c) {
    const auto pair = [&](int along, int across) {
        return columns ? in[size_t(std::clamp(along, 0, h - 1)) * w + across]
                       : in[size_t(across) * w + std::clamp(along, 0, w - 1)];
    };
    const auto mean = [&](int along, int across) {
        const Pair a = pair(along - 1, across), b = pair(along, across);
        return Pair{0.5f * (a[0] + b[0]), 0.5f * (a[1] + b[1])};
    };
    return blurLines(w, h, columns, blurIndex, c, pair, mean);
}

// The power curve over the blurred occlusion.
std::vector<float> factors(const std::vector<Pair>& blurred, const QNL::AmbientOcclusionPass::GlobalConstants& c) {
    std::vector<float> factor(blurred.size());
    for (size_t i = 0; i < factor.size(); ++i)
        factor[i] = std::pow(std::clamp(blurred[i][0], 0.0f, 1.0f), c.powExponent);
    return factor;
}

// The pass's result at full resolution worked out on the CPU from the 24-bit depth values:
// occlusion along rows and columns, the depth-aware blur along rows and columns, and the
// power curve, with the pass's half-float intermediates.
std::vector<float> occlusion(const std::vector<uint32_t>& depth24, int w, int h,
                             const QNL::AmbientOcclusionPass::GlobalConstants& c, int step, int blurIndex) {
    const std::vector<Pair> result = lineOcclusion(linearDepth(depth24, c), w, h, c, step);
    return factors(blurPairs(blurPairs(result, w, h, false, blurIndex, c), w, h, true, blurIndex, c), c);
}

// The same at half resolution: occlusion over every second depth, scaled up by the row blur,
// which reads it through a linear filter at full-resolution positions (a point filter for the
// centre) beside the full-resolution depth.
std::vector<float> halfOcclusion(const std::vector<uint32_t>& depth24, int w, int h,
                                 const QNL::AmbientOcclusionPass::GlobalConstants& c, int step, int blurIndex) {
    const std::vector<float> z = linearDepth(depth24, c);
    const int hw = w / 2, hh = h / 2;
    std::vector<float> halfZ(size_t(hw) * hh);
    for (int y = 0; y < hh; ++y)
        for (int x = 0; x < hw; ++x)
            halfZ[size_t(y) * hw + x] = z[size_t(2 * y) * w + 2 * x];
    const std::vector<Pair> half = lineOcclusion(halfZ, hw, hh, c, step);
    const auto halfAt = [&](int x, int y) {
        return half[size_t(std::clamp(y, 0, hh - 1)) * hw + std::clamp(x, 0, hw - 1)][0];
    };
    const auto depthAt = [&](int x, int y) { return z[size_t(std::clamp(y, 0, h - 1)) * w + std::clamp(x, 0, w - 1)]; };
    // Bilinear filtering of the half-resolution occlusion at texel position (u, v) of it.
    const auto filtered = [&](float u, float v) {
        const float fu = std::floor(u), fv = std::floor(v);
        const int x0 = int(fu), y0 = int(fv);
        const float a = u - fu, b = v - fv;
        const float top = halfAt(x0, y0) * (1.0f - a) + halfAt(x0 + 1, y0) * a;
        const float bottom = halfAt(x0, y0 + 1) * (1.0f - a) + halfAt(x0 + 1, y0 + 1) * a;
        return top * (1.0f - b) + bottom * b;
    };
    // Full-resolution texture coordinates in texels of the half resolution (half a texel a
    // pixel where the size is even).
    const auto halfX = [&](float x) { return x * c.invFullResolution[0] * float(hw); };
    const auto halfY = [&](float y) { return y * c.invFullResolution[1] * float(hh); };
    const auto centre = [&](int x, int y) {
        const float cx = float(std::clamp(x, 0, w - 1)) + 0.5f;
        return Pair{halfAt(std::min(int(halfX(cx)), hw - 1), int(halfY(float(y) + 0.5f))), depthAt(x, y)};
    };
    const auto mean = [&](int x, int y) {
        return Pair{filtered(halfX(float(x)) - 0.5f, halfY(float(y) + 0.5f) - 0.5f),
                    0.5f * (depthAt(x - 1, y) + depthAt(x, y))};
    };
    const std::vector<Pair> rows = blurLines(w, h, false, blurIndex, c, centre, mean);
    return factors(blurPairs(rows, w, h, true, blurIndex, c), c);
}

// Rolling hills with steps in them: occluded creases and open slopes (turned a quarter for a
// tall view, whose depth then rises along its short side).
std::vector<uint32_t> hills(int w, int h, bool turned = false) {
    std::vector<uint32_t> depth24(size_t(w) * h);
    for (int row = 0; row < h; ++row)
        for (int column = 0; column < w; ++column) {
            const int x = turned ? row : column, y = turned ? column : row;
            const float z = 6.0f + 2.0f * std::sin(float(x) * 0.4f) * std::cos(float(y) * 0.3f) +
                            float((x / 11 + y / 7) % 3) * 0.4f + float(y) * 0.05f;
            const float d = (1.0f / z - 2.0f) / -1.999f;
            depth24[size_t(row) * w + column] = uint32_t(std::lround(d * 16777215.0f));
        }
    return depth24;
}

} // namespace aoreference

// The pass over rolling hills of width x height (turned for a tall view) at full or half
// resolution, for each case of step and blur, against the CPU reference.
void PostChain::expectOcclusionOfHills(bool fullResolution, int width, int height,
                                       std::initializer_list<OcclusionCase> cases) {
    const std::vector<uint32_t> depth24 = aoreference::hills(width, height, height > width);
    const D3D11_TEXTURE2D_DESC description = textureDescription(
        width, height, DXGI_FORMAT_R24G8_TYPELESS, D3D11_BIND_DEPTH_STENCIL | D3D11_BIND_SHADER_RESOURCE);
    const D3D11_SUBRESOURCE_DATA initial{depth24.data(), UINT(width * 4), 0};
    ID3D11Texture2D* depth = nullptr;
    ASSERT_EQ(graphics().getD3DDevice()->CreateTexture2D(&description, &initial, &depth), S_OK);
    const D3D11_TEXTURE2D_DESC targetDescription =
        textureDescription(width, height, DXGI_FORMAT_R8_UNORM, D3D11_BIND_RENDER_TARGET);
    ID3D11Texture2D* target = nullptr;
    ASSERT_EQ(graphics().getD3DDevice()->CreateTexture2D(&targetDescription, nullptr, &target), S_OK);
    ID3D11RenderTargetView* output = nullptr;
    ASSERT_EQ(graphics().getD3DDevice()->CreateRenderTargetView(target, nullptr, &output), S_OK);
    QNL::AmbientOcclusionPass::shutdown();
    ASSERT_EQ(QNL::AmbientOcclusionPass::setDepthTexture(graphics().getD3DDevice(), depth), 0);
    QNL::AmbientOcclusionPass::setFullResolution(fullResolution);
    QNL::AmbientOcclusionPass::setBlend(false);
    for (const OcclusionCase& k : cases) {
        QNL::AmbientOcclusionPass::AOParameters parameters;
        parameters.radius = 1.3f;
        parameters.stepSize = k.stepSize;
        parameters.strength = 3.0f;
        parameters.powerExponent = 3.0f;
        parameters.blurRadius = k.blurRadius;
        parameters.blurSharpness = 3.0f;
        QNL::AmbientOcclusionPass::setParameters(parameters);
        ASSERT_EQ(QNL::AmbientOcclusionPass::render(graphics().getD3DDevice(), context(), output), 0);
        const std::vector<float> expected =
            (fullResolution ? aoreference::occlusion : aoreference::halfOcclusion)(
                depth24, width, height, QNL::AmbientOcclusionPass::constants(), k.stepSize,
                QNL::AmbientOcclusionPass::blurIndex());
        const std::vector<uint8_t> got = readBytes(target, 1);
        ASSERT_EQ(got.size(), expected.size());
        size_t off = 0, occluded = 0;
        double difference = 0.0;
        for (size_t i = 0; i < got.size(); ++i) {
            const int by = std::abs(int(got[i]) - int(std::lround(expected[i] * 255.0f)));
            off += by > 2;
            difference += by;
            occluded += expected[i] < 0.9f;
        }
        // A few pixels may fall the other way of a horizon comparison; the blur's depth test
        // turns more of them at the steps of the depth.
        EXPECT_LE(off, got.size() / (k.blurRadius ? 16 : 100)) << "step " << k.stepSize << ", blur " << k.blurRadius;
        EXPECT_LT(difference / double(got.size()), k.blurRadius ? 1.5 : 0.25)
            << "step " << k.stepSize << ", blur " << k.blurRadius;
        EXPECT_GT(occluded, got.size() / 10) << "step " << k.stepSize << ", blur " << k.blurRadius;
    }
    output->Release();
    target->Release();
    depth->Release();
    QNL::AmbientOcclusionPass::shutdown();
}

// The pass folds steps into others where the picture stays the same (at half resolution the
// linearisation into the downsampling and the row blur; the composite into the column blur,
// into an output that allows unordered access): the bytes of the steps run apart, at both
// resolutions and for each blur. An output that is a render target only gets them as well.
TEST_F(PostChain, AmbientOcclusionWithItsStepsFoldedGivesTheBytesOfTheStepsRunApart) {
    const std::vector<uint32_t> depth24 = aoreference::hills(viewWidth, viewHeight);
    const D3D11_SUBRESOURCE_DATA initial{depth24.data(), UINT(viewWidth * 4), 0};
    const D3D11_TEXTURE2D_DESC depthDescription = textureDescription(
        viewWidth, viewHeight, DXGI_FORMAT_R24G8_TYPELESS, D3D11_BIND_DEPTH_STENCIL | D3D11_BIND_SHADER_RESOURCE);
    ID3D11Texture2D* depth = nullptr;
    ASSERT_EQ(graphics().getD3DDevice()->CreateTexture2D(&depthDescription, &initial, &depth), S_OK);
    // 0: unordered access allowed; 1: a render target only.
    ID3D11Texture2D* targets[2] = {};
    ID3D11RenderTargetView* outputs[2] = {};
    for (int i = 0; i < 2; ++i) {
        const UINT bind = D3D11_BIND_RENDER_TARGET | (i ? 0u : UINT(D3D11_BIND_UNORDERED_ACCESS | D3D11_BIND_SHADER_RESOURCE));
        const D3D11_TEXTURE2D_DESC description = textureDescription(viewWidth, viewHeight, DXGI_FORMAT_R8_UNORM, bind);
        ASSERT_EQ(graphics().getD3DDevice()->CreateTexture2D(&description, nullptr, &targets[i]), S_OK);
        ASSERT_EQ(graphics().getD3DDevice()->CreateRenderTargetView(targets[i], nullptr, &outputs[i]), S_OK);
    }
    QNL::AmbientOcclusionPass::shutdown();
    ASSERT_EQ(QNL::AmbientOcclusionPass::setDepthTexture(graphics().getD3DDevice(), depth), 0);
    QNL::AmbientOcclusionPass::setBlend(false);
    const auto rendered = [&](int output, bool fold) {
        // Cleared to white: a byte left unwritten shows wherever the pass darkens.
        const float clear[4] = {1.0f, 0.0f, 0.0f, 0.0f};
        context()->ClearRenderTargetView(outputs[output], clear);
        namespace ao = QNL::AmbientOcclusionPass;
        ao::gpu::Frame frame{ao::constants(),  ao::lastDispatches(), ao::stepIndex(),     ao::blurIndex(),
                             ao::fullResolution(), ao::blend(),      uint32_t(viewWidth), uint32_t(viewHeight)};
        frame.fold = fold;
        ao::gpu::run(graphics().getD3DDevice(), context(), outputs[output], frame);
        return readBytes(targets[output], 1);
    };
    for (const bool full : {false, true})
        for (const uint32_t blurRadius : {16u, 5u, 0u}) {
            SCOPED_TRACE(testing::Message() << (full ? "full" : "half") << " resolution, blur " << blurRadius);
            QNL::AmbientOcclusionPass::setFullResolution(full);
            QNL::AmbientOcclusionPass::AOParameters parameters;
            parameters.radius = 1.3f;
            parameters.stepSize = 1;
            parameters.strength = 3.0f;
            parameters.powerExponent = 3.0f;
            parameters.blurRadius = blurRadius;
            parameters.blurSharpness = 3.0f;
            QNL::AmbientOcclusionPass::setParameters(parameters);
            // The render of the frame: constants and textures for this mode.
            ASSERT_EQ(QNL::AmbientOcclusionPass::render(graphics().getD3DDevice(), context(), outputs[0]), 0);
            const std::vector<uint8_t> apart = rendered(0, false);
            ASSERT_EQ(apart.size(), size_t(viewWidth) * viewHeight);
            EXPECT_TRUE(rendered(0, true) == apart);
            EXPECT_TRUE(rendered(1, true) == apart);
            EXPECT_GT(std::count_if(apart.begin(), apart.end(), [](uint8_t v) { return v < 230; }),
                      viewWidth * viewHeight / 10);
        }
    for (int i = 0; i < 2; ++i) {
        outputs[i]->Release();
        targets[i]->Release();
    }
    depth->Release();
    QNL::AmbientOcclusionPass::shutdown();
}

TEST_F(PostChain, AmbientOcclusionAtFullResolutionFollowsTheReferenceForEachStepAndBlur) {
    expectOcclusionOfHills(true, viewWidth, viewHeight, {{1, 0}, {3, 0}, {1, 16}, {2, 5}});
}

TEST_F(PostChain, AmbientOcclusionAtHalfResolutionFollowsTheReferenceScaledUpByTheBlur) {
    expectOcclusionOfHills(false, viewWidth, viewHeight, {{1, 16}});
}

// Columns run side by side in blocks of eight: at half resolution of 34 x 660 the occlusion's
// 17 columns are two blocks and one past them, the blur's 34 four blocks and two past them,
// and every column is longer than a group's line.
TEST_F(PostChain, AmbientOcclusionOfATallViewWithColumnsPastTheLastBlockOfEightFollowsTheReference) {
    expectOcclusionOfHills(false, 34, 660, {{1, 16}});
}

// At an odd size the half resolution is not half of it: the row blur's linear filter and the
// centre's texel fall elsewhere than the even case's halves. A short blur leaves the centre
// its own share of the result.
TEST_F(PostChain, AmbientOcclusionAtHalfResolutionOfAnOddSizeFollowsTheReference) {
    expectOcclusionOfHills(false, 75, 53, {{1, 2}, {1, 16}});
}

TEST_F(PostChain, OverlaysTakePooledBuffersInStepsOf512AndDrawOnlyTheirMode) {
    QNL::loadUIShaders();
    ASSERT_TRUE(QNL::rendererResources.overlayVS && QNL::rendererResources.overlayPS);
    const QNL::RefPtr<QNL::Texture> texture = QNL::getDefaultTexture();
    std::vector<QNL::OverlayVertex> vertices(600, QNL::OverlayVertex{0, 0, 0, 0xFFFFFFFFu, 0, 0});
    QNL::setOverlay("gridMap", vertices, texture, 1);
    QNL::setOverlay("buildingPlace", std::vector<QNL::OverlayVertex>(6, vertices[0]), texture, 1);
    QNL::setOverlay("terrSlope", std::vector<QNL::OverlayVertex>(3, vertices[0]), texture, 3);
    QNL::removeOverlay("unknown");
    ASSERT_EQ(QNL::overlays.size(), 3u);
    EXPECT_EQ(QNL::overlays["gridMap"].vertexCount, 600u);
    // Room for the next multiple of 512 vertices (the pool may add its own margin).
    EXPECT_GE(QNL::overlays["gridMap"].vertices->byteWidth(), 1024u * 24u);
    EXPECT_LT(QNL::overlays["gridMap"].vertices->byteWidth(), 1536u * 24u);
    EXPECT_GE(QNL::overlays["buildingPlace"].vertices->byteWidth(), 512u * 24u);
    EXPECT_LT(QNL::overlays["buildingPlace"].vertices->byteWidth(), 1024u * 24u);

    device()->setRenderTarget(QNL::renderTargets.RTResult);
    device()->resetDrawCalls();
    QNL::drawOverlays(1);
    EXPECT_EQ(device()->getDrawCalls(), 2);
    device()->resetDrawCalls();
    QNL::drawOverlays(2);
    EXPECT_EQ(device()->getDrawCalls(), 0);

    QNL::setOverlay("gridMap", {}, texture, 1);
    QNL::removeOverlay("buildingPlace");
    QNL::removeOverlay("terrSlope");
    EXPECT_TRUE(QNL::overlays.empty());
}

} // namespace postchain

