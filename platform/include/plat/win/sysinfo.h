// System facts for the engine's start report: the OS version, the memory status, the
// WOW64 question through kernel32's export table, thread priorities and CPUID.
#pragma once

#include "plat/win/com.h"
#include "plat/win/types.h"

#include <cstdint>
#include <thread>

using CHAR = char;
using DWORDLONG = uint64_t;
using FARPROC = void (*)();

// 156 bytes, as the start report sets in its size field.
struct OSVERSIONINFOEXA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
    WORD wServicePackMajor;
    WORD wServicePackMinor;
    WORD wSuiteMask;
    BYTE wProductType;
    BYTE wReserved;
};

// 64 bytes.
struct MEMORYSTATUSEX {
    DWORD dwLength;
    DWORD dwMemoryLoad;
    DWORDLONG ullTotalPhys;
    DWORDLONG ullAvailPhys;
    DWORDLONG ullTotalPageFile;
    DWORDLONG ullAvailPageFile;
    DWORDLONG ullTotalVirtual;
    DWORDLONG ullAvailVirtual;
    DWORDLONG ullAvailExtendedVirtual;
};

inline constexpr DWORD VER_PLATFORM_WIN32_NT = 2;

// The facts the engine reads of the machine: the page size and the logical processors.
struct SYSTEM_INFO {
    DWORD dwPageSize;
    DWORD dwNumberOfProcessors;
};

// Major, minor and build from the kernel release, platform 2, no service pack. The size
// field must be the record's size (ERROR_INVALID_PARAMETER otherwise). Fault point
// "GetVersionExA".
BOOL GetVersionExA(OSVERSIONINFOEXA* info);

// From sysinfo and /proc/meminfo (MemAvailable); page file = RAM + swap; virtual total =
// 128 TiB. dwLength must be 64. Fault point "GlobalMemoryStatusEx".
BOOL GlobalMemoryStatusEx(MEMORYSTATUSEX* status);

// The page size, and the logical processors this process may run on (its CPU affinity, as
// nproc counts them; the online processors where the affinity cannot be read), at least 1:
// a process held to two cores of a larger machine starts as many threads as a two-core one.
void GetSystemInfo(SYSTEM_INFO* info);

// "kernel32.dll" (any case) gives a pseudo module; other names null.
HMODULE GetModuleHandleA(LPCSTR moduleName);
// The kernel32 pseudo module exports "IsWow64Process"; anything else gives null.
FARPROC GetProcAddress(HMODULE module, LPCSTR procName);
// The build is native 64-bit: *wow64 is FALSE (test controls can change the answer).
BOOL IsWow64Process(HANDLE process, BOOL* wow64);
HANDLE GetCurrentProcess();

inline constexpr int THREAD_PRIORITY_IDLE = -15;
inline constexpr int THREAD_PRIORITY_LOWEST = -2;
inline constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
inline constexpr int THREAD_PRIORITY_NORMAL = 0;
inline constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
inline constexpr int THREAD_PRIORITY_HIGHEST = 2;
inline constexpr int THREAD_PRIORITY_ERROR_RETURN = 0x7FFFFFFF;

// The thread is a std::thread's native handle (as on Windows). Priorities map to nice
// values: below normal +2, lowest +4, idle 19, normal 0; raising above normal needs a
// privilege and fails with ERROR_ACCESS_DENIED without it.
BOOL SetThreadPriority(std::thread::native_handle_type thread, int priority);
// The priority whose nice value the thread has (THREAD_PRIORITY_ERROR_RETURN on failure).
int GetThreadPriority(std::thread::native_handle_type thread);

namespace plat::win {

// CPUID leaf into EAX, EBX, ECX, EDX; all zero where the processor has no such leaf (and
// on processors without CPUID).
void cpuid(int info[4], unsigned leaf);

} // namespace plat::win
