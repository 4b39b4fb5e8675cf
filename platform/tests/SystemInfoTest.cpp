#include <plat/testing/faults.h>
#include <plat/testing/sysinfo.h>
#include <plat/win.h>

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

TEST(SystemInfo, recordsHaveTheSizesTheStartReportSets) {
    EXPECT_EQ(sizeof(OSVERSIONINFOEXA), 156u);
    EXPECT_EQ(sizeof(MEMORYSTATUSEX), 64u);
}

TEST(SystemInfo, versionComesFromTheKernelReleaseAndNeedsTheRightSize) {
    OSVERSIONINFOEXA info{};
    info.dwOSVersionInfoSize = 148;
    EXPECT_FALSE(GetVersionExA(&info));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    info.dwOSVersionInfoSize = sizeof(info);
    ASSERT_TRUE(GetVersionExA(&info));
    struct utsname names{};
    ASSERT_EQ(uname(&names), 0);
    unsigned major = 0, minor = 0;
    std::sscanf(names.release, "%u.%u", &major, &minor);
    EXPECT_EQ(info.dwMajorVersion, major);
    EXPECT_EQ(info.dwMinorVersion, minor);
    EXPECT_EQ(info.dwPlatformId, VER_PLATFORM_WIN32_NT);
    EXPECT_EQ(info.dwOSVersionInfoSize, sizeof(info));
}

TEST(SystemInfo, memoryStatusIsConsistent) {
    MEMORYSTATUSEX status{};
    status.dwLength = 60;
    EXPECT_FALSE(GlobalMemoryStatusEx(&status));
    status.dwLength = sizeof(status);
    ASSERT_TRUE(GlobalMemoryStatusEx(&status));
    EXPECT_GT(status.ullTotalPhys, 0u);
    EXPECT_LE(status.ullAvailPhys, status.ullTotalPhys);
    EXPECT_GE(status.ullTotalPageFile, status.ullTotalPhys);
    EXPECT_LE(status.dwMemoryLoad, 100u);
    EXPECT_EQ(status.ullTotalVirtual, uint64_t(128) << 40);
}

// A thread held to fewer processors than the machine has counts only those: the processors
// the process may run on, as nproc counts them.
TEST(SystemInfo, processorsAreThoseTheAffinityAllows) {
    cpu_set_t before;
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    EXPECT_EQ(info.dwNumberOfProcessors, DWORD(CPU_COUNT(&before)));
    EXPECT_EQ(info.dwPageSize, DWORD(sysconf(_SC_PAGESIZE)));
    int first = 0;
    while (!CPU_ISSET(first, &before))
        ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    GetSystemInfo(&info);
    EXPECT_EQ(info.dwNumberOfProcessors, 1u);
    ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
}

TEST(SystemInfo, faultPointsFailTheNextCall) {
    plat::testing::failNext("GetVersionExA", 31);
    OSVERSIONINFOEXA info{};
    info.dwOSVersionInfoSize = sizeof(info);
    EXPECT_FALSE(GetVersionExA(&info));
    EXPECT_EQ(GetLastError(), 31u);
    EXPECT_TRUE(GetVersionExA(&info));

    plat::testing::failNext("GlobalMemoryStatusEx", 8);
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof(status);
    EXPECT_FALSE(GlobalMemoryStatusEx(&status));
    EXPECT_TRUE(GlobalMemoryStatusEx(&status));
    plat::testing::clearFaults();
}

using IsWow64ProcessFn = BOOL (*)(HANDLE, BOOL*);

TEST(SystemInfo, kernel32ExportsIsWow64ProcessAsTheTestControlSays) {
    using plat::testing::win::Wow64Answer;
    EXPECT_EQ(GetModuleHandleA("user32.dll"), nullptr);
    HMODULE kernel = GetModuleHandleA("KERNEL32.DLL");
    ASSERT_NE(kernel, nullptr);
    EXPECT_EQ(GetProcAddress(kernel, "CreateFileW"), nullptr);
    struct Case {
        Wow64Answer answer;
        bool exported;
        BOOL wow64;
    } cases[] = {{Wow64Answer::Native, true, FALSE}, {Wow64Answer::Wow64, true, TRUE}, {Wow64Answer::NoExport, false, FALSE}};
    for (const Case& c : cases) {
        plat::testing::win::setWow64Answer(c.answer);
        auto fn = reinterpret_cast<IsWow64ProcessFn>(GetProcAddress(kernel, "IsWow64Process"));
        ASSERT_EQ(fn != nullptr, c.exported);
        if (fn) {
            BOOL wow64 = -1;
            EXPECT_TRUE(fn(GetCurrentProcess(), &wow64));
            EXPECT_EQ(wow64, c.wow64);
        }
    }
    plat::testing::win::setWow64Answer(Wow64Answer::Native);
}

TEST(SystemInfo, belowNormalPriorityLowersOnlyThatThread) {
    if (GetThreadPriority(pthread_self()) != THREAD_PRIORITY_NORMAL)
        GTEST_SKIP() << "the tests run under a nice value already";
    std::mutex mutex;
    std::condition_variable done;
    bool finish = false;
    std::thread worker([&] {
        std::unique_lock<std::mutex> lock(mutex);
        done.wait(lock, [&] { return finish; });
    });
    EXPECT_EQ(GetThreadPriority(worker.native_handle()), THREAD_PRIORITY_NORMAL);
    EXPECT_TRUE(SetThreadPriority(worker.native_handle(), THREAD_PRIORITY_BELOW_NORMAL));
    EXPECT_EQ(GetThreadPriority(worker.native_handle()), THREAD_PRIORITY_BELOW_NORMAL);
    EXPECT_EQ(GetThreadPriority(pthread_self()), THREAD_PRIORITY_NORMAL);
    {
        std::lock_guard<std::mutex> lock(mutex);
        finish = true;
    }
    done.notify_one();
    worker.join();
}

TEST(SystemInfo, cpuidLeafZeroGivesTheVendor) {
    int info[4];
    plat::win::cpuid(info, 0);
#if defined(__x86_64__) || defined(__i386__)
    EXPECT_GE(info[0], 1);
    char vendor[13] = {};
    std::memcpy(vendor, &info[1], 4);
    std::memcpy(vendor + 4, &info[3], 4);
    std::memcpy(vendor + 8, &info[2], 4);
    EXPECT_EQ(std::strlen(vendor), 12u);
#else
    EXPECT_EQ(info[0], 0);
#endif
}

} // namespace
