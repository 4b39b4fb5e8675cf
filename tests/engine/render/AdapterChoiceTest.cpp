#include "RenderTestSupport.h"

#include <plat/d3d11.h>
#include <plat/testing/faults.h>
#include <plat/testing/window.h>

namespace {

using rendertest::logCount;
using rendertest::logHas;

class AdapterChoiceTest : public rendertest::RenderTest {
protected:
    void TearDown() override {
        plat::testing::gfx::setModes({});
        plat::testing::gfx::setAdapters({});
        plat::testing::win::clearMessageBoxes();
        RenderTest::TearDown();
    }

    static plat::testing::gfx::AdapterInfo adapterInfo(const wchar_t* name, uint64_t mebibytes, bool direct3D10 = true,
                                                       bool output = true) {
        plat::testing::gfx::AdapterInfo info;
        info.description = name;
        info.dedicatedVideoMemory = mebibytes << 20;
        info.direct3D10 = direct3D10;
        info.output = output;
        return info;
    }

    // The message boxes shown so far, as "caption|text".
    static std::vector<std::string> boxes() {
        std::vector<std::string> shown;
        for (const auto& box : plat::testing::win::messageBoxes())
            shown.push_back(box.caption + "|" + box.text);
        return shown;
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

TEST_F(AdapterChoiceTest, AdaptersWithoutTheInterfaceOrAnOutputAreSkipped) {
    plat::testing::gfx::setAdapters({adapterInfo(L"Old", 4096, false), adapterInfo(L"Headless", 8192, true, false),
                                     adapterInfo(L"Small", 512), adapterInfo(L"Big", 2048)});
    QNL::Graphics& g = graphics();
    ASSERT_NE(g.d3dDevice, nullptr);
    EXPECT_EQ(logCount("\t UNSUPPORTED"), 1);
    EXPECT_EQ(logCount("EnumOutputs FAILED"), 1);
    EXPECT_EQ(logCount("\tversion=65536, 0"), 3);
    // Small is the first usable one but has less than 1 GiB, so the list is sorted.
    EXPECT_TRUE(logHas("Adapter [Big] is autoselected"));
    EXPECT_TRUE(boxes().empty());
}

TEST_F(AdapterChoiceTest, NoUsableAdapterOrNoFactoryShowsTheBoxAndMakesNoDevice) {
    const struct {
        const char* name;
        std::vector<plat::testing::gfx::AdapterInfo> adapters;
        const char* fault;
    } cases[] = {
        {"only adapters without output", {adapterInfo(L"A", 2048, true, false)}, nullptr},
        {"only unsupported adapters", {adapterInfo(L"A", 2048, false), adapterInfo(L"B", 256, false)}, nullptr},
        {"no factory", {}, "CreateDXGIFactory"},
        {"no device", {}, "D3D11CreateDevice"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QNL::Graphics::destroyInstance();
        plat::testing::win::clearMessageBoxes();
        plat::testing::gfx::setAdapters(c.adapters);
        if (c.fault)
            plat::testing::failNext(c.fault, static_cast<int64_t>(static_cast<uint32_t>(E_FAIL)));
        QNL::Graphics& g = graphics();
        EXPECT_EQ(g.d3dDevice, nullptr);
        EXPECT_EQ(g.getRenderDevice(0), nullptr);
        EXPECT_EQ(boxes(), std::vector<std::string>{"Error!|The game needs directx 11 video card!"});
        plat::testing::clearFaults();
    }
    EXPECT_TRUE(logHas("D3D11CreateDevice failed!"));
}

TEST_F(AdapterChoiceTest, DisplayModesNeedAnOutputOnTheFirstAdapter) {
    plat::testing::gfx::setAdapters({adapterInfo(L"No screen", 2048, true, false), adapterInfo(L"Screen", 2048)});
    DXGI_MODE_DESC* modes = nullptr;
    EXPECT_EQ(QNL::Graphics::enumDisplayModes(DXGI_FORMAT_R8G8B8A8_UNORM, &modes), 0);
    EXPECT_EQ(modes, nullptr);
    EXPECT_TRUE(logHas("EnumOutputs FAILED!"));
    EXPECT_FALSE(logHas("Enum complete"));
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
