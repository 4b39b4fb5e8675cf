#include "RenderTestSupport.h"

#include <plat/d3d11.h>
#include <plat/testing/window.h>

namespace {

using rendertest::logHas;

class AdapterChoiceTest : public rendertest::RenderTest {
protected:
    void TearDown() override {
        plat::testing::gfx::setModes({});
        RenderTest::TearDown();
    }
};

TEST(AdapterChoice, FirstWithAGibibyteIsKeptOtherwiseTheMostMemoryWins) {
    constexpr SIZE_T MiB = SIZE_T(1) << 20;
    const struct {
        std::vector<SIZE_T> memory;
        size_t chosen;
    } cases[] = {
        {{512 * MiB, 2048 * MiB}, 1},
        {{2048 * MiB, 512 * MiB}, 0},
        {{1536 * MiB, 4096 * MiB}, 0},
        {{256 * MiB, 768 * MiB, 768 * MiB}, 1},
        {{1024 * MiB - 1, 1024 * MiB}, 1},
        {{1024 * MiB, 8192 * MiB}, 0},
        {{64 * MiB}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QNL::Graphics::adapterChoice(c.memory), c.chosen);
}

TEST_F(AdapterChoiceTest, TheHeadlessAdapterIsDescribedAndChosen) {
    graphics();
    EXPECT_TRUE(logHas("ENUM VIDEO ADAPTERS"));
    EXPECT_TRUE(logHas("VideoAdapter [Brackenmoor Headless Adapter]"));
    EXPECT_TRUE(logHas("VideoMemory:"));
    EXPECT_TRUE(logHas("\tDedicatedVideoMemory: 2048 Mb"));
    EXPECT_TRUE(testsupport::logContains("\t\toutput to:"));
    EXPECT_TRUE(logHas("Adapter [Brackenmoor Headless Adapter] is autoselected"));
    EXPECT_TRUE(logHas("Device Created: D3D_FEATURE_LEVEL_11_0"));
    EXPECT_TRUE(testsupport::logContains("Threading support: DriverConcurrentCreates="));
}

TEST_F(AdapterChoiceTest, ASecondCreateDeviceMakesNothingAndLogsOnlyItsFirstLine) {
    QNL::Graphics& g = graphics();
    ID3D11Device* device = g.d3dDevice;
    ASSERT_TRUE(QNL::openLogFile());
    EXPECT_EQ(g.CreateDevice(g.adapter), nullptr);
    EXPECT_EQ(g.d3dDevice, device);
    const auto messages = testsupport::logMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind("Graphics::CreateDevice(main, adapter=", 0), 0u);
    EXPECT_NE(messages[0].find(" [Brackenmoor Headless Adapter], flags=0)"), std::string::npos);
}

TEST_F(AdapterChoiceTest, DisplayModesAreListedWithWholeRefreshRates) {
    plat::testing::gfx::setModes({{1024, 768, {59940, 1000}, DXGI_FORMAT_R8G8B8A8_UNORM, {}, {}},
                                  {1920, 1080, {75, 0}, DXGI_FORMAT_R8G8B8A8_UNORM, {}, {}}});
    ASSERT_TRUE(QNL::openLogFile());
    DXGI_MODE_DESC* modes = nullptr;
    const int count = QNL::Graphics::enumDisplayModes(DXGI_FORMAT_R8G8B8A8_UNORM, &modes);
    ASSERT_EQ(count, 2);
    ASSERT_NE(modes, nullptr);
    EXPECT_EQ(modes[1].Width, 1920u);
    delete[] modes;
    const auto messages = testsupport::logMessages();
    const std::vector<std::string> tail(messages.end() - 4, messages.end());
    const std::vector<std::string> expected = {"Enum Display Modes (2 total)", "\t1024 x 768 59Hz", "\t1920 x 1080 75Hz",
                                               "Enum complete"};
    EXPECT_EQ(tail, expected);
    EXPECT_EQ(messages.front(), "ENUM VIDEO ADAPTERS");
}

} // namespace
