#include <plat/crash.h>
#include <plat/text.h>
#include <plat/win.h>

#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

TEST(ProcessFacts, noDebuggerIsAttachedToTests) { EXPECT_FALSE(IsDebuggerPresent()); }

TEST(ProcessFacts, threadNameKeepsFifteenBytesForTheSystemAndTheFullNameForReports) {
    std::string seen, full;
    std::thread worker([&] {
        plat::win::setThreadName(pthread_self(), "ShaderCompiler[2]");
        char name[32] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        seen = name;
        full = plat::win::threadName();
    });
    worker.join();
    EXPECT_EQ(seen, "ShaderCompiler[");
    EXPECT_EQ(full, "ShaderCompiler[2]");
}

TEST(ProcessFacts, timeStampCounterMovesForward) {
    uint64_t first = plat::win::readTimeStampCounter();
    uint64_t second = plat::win::readTimeStampCounter();
    EXPECT_LE(first, second);
}

TEST(ProcessFacts, waitOnAddressReturnsAtOnceForAnotherValueAndMissesNoWakeUp) {
    std::atomic<uint32_t> word{0};
    plat::win::waitOnAddress(word, 1);
    // Ping-pong: the waiter mostly sleeps before the next change, and a lost wake-up hangs.
    constexpr uint32_t rounds = 200;
    std::atomic<uint32_t> seen{0};
    std::thread waiter([&] {
        for (uint32_t r = 1; r <= rounds; ++r) {
            while (word.load() == r - 1)
                plat::win::waitOnAddress(word, r - 1);
            seen.store(r);
            plat::win::wakeByAddress(seen, 1);
        }
    });
    for (uint32_t r = 1; r <= rounds; ++r) {
        word.store(r);
        plat::win::wakeByAddress(word, 1);
        while (seen.load() != r)
            plat::win::waitOnAddress(seen, r - 1);
    }
    waiter.join();
    EXPECT_EQ(seen.load(), rounds);
}

TEST(ProcessFacts, lastErrorMapsErrnoValues) {
    struct Case {
        int err;
        DWORD code;
    } cases[] = {{ENOENT, 2}, {ENOTDIR, 3}, {EACCES, 5}, {EPERM, 5}, {ENOMEM, 8},
                 {EEXIST, 183}, {ENOSPC, 112}, {ENAMETOOLONG, 206}};
    for (auto c : cases) {
        EXPECT_EQ(plat::win::setLastErrorFromErrno(c.err), c.code);
        EXPECT_EQ(GetLastError(), c.code);
    }
}

TEST(Text, utf8RoundTripsAndMarksMalformedBytes) {
    std::wstring wide = plat::base::utf8ToWide("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(wide, std::wstring(L"a\u00E9\u20AC") + wchar_t(0x1F600));
    EXPECT_EQ(plat::base::wideToUtf8(wide), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(plat::base::utf8ToWide("a\x80" "b\xE2\x82"), std::wstring(L"a\uFFFDb\uFFFD\uFFFD"));
}

namespace {
void reportFault(int signo, uint32_t marker) {
    std::fprintf(stderr, "fault %d marker %08X\n", signo, marker);
}
} // namespace

TEST(FaultHandler, raisedStopCarriesItsMarkerAndEndsWith128PlusSignal) {
    EXPECT_EXIT(
        {
            unsetenv("BRK_CRASH");
            plat::crash::installMinimalHandler(reportFault);
            RaiseException(0xDEADDEAD, EXCEPTION_NONCONTINUABLE, 0, nullptr);
        },
        testing::ExitedWithCode(128 + SIGABRT), "fault 6 marker DEADDEAD");
}

TEST(FaultHandler, segmentationFaultRunsTheCallback) {
    EXPECT_EXIT(
        {
            unsetenv("BRK_CRASH");
            plat::crash::installMinimalHandler(reportFault);
            raise(SIGSEGV);
        },
        testing::ExitedWithCode(128 + SIGSEGV), "fault 11 marker 00000000");
}

TEST(FaultHandler, offSettingInstallsNothing) {
    setenv("BRK_CRASH", "off", 1);
    EXPECT_FALSE(plat::crash::installMinimalHandler(reportFault));
    EXPECT_EXIT(RaiseException(0xDEADDEAD, 0, 0, nullptr), testing::KilledBySignal(SIGABRT), "");
}
