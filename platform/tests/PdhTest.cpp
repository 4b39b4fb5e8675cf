// The processor-time counter over /proc/stat: percentages from fixture texts, the first
// sample, the one known path and the fault points.
#include <plat/pdh.h>
#include <plat/testing/faults.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

const wchar_t* const processorTime = L"\\Processor(_Total)\\% processor time";

void writeStat(const std::string& cpuLine) {
    std::ofstream file("stat");
    file << cpuLine << "\ncpu0 1 2 3 4 5 6 7 8 0 0\nintr 12345\nctxt 999\n";
}

class Pdh : public ::testing::Test {
protected:
    void SetUp() override {
        plat::win::setProcStatPath("stat");
        ASSERT_EQ(PdhOpenQueryW(nullptr, 0, &query), ERROR_SUCCESS);
        ASSERT_EQ(PdhAddEnglishCounterW(query, processorTime, 0, &counter), ERROR_SUCCESS);
    }
    void TearDown() override {
        PdhCloseQuery(query);
        plat::win::setProcStatPath("/proc/stat");
        plat::testing::clearFaults();
    }
    LONG load() {
        PDH_FMT_COUNTERVALUE value{};
        value.longValue = -1;
        PdhGetFormattedCounterValue(counter, PDH_FMT_LONG, nullptr, &value);
        return value.longValue;
    }

    PDH_HQUERY query = nullptr;
    PDH_HCOUNTER counter = nullptr;
};

} // namespace

TEST_F(Pdh, LoadIsTheBusyShareBetweenTheLastTwoSamples) {
    struct Case {
        const char* name;
        const char* before;
        const char* after;
        LONG percent;
    };
    const Case cases[] = {
        {"half busy", "cpu  100 0 100 800 0 0 0 0 0 0", "cpu  150 0 150 900 0 0 0 0 0 0", 50},
        {"iowait is idle", "cpu  0 0 0 0 0 0 0 0 0 0", "cpu  10 0 0 30 60 0 0 0 0 0", 10},
        {"irq, softirq and steal are busy", "cpu  0 0 0 0 0 0 0 0 0 0", "cpu  0 0 0 50 0 10 10 30 0 0", 50},
        {"nice is busy", "cpu  0 0 0 0 0 0 0 0 0 0", "cpu  0 25 0 75 0 0 0 0 0 0", 25},
        {"rounded to whole percent", "cpu  0 0 0 0 0 0 0 0 0 0", "cpu  2 0 0 1 0 0 0 0 0 0", 67},
        {"guest time is already in user time", "cpu  0 0 0 0 0 0 0 0 0 0", "cpu  10 0 0 90 0 0 0 0 999 999", 10},
        {"old kernels with four fields", "cpu 10 0 10 80", "cpu 35 0 35 130", 50},
        {"fully busy", "cpu  5 0 0 5 0 0 0 0 0 0", "cpu  105 0 0 5 0 0 0 0 0 0", 100},
        {"no time passed", "cpu  5 0 0 5 0 0 0 0 0 0", "cpu  5 0 0 5 0 0 0 0 0 0", 0},
    };
    for (const Case& c : cases) {
        writeStat(c.before);
        ASSERT_EQ(PdhCollectQueryData(query), ERROR_SUCCESS) << c.name;
        writeStat(c.after);
        ASSERT_EQ(PdhCollectQueryData(query), ERROR_SUCCESS) << c.name;
        EXPECT_EQ(load(), c.percent) << c.name;
    }
}

TEST_F(Pdh, TheFirstSampleGivesZero) {
    PDH_FMT_COUNTERVALUE value{};
    value.longValue = 77;
    EXPECT_EQ(PdhGetFormattedCounterValue(counter, PDH_FMT_LONG, nullptr, &value), PDH_INVALID_DATA);
    EXPECT_EQ(value.longValue, 0);
    writeStat("cpu  100 0 100 800 0 0 0 0 0 0");
    ASSERT_EQ(PdhCollectQueryData(query), ERROR_SUCCESS);
    EXPECT_EQ(load(), 0);
    writeStat("cpu  200 0 100 900 0 0 0 0 0 0");
    ASSERT_EQ(PdhCollectQueryData(query), ERROR_SUCCESS);
    EXPECT_EQ(load(), 50);
    writeStat("no processor line here");
    EXPECT_EQ(PdhCollectQueryData(query), PDH_NO_DATA);
    EXPECT_EQ(load(), 50); // the last interval stays
}

TEST_F(Pdh, TheRealProcessorTimesGiveAPercentage) {
    plat::win::setProcStatPath("/proc/stat");
    ASSERT_EQ(PdhCollectQueryData(query), ERROR_SUCCESS);
    volatile unsigned spin = 0;
    for (unsigned i = 0; i < 2000000; ++i)
        spin = spin + i;
    ASSERT_EQ(PdhCollectQueryData(query), ERROR_SUCCESS);
    LONG percent = load();
    EXPECT_GE(percent, 0);
    EXPECT_LE(percent, 100);
}

TEST_F(Pdh, OnlyTheProcessorCounterExistsAndOpeningHasFaultPoints) {
    PDH_HCOUNTER other = nullptr;
    EXPECT_EQ(PdhAddEnglishCounterW(query, L"\\Memory\\Available Bytes", 0, &other), PDH_CSTATUS_NO_OBJECT);
    EXPECT_EQ(PdhAddEnglishCounterW(query, L"\\processor(_total)\\% Processor Time", 0, &other), ERROR_SUCCESS);

    plat::testing::failNext("PdhOpenQuery", PDH_INVALID_ARGUMENT);
    PDH_HQUERY failed = nullptr;
    EXPECT_EQ(PdhOpenQueryW(nullptr, 0, &failed), PDH_INVALID_ARGUMENT);
    EXPECT_EQ(failed, nullptr);
    plat::testing::failNext("PdhAddEnglishCounter", PDH_CSTATUS_NO_OBJECT);
    EXPECT_EQ(PdhAddEnglishCounterW(query, processorTime, 0, &other), PDH_CSTATUS_NO_OBJECT);
    EXPECT_EQ(PdhAddEnglishCounterW(query, processorTime, 0, &other), ERROR_SUCCESS);
}
