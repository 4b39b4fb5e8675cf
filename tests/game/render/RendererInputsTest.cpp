#include "tests/support/BufferReadback.h"
#include "tests/support/DamagedPacks.h"
#include "tests/support/GuiTestSupport.h"

#include <game/render/WorldRenderer.h>

#include <engine/render/Graphics.h>

#include <plat/testing/vfs.h>
#include <plat/trove.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace rendererinputstest {

class RendererSetUp : public ::testing::Test {
protected:
    void SetUp() override {
        guitest::mountShaders();
        testsupport::copyBuiltPack("cfg.pak", "cfg.pak");
        int checksum = 0;
        ASSERT_EQ(Trove::get()->AddFolder(L"cfg.pak", L"cfg", checksum), TROVE_OK);
        QNL::Graphics::getInstance();
    }
    void TearDown() override {
        QNL::releaseRender();
        plat::testing::vfs::unmount("cfg.pak");
    }
};

// The rain shaders read each drop's fourth float as a draw of 0 to 32767 and its packed word
// as four bytes of which the upper two are zero, whatever the C library's range.
TEST_F(RendererSetUp, RainDropsKeepTheDrawRangesTheRainShadersRead) {
    QNL::initRender();
    const std::vector<float> words = testsupport::readBufferFloats(QNL::rendererResources.rainVB);
    ASSERT_EQ(words.size(), size_t(QNL::rainDropCount) * 5);
    uint32_t badPosition = 0, badFourth = 0, badPacked = 0;
    for (size_t drop = 0; drop < QNL::rainDropCount; ++drop) {
        const float* d = &words[drop * 5];
        for (int axis = 0; axis < 3; ++axis) {
            const float steps = d[axis] * 4096.0f;
            if (!(d[axis] >= 0.0f && steps <= 4095.0f && steps == std::floor(steps)))
                ++badPosition;
        }
        if (!(d[3] >= 0.0f && d[3] <= 32767.0f && d[3] == std::floor(d[3])))
            ++badFourth;
        uint32_t packed = 0;
        std::memcpy(&packed, &d[4], sizeof packed);
        if (packed > 0xFFFFu)
            ++badPacked;
    }
    EXPECT_EQ(badPosition, 0u);
    EXPECT_EQ(badFourth, 0u);
    EXPECT_EQ(badPacked, 0u);
}

} // namespace rendererinputstest
