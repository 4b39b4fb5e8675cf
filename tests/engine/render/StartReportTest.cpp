#include "RenderTestSupport.h"

#include <engine/render/CpuInfo.h>
#include <engine/render/StartReport.h>

#include <plat/testing/sysinfo.h>

#include <regex>

namespace {

using rendertest::logHas;

class StartReportTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(QNL::openLogFile()); }
    void TearDown() override {
        plat::testing::win::setWow64Answer(plat::testing::win::Wow64Answer::Native);
        plat::testing::clearFaults();
    }
};

TEST_F(StartReportTest, WritesItsLinesInOrder) {
    QNL::writeStartReport();
    const auto messages = testsupport::logMessages();
    const std::vector<std::string> patterns = {
        R"(Engine started \[Engine 2\.1\.0a1b2c3\.0a1b2c3-mod\])",
        R"(OS \[major:\d+, minor:\d+, build:\d+, platform:2, spmajor:0 spminor:0\])",
        "\tis win32",
        R"(There is  \d+ percent of memory in use\.)",
        "\t\\d+ total MB of physical memory\\.",
        "\t\\d+ free  MB of physical memory\\.",
        "\t\\d+ total MB of paging file\\.",
        "\t\\d+ free  MB of paging file\\.",
        "\t134217728 total MB of virtual memory\\.",
        "\t\\d+ free  MB of virtual memory\\.",
        "\t\\d+ free  MB of extended memory\\.",
        R"(Processor: .+ \(name=.+\))",
        "\tMMX:(YES|NO)",
        "\tSSE: (YES|NO)",
        "\tSSE2: (YES|NO)",
        "\tSSE3: (YES|NO)",
        "\t3DNow:(YES|NO)",
        "\tHTT:(YES|NO)",
    };
    ASSERT_EQ(messages.size(), patterns.size());
    for (size_t i = 0; i < patterns.size(); ++i)
        EXPECT_TRUE(std::regex_match(messages[i], std::regex(patterns[i]))) << messages[i];
}

TEST_F(StartReportTest, FailedQueriesLeaveOutTheirLinesAndGoOn) {
    plat::testing::failNext("GetVersionExA", 1);
    plat::testing::failNext("GlobalMemoryStatusEx", 1);
    QNL::writeStartReport();
    const auto messages = testsupport::logMessages();
    ASSERT_GE(messages.size(), 3u);
    EXPECT_EQ(messages[1], "get OS info FAILED!");
    EXPECT_EQ(messages[2], "\tis win32");
    EXPECT_EQ(messages[3].rfind("Processor: ", 0), 0u);
}

TEST_F(StartReportTest, Wow64AnswerNeedsTheExportAndATrueAnswer) {
    using plat::testing::win::Wow64Answer;
    const struct {
        Wow64Answer answer;
        bool wow64;
    } cases[] = {{Wow64Answer::Native, false}, {Wow64Answer::Wow64, true}, {Wow64Answer::NoExport, false}};
    for (const auto& c : cases) {
        plat::testing::win::setWow64Answer(c.answer);
        EXPECT_EQ(QNL::isWow64(), c.wow64);
    }
    plat::testing::win::setWow64Answer(Wow64Answer::Wow64);
    QNL::writeStartReport();
    EXPECT_TRUE(logHas("\tis x64"));
}

TEST_F(StartReportTest, VendorIdsGetTheirShortNamesAndOthersStayRaw) {
    const struct {
        const char* id;
        const char* name;
    } cases[] = {{"AuthenticAMD", "AMD"},     {"GenuineIntel", "Intel"},     {"CyrixInstead", "Cyrix"},
                 {"CentaurHauls", "Centaur"}, {"RiseRiseRise", "Rise"},      {"GenuineTMx86", "Transmeta"},
                 {"UMC UMC UMC ", "UMC"},     {"UMC UMC UMC", "UMC UMC UMC"}, {"HygonGenuine", "HygonGenuine"}};
    for (const auto& c : cases)
        EXPECT_EQ(QNL::CpuInfo::shortVendorName(c.id), c.name) << c.id;
}

TEST_F(StartReportTest, ProcessorRecordReadsTheVendorOfThisMachine) {
    QNL::CpuInfo cpu;
#if defined(__x86_64__) || defined(__i386__)
    EXPECT_EQ(cpu.getVendorId().size(), 12u);
    EXPECT_TRUE(cpu.hasSSE2()); // every x86-64 processor has it
    EXPECT_FALSE(cpu.getName().empty());
#endif
    EXPECT_GT(cpu.ticksPerStep(), 0.0);
}

} // namespace
