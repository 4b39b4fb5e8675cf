// System facts: OS version, memory status, the kernel32 pseudo module, thread priorities and CPUID.
#include "plat/testing/sysinfo.h"
#include "plat/win/sysinfo.h"

#include "win/FaultAsLastError.h"

#include <sys/resource.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>
#include <time.h>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <strings.h>

namespace plat::win {


namespace {

std::atomic<int> wow64Answer{static_cast<int>(plat::testing::win::Wow64Answer::Native)};

// Any non-null address names the pseudo module; nothing dereferences it.
HMODULE kernel32Module() {
    static char tag;
    return reinterpret_cast<HMODULE>(&tag);
}

uint64_t meminfoKiB(const char* key) {
    std::ifstream file("/proc/meminfo");
    std::string name;
    uint64_t value = 0;
    std::string unit;
    while (file >> name >> value) {
        std::getline(file, unit);
        if (name == key)
            return value;
    }
    return 0;
}

// The kernel thread id of a pthread: glibc encodes it in the thread's CPU-time clock id
// as ((~tid) << 3) | 6.
bool threadId(std::thread::native_handle_type thread, pid_t& tid) {
    clockid_t clock = 0;
    if (pthread_getcpuclockid(thread, &clock) != 0 || (clock & 7) != 6)
        return false;
    tid = static_cast<pid_t>(~(clock >> 3));
    return tid > 0;
}

int niceOf(int priority) {
    switch (priority) {
    case THREAD_PRIORITY_IDLE:
        return 19;
    case THREAD_PRIORITY_LOWEST:
        return 4;
    case THREAD_PRIORITY_BELOW_NORMAL:
        return 2;
    case THREAD_PRIORITY_ABOVE_NORMAL:
        return -2;
    case THREAD_PRIORITY_HIGHEST:
        return -4;
    default:
        return 0;
    }
}

int priorityOf(int nice) {
    if (nice >= 19)
        return THREAD_PRIORITY_IDLE;
    if (nice >= 4)
        return THREAD_PRIORITY_LOWEST;
    if (nice >= 1)
        return THREAD_PRIORITY_BELOW_NORMAL;
    if (nice == 0)
        return THREAD_PRIORITY_NORMAL;
    if (nice >= -2)
        return THREAD_PRIORITY_ABOVE_NORMAL;
    return THREAD_PRIORITY_HIGHEST;
}

} // namespace

void cpuid(int info[4], unsigned leaf) {
    info[0] = info[1] = info[2] = info[3] = 0;
#if defined(__x86_64__) || defined(__i386__)
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(leaf, &a, &b, &c, &d)) {
        info[0] = static_cast<int>(a);
        info[1] = static_cast<int>(b);
        info[2] = static_cast<int>(c);
        info[3] = static_cast<int>(d);
    }
#else
    (void)leaf;
#endif
}

} // namespace plat::win

namespace plat::testing::win {
void setWow64Answer(Wow64Answer answer) {
    plat::win::wow64Answer.store(static_cast<int>(answer));
}
} // namespace plat::testing::win

using namespace plat::win;

BOOL GetVersionExA(OSVERSIONINFOEXA* info) {
    if (!info || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOEXA)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (plat::win::takeFaultAsLastError("GetVersionExA"))
        return FALSE;
    struct utsname names{};
    if (uname(&names) != 0) {
        setLastErrorFromErrno(errno);
        return FALSE;
    }
    unsigned major = 0, minor = 0, build = 0;
    std::sscanf(names.release, "%u.%u.%u", &major, &minor, &build);
    std::memset(reinterpret_cast<char*>(info) + sizeof(DWORD), 0, sizeof(*info) - sizeof(DWORD));
    info->dwMajorVersion = major;
    info->dwMinorVersion = minor;
    info->dwBuildNumber = build;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    return TRUE;
}

void GetSystemInfo(SYSTEM_INFO* info) {
    if (!info)
        return;
    const long page = sysconf(_SC_PAGESIZE);
    info->dwPageSize = page > 0 ? static_cast<DWORD>(page) : 4096;
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    int count = 0;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0)
        count = CPU_COUNT(&allowed);
    if (count <= 0)
        count = static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
    info->dwNumberOfProcessors = count > 0 ? static_cast<DWORD>(count) : 1;
}

BOOL GlobalMemoryStatusEx(MEMORYSTATUSEX* status) {
    if (!status || status->dwLength != sizeof(MEMORYSTATUSEX)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (plat::win::takeFaultAsLastError("GlobalMemoryStatusEx"))
        return FALSE;
    struct sysinfo facts{};
    if (sysinfo(&facts) != 0) {
        setLastErrorFromErrno(errno);
        return FALSE;
    }
    const uint64_t unit = facts.mem_unit ? facts.mem_unit : 1;
    const uint64_t total = uint64_t(facts.totalram) * unit;
    uint64_t available = meminfoKiB("MemAvailable:") * 1024;
    if (available == 0 || available > total)
        available = uint64_t(facts.freeram) * unit;
    const uint64_t swapTotal = uint64_t(facts.totalswap) * unit;
    const uint64_t swapFree = uint64_t(facts.freeswap) * unit;
    constexpr uint64_t virtualTotal = uint64_t(128) << 40;
    status->dwMemoryLoad = total ? static_cast<DWORD>((total - available) * 100 / total) : 0;
    status->ullTotalPhys = total;
    status->ullAvailPhys = available;
    status->ullTotalPageFile = total + swapTotal;
    status->ullAvailPageFile = available + swapFree;
    status->ullTotalVirtual = virtualTotal;
    status->ullAvailVirtual = virtualTotal;
    status->ullAvailExtendedVirtual = 0;
    return TRUE;
}

HMODULE GetModuleHandleA(LPCSTR moduleName) {
    if (moduleName && strcasecmp(moduleName, "kernel32.dll") == 0)
        return kernel32Module();
    SetLastError(126); // ERROR_MOD_NOT_FOUND
    return nullptr;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName) {
    if (module == kernel32Module() && procName && std::strcmp(procName, "IsWow64Process") == 0 &&
        wow64Answer.load() != static_cast<int>(plat::testing::win::Wow64Answer::NoExport))
        return reinterpret_cast<FARPROC>(&IsWow64Process);
    SetLastError(127); // ERROR_PROC_NOT_FOUND
    return nullptr;
}

BOOL IsWow64Process(HANDLE, BOOL* wow64) {
    if (!wow64) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *wow64 = wow64Answer.load() == static_cast<int>(plat::testing::win::Wow64Answer::Wow64) ? TRUE : FALSE;
    return TRUE;
}

HANDLE GetCurrentProcess() {
    return reinterpret_cast<HANDLE>(intptr_t(-1));
}

BOOL SetThreadPriority(std::thread::native_handle_type thread, int priority) {
    pid_t tid = 0;
    if (!threadId(thread, tid)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(tid), niceOf(priority)) != 0) {
        setLastErrorFromErrno(errno);
        return FALSE;
    }
    return TRUE;
}

int GetThreadPriority(std::thread::native_handle_type thread) {
    pid_t tid = 0;
    if (!threadId(thread, tid)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return THREAD_PRIORITY_ERROR_RETURN;
    }
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
    if (nice == -1 && errno != 0) {
        setLastErrorFromErrno(errno);
        return THREAD_PRIORITY_ERROR_RETURN;
    }
    return priorityOf(nice);
}
