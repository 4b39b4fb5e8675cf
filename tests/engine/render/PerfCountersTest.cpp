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
    QNL::initFrameCounter();
    EXPECT_EQ(QNL::getFPS(), 0);
    for (int i = 0; i < 10; ++i)
        QNL::updateFrameCounter();
    clock.advance(999);
    QNL::updateFrameCounter();
    EXPECT_EQ(QNL::getFPS(), 0);
    clock.advance(1);
    QNL::updateFrameCounter(); // the twelfth frame closes the second
    EXPECT_EQ(QNL::getFPS(), 12);
    clock.advance(1000);
    QNL::updateFrameCounter();
    EXPECT_EQ(QNL::getFPS(), 1);
}

TEST_F(PerfCountersTest, ProcessorLoadIsSampledAtMostOncePerSecond) {
    plat::testing::ManualClock clock(5000);
    writeStat("cpu  100 0 100 800 0 0 0 0 0 0");
    QNL::initCPUCounter();
    writeStat("cpu  200 0 200 900 0 0 0 0 0 0");
    clock.advance(1000);
    QNL::updateCPUCounter(); // not more than 1000 ms yet
    EXPECT_EQ(QNL::getCPULoad(), 0);
    clock.advance(1);
    QNL::updateCPUCounter();
    EXPECT_EQ(QNL::getCPULoad(), 67); // 200 busy of 300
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
        const int32_t load = QNL::getCPULoad();
        writeStat("cpu  900 0 100 800 0 0 0 0 0 0");
        clock.advance(5000);
        QNL::updateCPUCounter();
        EXPECT_EQ(QNL::getCPULoad(), load) << c.faultPoint;
    }
}

using DiscreteCardTest = PerfCountersTest;

TEST_F(DiscreteCardTest, TheSettingStopsAtTheFirstFailingDriverCall) {
    const struct {
        const char* faultPoint; // null: no fault
        int skip;
        std::vector<std::string> lines;
        size_t settingsWritten;
    } cases[] = {
        {nullptr, 0, {}, 3},
        {"NvAPI_Initialize", 0, {"NvAPI_Initialize failed"}, 0},
        {"NvAPI_DRS_CreateSession", 0, {"NvAPI_DRS_CreateSession failed"}, 0},
        {"NvAPI_DRS_LoadSettings", 0, {"NvAPI_DRS_LoadSettings failed"}, 0},
        {"NvAPI_DRS_GetBaseProfile", 0, {"NvAPI_DRS_GetBaseProfile failed"}, 0},
        {"NvAPI_DRS_SetSetting", 1, {"NvAPI_DRS_SetSetting failed"}, 1},
        {"NvAPI_DRS_SaveSettings", 0, {"NvAPI_DRS_SaveSettings failed"}, 3},
    };
    for (const auto& c : cases) {
        QNL::openLogFile();
        plat::testing::nvapi::simulateDriver();
        if (c.faultPoint)
            plat::testing::failNext(c.faultPoint, NVAPI_ERROR, 1, c.skip);
        QNL::applyDiscreteCardSetting();
        EXPECT_EQ(testsupport::logMessages(), c.lines) << (c.faultPoint ? c.faultPoint : "none");
        EXPECT_EQ(plat::testing::nvapi::writtenSettings().size(), c.settingsWritten);
        EXPECT_EQ(plat::testing::nvapi::openSessions(), 0);
        plat::testing::clearFaults();
    }
    QNL::openLogFile();
    plat::testing::nvapi::simulateDriver(false);
    QNL::applyDiscreteCardSetting();
    EXPECT_EQ(testsupport::logMessages(), std::vector<std::string>{"NvAPI_Initialize failed"});
}

} // namespace
