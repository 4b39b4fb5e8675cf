#include <engine/render/DiscreteCard.h>
#include <engine/core/Log.h>
#include <engine/render/PerfCounters.h>

#include <plat/pdh.h>
#include <plat/testing/clock.h>
#include <plat/testing/faults.h>
#include <plat/testing/nvapi.h>

#include "tests/support/LogMessages.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <utility>
#include <string>
#include <vector>

namespace {

void writeStat(const std::string& cpuLine) {
    std::ofstream("stat") << cpuLine << "\ncpu0 0 0 0 0 0 0 0 0 0 0\n";
}

class PerfCountersTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QNL::openLogFile());
        plat::win::setProcStatPath("stat");
    }
    void TearDown() override {
        plat::win::setProcStatPath("/proc/stat");
        plat::testing::clearFaults();
        plat::testing::nvapi::simulateDriver(false);
    }
};

TEST_F(PerfCountersTest, FrameRateIsTheCountOfFramesOfEachFullSecond) {
    plat::testing::ManualClock clock(5000);
    QNL::initFPSCounter();
    EXPECT_EQ(QNL::getFPS(), 0u);
    for (int i = 0; i < 60; ++i)
        QNL::updateFPSCounter();
    clock.advance(999);
    EXPECT_EQ(QNL::framesLastSecond, 0u);
    clock.advance(1);
    QNL::updateFPSCounter(); // the 61st frame sees the second end and counts itself
    EXPECT_EQ(QNL::framesLastSecond, 61u);
    clock.advance(999);
    QNL::updateFPSCounter();
    EXPECT_EQ(QNL::getFPS(), 61u);
    clock.advance(1);
    QNL::updateFPSCounter();
    EXPECT_EQ(QNL::getFPS(), 2u);
}

TEST_F(PerfCountersTest, ProcessorLoadIsSampledAtMostOncePerSecond) {
    plat::testing::ManualClock clock(5000);
    writeStat("cpu  100 0 100 800 0 0 0 0 0 0");
    QNL::initCPUCounter();
    EXPECT_EQ(QNL::cpuLoad, 0);
    clock.advance(1000);
    QNL::updateCPUCounter(); // exactly 1000 ms: no sample
    writeStat("cpu  200 0 200 900 0 0 0 0 0 0");
    clock.advance(1);
    QNL::updateCPUCounter(); // the first sample rests on one collection: no interval yet
    EXPECT_EQ(QNL::getCPULoad(), 0);
    writeStat("cpu  300 0 300 1000 0 0 0 0 0 0");
    clock.advance(1000);
    QNL::updateCPUCounter();
    EXPECT_EQ(QNL::getCPULoad(), 0);
    clock.advance(1);
    QNL::updateCPUCounter();
    EXPECT_EQ(QNL::getCPULoad(), 67); // 200 busy of 300 between the two samples
    writeStat("cpu  300 0 300 1300 0 0 0 0 0 0");
    clock.advance(1001);
    QNL::updateCPUCounter();
    EXPECT_EQ(QNL::getCPULoad(), 0);
}

TEST_F(PerfCountersTest, ProcessorLoadOfTheRealProcStatIsAPercentage) {
    plat::win::setProcStatPath("/proc/stat");
    plat::testing::ManualClock clock(5000);
    QNL::initCPUCounter();
    for (int sample = 0; sample < 2; ++sample) {
        volatile uint64_t spin = 0;
        for (int i = 0; i < 20000000; ++i)
            spin = spin + i;
        clock.advance(1001);
        QNL::updateCPUCounter();
    }
    EXPECT_GE(QNL::getCPULoad(), 0);
    EXPECT_LE(QNL::getCPULoad(), 100);
}

TEST_F(PerfCountersTest, AProcessorCounterThatCannotOpenIsLoggedAndNeverSampled) {
    const struct {
        const char* faultPoint;
        const char* line;
    } cases[] = {
        {"PdhOpenQuery", "PdhOpenQuery FAILED! CAN'T READ CPU info!"},
        {"PdhAddEnglishCounter", "PdhAddEnglishCounter FAILED! CAN'T READ CPU info!"},
    };
    for (const auto& c : cases) {
        plat::testing::ManualClock clock(5000);
        QNL::openLogFile();
        writeStat("cpu  100 0 100 800 0 0 0 0 0 0");
        plat::testing::failNext(c.faultPoint, PDH_CSTATUS_NO_OBJECT);
        QNL::initCPUCounter();
        EXPECT_EQ(testsupport::logMessages(), std::vector<std::string>{c.line});
        for (int sample = 0; sample < 3; ++sample) {
            writeStat("cpu  " + std::to_string(900 * (sample + 1)) + " 0 100 800 0 0 0 0 0 0");
            clock.advance(5000);
            QNL::updateCPUCounter();
        }
        EXPECT_EQ(QNL::getCPULoad(), 0) << c.faultPoint;
    }
}

using DiscreteCardTest = PerfCountersTest;

TEST_F(DiscreteCardTest, TheSettingStopsAtTheFirstFailingDriverCall) {
    const std::string begin = "nvidiaForceUseDiscreteCard";
    const struct {
        const char* faultPoint; // null: no fault
        int skip;
        std::vector<std::string> lines;
        size_t settingsWritten;
        int sessionsLeft;
    } cases[] = {
        {nullptr, 0, {begin, "nvidiaForceUseDiscreteCard finished"}, 3, 0},
        {"NvAPI_Initialize", 0, {begin, "NvAPI_Initialize failed"}, 0, 0},
        {"NvAPI_DRS_CreateSession", 0, {begin, "NvAPI_DRS_CreateSession failed"}, 0, 0},
        {"NvAPI_DRS_LoadSettings", 0, {begin, "NvAPI_DRS_LoadSettings failed"}, 0, 1},
        {"NvAPI_DRS_GetBaseProfile", 0, {begin, "NvAPI_DRS_GetBaseProfile failed"}, 0, 1},
        {"NvAPI_DRS_SetSetting", 1, {begin, "NvAPI_DRS_SetSetting failed"}, 1, 1},
        {"NvAPI_DRS_SaveSettings", 0, {begin, "NvAPI_DRS_SaveSettings failed"}, 3, 1},
    };
    for (const auto& c : cases) {
        const std::string name = c.faultPoint ? c.faultPoint : "none";
        QNL::openLogFile();
        plat::testing::nvapi::simulateDriver();
        if (c.faultPoint)
            plat::testing::failNext(c.faultPoint, NVAPI_ERROR, 1, c.skip);
        QNL::applyDiscreteCardSetting();
        EXPECT_EQ(testsupport::logMessages(), c.lines) << name;
        EXPECT_EQ(plat::testing::nvapi::writtenSettings().size(), c.settingsWritten) << name;
        EXPECT_EQ(plat::testing::nvapi::openSessions(), c.sessionsLeft) << name;
        // Only a finished run reaches the driver's saved settings.
        EXPECT_EQ(plat::testing::nvapi::savedSettings().size(), c.faultPoint ? 0u : 3u) << name;
        plat::testing::clearFaults();
    }
}

TEST_F(DiscreteCardTest, TheThreeSettingsGoToTheBaseProfileInOrderAndEveryStartWritesThem) {
    plat::testing::nvapi::simulateDriver();
    QNL::applyDiscreteCardSetting();
    QNL::applyDiscreteCardSetting();
    const auto written = plat::testing::nvapi::writtenSettings();
    ASSERT_EQ(written.size(), 6u);
    const std::pair<uint32_t, uint32_t> expected[] = {{0x10F9DC80, 1}, {0x10F9DC81, 1}, {0x10F9DC84, 0}};
    for (size_t i = 0; i < written.size(); ++i) {
        EXPECT_EQ(written[i].id, expected[i % 3].first) << i;
        EXPECT_EQ(written[i].value, expected[i % 3].second) << i;
        EXPECT_EQ(written[i].type, NVDRS_DWORD_TYPE) << i;
        EXPECT_EQ(written[i].location, 0u) << i;
    }

    // Without the driver: the two lines, nothing else, and start-up goes on.
    QNL::openLogFile();
    plat::testing::nvapi::simulateDriver(false);
    QNL::applyDiscreteCardSetting();
    EXPECT_EQ(testsupport::logMessages(),
              (std::vector<std::string>{"nvidiaForceUseDiscreteCard", "NvAPI_Initialize failed"}));
    std::ifstream log("log.log");
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("\t[VendorVideo | "), std::string::npos);
}

} // namespace
