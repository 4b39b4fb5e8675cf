// Bloom on the headless device when its level textures cannot be made (the GPU out of
// memory): the effect is not prepared, the frame is combined without glow, and a later size
// tries again.
#include "tests/engine/render/RenderTestSupport.h"
#include "tests/engine/post/TextureFailingDevice.h"
#include "tests/engine/render/TexelBoxReadBack.h"
#include "tests/support/LogMessages.h"
#include "tests/support/TestFiles.h"

#include <engine/post/PostEffectBloom.h>
#include <engine/render/Texture.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class BloomLevelsTest : public rendertest::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        std::filesystem::create_directories("shaders");
        for (const char* name : {"bloom.cs", "bloom.hlsl"})
            std::filesystem::copy_file(std::string(BRK_DATA_DIR "/shaders/") + name, std::string("shaders/") + name,
                                       std::filesystem::copy_options::overwrite_existing);
        testsupport::copyShaderIncludes(BRK_DATA_DIR "/shaders");
        device()->init();
    }
    void TearDown() override {
        std::filesystem::remove_all("shaders");
        RenderTest::TearDown();
    }

    QNL::RefPtr<QNL::Texture> frame(uint32_t width, uint32_t height) {
        QNL::RefPtr<QNL::Texture> texture = graphics().CreateRenderTarget(width, height, DXGI_FORMAT_R16G16B16A16_FLOAT);
        EXPECT_TRUE(texture);
        return texture;
    }
    std::vector<uint8_t> texels(const QNL::RefPtr<QNL::Texture>& texture) {
        return rendertest::readTexelBox(*device(), texture->getResource(), 0, 0, 64, 48, 8);
    }
};

TEST_F(BloomLevelsTest, levelsThatCannotBeMadeLeaveTheEffectUnpreparedAndTheFrameWithoutGlow) {
    QNL::PostEffectBloom bloom;
    const QNL::RefPtr<QNL::Texture> source = frame(64, 48);
    const QNL::RefPtr<QNL::Texture> target = frame(64, 48);
    // A bright frame that the default parameters would make glow.
    device()->clearTexture(source, D3DXVECTOR4(2.0f, 0.5f, 0.25f, 1.0f));
    posttest::TextureFailingDevice failing(graphics().d3dDevice);
    ID3D11Device* const real = graphics().d3dDevice;
    graphics().d3dDevice = &failing;
    for (int frames = 0; frames < 2; ++frames)
        bloom.downsample(device(), source);
    graphics().d3dDevice = real;
    EXPECT_EQ(rendertest::logCount("Create Bloom textures [32x24] FAILED!"), 1);
    for (int i = 0; i < QNL::PostEffectBloom::levelCount; ++i)
        EXPECT_FALSE(bloom.level(i)) << i;
    // The combine adds nothing: the frame as it was.
    device()->unbindTextures();
    device()->setRenderTarget(target);
    bloom.combine(device(), source);
    device()->unbindRenderTargets();
    device()->unbindTextures();
    EXPECT_EQ(texels(target), texels(source));
    // A frame of another size makes the levels again.
    const QNL::RefPtr<QNL::Texture> larger = frame(80, 60);
    bloom.downsample(device(), larger);
    for (int i = 0; i < QNL::PostEffectBloom::levelCount; ++i)
        EXPECT_TRUE(bloom.level(i)) << i;
}

} // namespace
