#include "RenderTestSupport.h"

#include <engine/render/CpuInfo.h>
#include <engine/render/FormatInfo.h>
#include <engine/render/LogHRESULT.h>
#include <engine/render/Utils.h>

#include <cstring>
#include <iomanip>
#include <sstream>

namespace {

using rendertest::logHas;

TEST(RenderUtilsTest, ResultCodesHaveTheirNamesAndOthersAreUnknown) {
    const struct {
        uint32_t code;
        const char* name;
    } cases[] = {
        {0x00000000u, "S_OK"},
        {0x00000001u, "S_FALSE"},
        {0x80004005u, "E_FAIL"},
        {0x8007000Eu, "E_OUTOFMEMORY"},
        {0x80070057u, "E_INVALIDARG"},
        {0x8876021Cu, "D3DERR_WASSTILLDRAWING"},
        {0x8876086Cu, "D3DERR_INVALIDCALL"},
        {0x887A0001u, "DXGI_ERROR_INVALID_CALL"},
        {0x887A0005u, "DXGI_ERROR_DEVICE_REMOVED"},
        {0x887A0007u, "DXGI_ERROR_DEVICE_RESET"},
        {0x887A0008u, "UNKNOWN"}, // between two rows
        {0x887A0009u, "UNKNOWN"},
        {0x887A000Au, "DXGI_ERROR_WAS_STILL_DRAWING"},
        {0x887A0020u, "DXGI_ERROR_DRIVER_INTERNAL_ERROR"},
        {0x887A0023u, "UNKNOWN"},
        {0x887A002Cu, "DXGI_ERROR_NAME_ALREADY_EXISTS"},
        {0x887C0001u, "D3D11_ERROR_TOO_MANY_UNIQUE_STATE_OBJECTS"},
        {0x887C0004u, "D3D11_ERROR_DEFERRED_CONTEXT_MAP_WITHOUT_INITIAL_DISCARD"},
        {0x80004001u, "UNKNOWN"},
        {0x887C0005u, "UNKNOWN"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QNL::getHRESULTName(static_cast<HRESULT>(c.code)), c.name) << std::hex << c.code;
}

TEST(RenderUtilsTest, TheResultLineNamesPlaceCodeMessageAndName) {
    ASSERT_TRUE(QNL::openLogFile());
    QNL::logHRESULT("Texture", 120, E_FAIL);
    QNL::logHRESULT("RenderView", 7, static_cast<HRESULT>(0x887A0009u));
    EXPECT_TRUE(logHas("in [Texture, line 120] HRESULT = 80004005 = [" + QNL::getHRESULTMessage(E_FAIL) +
                       "] [E_FAIL]"));
    EXPECT_TRUE(logHas("in [RenderView, line 7] HRESULT = 887a0009 = [" +
                       QNL::getHRESULTMessage(static_cast<HRESULT>(0x887A0009u)) + "] [UNKNOWN]"));
    EXPECT_FALSE(QNL::getHRESULTMessage(E_FAIL).empty());
}

class RenderUtilsDeviceTest : public rendertest::RenderTest {};

TEST_F(RenderUtilsDeviceTest, ARemovedDeviceAddsItsReasonAfterTheName) {
    graphics();
    ASSERT_TRUE(QNL::openLogFile());
    const HRESULT removed = static_cast<HRESULT>(0x887A0005u);
    QNL::logHRESULT("RenderView", 42, removed);
    const HRESULT reason = graphics().d3dDevice->GetDeviceRemovedReason();
    EXPECT_TRUE(logHas("in [RenderView, line 42] HRESULT = 887a0005 = [" + QNL::getHRESULTMessage(removed) +
                       "] [DXGI_ERROR_DEVICE_REMOVED reason=" + QNL::getHRESULTMessage(reason) + "]"));
}

TEST(RenderUtilsTest, UsagesAndFormatsHaveTheirNames) {
    const char* usages[] = {"default", "immutable", "dynamic", "staging", "unknown", "unknown"};
    for (int usage = 0; usage < 6; ++usage)
        EXPECT_EQ(QNL::getUsageName(static_cast<D3D11_USAGE>(usage)), usages[usage]);
    EXPECT_EQ(QNL::getUsageName(static_cast<D3D11_USAGE>(-1)), "unknown");

    const struct {
        uint32_t format;
        const char* name;
    } formats[] = {
        {0, "DXGI_FORMAT_UNKNOWN"},
        {1, "DXGI_FORMAT_R32G32B32A32_TYPELESS"},
        {28, "DXGI_FORMAT_R8G8B8A8_UNORM"},
        {98, "DXGI_FORMAT_BC7_UNORM"},
        {103, "DXGI_FORMAT_NV12"},
        {114, "DXGI_FORMAT_A8P8"},
        {115, "DXGI_FORMAT_B4G4R4A4_UNORM"},
        {116, "FMT_Unknown"},
        {130, "FMT_Unknown"},
        {0xFFFFFFFEu, "FMT_Unknown"},
        {0xFFFFFFFFu, "DXGI_FORMAT_FORCE_UINT"},
    };
    for (const auto& f : formats)
        EXPECT_EQ(QNL::getFormatName(f.format), f.name) << f.format;
    for (uint32_t format = 0; format <= 115; ++format)
        EXPECT_EQ(QNL::getFormatName(format).rfind("DXGI_FORMAT_", 0), 0u) << format;
}

TEST(RenderUtilsTest, BitsPerElementFollowTheFormatFamilies) {
    // Runs of equal bits: {first, last, bits}.
    const struct {
        uint32_t first;
        uint32_t last;
        uint32_t bits;
    } runs[] = {{0, 0, 0},     {1, 4, 128},   {5, 8, 96},    {9, 22, 64},   {23, 47, 32},
                {48, 59, 16},  {60, 65, 8},   {66, 66, 64},  {67, 69, 32},  {70, 72, 64},
                {73, 78, 128}, {79, 81, 64},  {82, 84, 128}, {85, 86, 16},  {87, 88, 32},
                {89, 200, 0},  {0xFFFFFFFFu, 0xFFFFFFFFu, 0}};
    for (const auto& run : runs)
        for (uint32_t format = run.first;; ++format) {
            EXPECT_EQ(QNL::formatBitsPerElement(format), run.bits) << format;
            if (format == run.last)
                break;
        }
}

TEST(RenderUtilsTest, PathsBecomeRegistryKeys) {
    const struct {
        std::wstring path;
        std::wstring key;
    } cases[] = {
        {L"Textures\\Grass.DDS", L"textures/grass.dds"},
        {L"data/Models\\Tree01.MSM", L"data/models/tree01.msm"},
        {L"", L""},
        {L"caf\u00c9\u0130", std::wstring(L"caf\u00c9") + L"0"}, // U+0130 keeps only its low byte 0x30
    };
    for (const auto& c : cases)
        EXPECT_EQ(QNL::normalizePath(c.path), c.key);
}

TEST(RenderUtilsTest, IntegerTextIsSignsAndDigitsOnly) {
    const struct {
        const wchar_t* text;
        bool integer;
    } cases[] = {{L"", false},  {L"-", true},    {L"1-2", true},  {L"+12", true}, {L"0042", true},
                 {L"1.5", false}, {L" 1", false}, {L"12a", false}, {L"\u0661", false}};
    for (const auto& c : cases)
        EXPECT_EQ(QNL::isIntegerText(c.text), c.integer) << c.text[0];
}

TEST(RenderUtilsTest, NarrowingKeepsAsciiAndMarksWhatTheLocaleCannotHold) {
    EXPECT_EQ(QNL::narrowWithLocale(L""), "");
    EXPECT_EQ(QNL::narrowWithLocale(L"Device lost 42."), "Device lost 42.");
    EXPECT_EQ(QNL::narrowWithLocale(L"a\u4E2Db"), "a?b");
}

TEST(RenderUtilsTest, AVectorIsWrittenInTheStreamsFloatFormat) {
    std::ostringstream plain;
    plain << D3DXVECTOR3(1.5f, -2.0f, 0.25f);
    EXPECT_EQ(plain.str(), "(1.5, -2, 0.25)");
    std::ostringstream fixed;
    fixed << std::fixed << std::setprecision(2) << D3DXVECTOR3(1.0f, 2.0f, 3.0f);
    EXPECT_EQ(fixed.str(), "(1.00, 2.00, 3.00)");
}

// Registers of a made-up processor, by leaf.
struct CpuidTestLeaves {
    static uint32_t highestExtended;
    static void cpuid(int info[4], unsigned leaf) {
        std::memset(info, 0, 16);
        switch (leaf) {
        case 0:
            info[0] = 1;
            std::memcpy(&info[1], "Genu", 4);
            std::memcpy(&info[3], "ineI", 4);
            std::memcpy(&info[2], "ntel", 4);
            break;
        case 1:
            // stepping 5, model 0xA, family 6, type 2, extended model 3, extended family 0x12
            info[0] = 0x5 | (0xA << 4) | (0x6 << 8) | (0x2 << 12) | (0x3 << 16) | (0x12 << 20);
            info[3] = (1 << 23) | (1 << 25) | (1 << 28);
            info[2] = 1;
            break;
        case 0x80000000u:
            info[0] = static_cast<int>(highestExtended);
            break;
        case 0x80000001u:
            info[3] = static_cast<int>((1u << 22) | (1u << 31));
            break;
        case 0x80000002u:
            std::memcpy(info, "  Made-up CPU @ ", 16);
            break;
        case 0x80000003u:
            std::memcpy(info, "3.0GHz", 6);
            break;
        default:
            break;
        }
    }
};
uint32_t CpuidTestLeaves::highestExtended = 0x80000004u;

TEST(RenderUtilsTest, ProcessorFieldsComeFromTheirLeaves) {
    QNL::CpuInfo cpu;
    EXPECT_GT(cpu.frequency, 0u);
    CpuidTestLeaves::highestExtended = 0x80000004u;
    cpu.readCpuId(CpuidTestLeaves::cpuid);
    EXPECT_EQ(cpu.vendor, "GenuineIntel");
    EXPECT_EQ(cpu.brand, "  Made-up CPU @ 3.0GHz");
    EXPECT_EQ(cpu.getName(), "  Made-up CPU @ 3.0GHz");
    EXPECT_TRUE(cpu.mmx && cpu.sse && cpu.htt && cpu.sse3 && cpu.mmxExtensions && cpu.amd3DNow);
    EXPECT_FALSE(cpu.sse2 || cpu.amd3DNowExtensions);
    EXPECT_EQ(cpu.stepping, 5u);
    EXPECT_EQ(cpu.model, 0xAu);
    EXPECT_EQ(cpu.family, 6u);
    EXPECT_EQ(cpu.processorType, 2u);
    EXPECT_EQ(cpu.extendedModel, 3u);
    EXPECT_EQ(cpu.extendedFamily, 0x12u);

    // Without extended leaves beyond 0x80000000: no brand and no extended flags.
    CpuidTestLeaves::highestExtended = 0x80000000u;
    cpu.readCpuId(CpuidTestLeaves::cpuid);
    EXPECT_EQ(cpu.brand, "");
    EXPECT_EQ(cpu.getName(), "");
    EXPECT_FALSE(cpu.mmxExtensions || cpu.amd3DNow || cpu.amd3DNowExtensions);
    EXPECT_TRUE(cpu.sse3);
}

} // namespace
