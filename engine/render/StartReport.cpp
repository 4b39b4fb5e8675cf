#include "engine/render/StartReport.h"

#include "engine/core/Log.h"
#include "engine/render/CpuInfo.h"

#include <plat/win.h>

namespace QNL {

namespace {

constexpr const char* engineBanner = "Engine 2.1.0a1b2c3.0a1b2c3-mod";

const char* reportFlag(bool value) {
    return value ? "YES" : "NO";
}

uint64_t megabytes(uint64_t bytes) {
    return bytes >> 20;
}

void reportOperatingSystem() {
    OSVERSIONINFOEXA version{};
    version.dwOSVersionInfoSize = sizeof(OSVERSIONINFOEXA);
    if (GetVersionExA(&version)) {
        QLOG(0) << "OS [major:" << version.dwMajorVersion << ", minor:" << version.dwMinorVersion
                << ", build:" << version.dwBuildNumber << ", platform:" << version.dwPlatformId
                << ", spmajor:" << version.wServicePackMajor << " spminor:" << version.wServicePackMinor << "]";
    } else {
        QLOG(2) << "get OS info FAILED!";
    }
    QLOG(0) << "\tis " << (isWow64() ? "x64" : "win32");
}

void reportMemory() {
    MEMORYSTATUSEX memory{};
    memory.dwLength = sizeof(MEMORYSTATUSEX);
    if (!GlobalMemoryStatusEx(&memory))
        return;
    QLOG(0) << "There is  " << memory.dwMemoryLoad << " percent of memory in use.";
    QLOG(0) << "\t" << megabytes(memory.ullTotalPhys) << " total MB of physical memory.";
    QLOG(0) << "\t" << megabytes(memory.ullAvailPhys) << " free  MB of physical memory.";
    QLOG(0) << "\t" << megabytes(memory.ullTotalPageFile) << " total MB of paging file.";
    QLOG(0) << "\t" << megabytes(memory.ullAvailPageFile) << " free  MB of paging file.";
    QLOG(0) << "\t" << megabytes(memory.ullTotalVirtual) << " total MB of virtual memory.";
    QLOG(0) << "\t" << megabytes(memory.ullAvailVirtual) << " free  MB of virtual memory.";
    QLOG(0) << "\t" << megabytes(memory.ullAvailExtendedVirtual) << " free  MB of extended memory.";
}

void reportProcessor(const CpuInfo& cpu) {
    QLOG(0) << "Processor: " << cpu.getVendorName() << " (name=" << cpu.getName() << ")";
    QLOG(0) << "\tMMX:" << reportFlag(cpu.hasMMX());
    QLOG(0) << "\tSSE: " << reportFlag(cpu.hasSSE());
    QLOG(0) << "\tSSE2: " << reportFlag(cpu.hasSSE2());
    QLOG(0) << "\tSSE3: " << reportFlag(cpu.hasSSE3());
    QLOG(0) << "\t3DNow:" << reportFlag(cpu.has3DNow());
    QLOG(0) << "\tHTT:" << reportFlag(cpu.hasHTT());
}

} // namespace

bool isWow64() {
    using IsWow64ProcessFn = BOOL (*)(HANDLE, BOOL*);
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    if (!kernel)
        return false;
    auto isWow64Process = reinterpret_cast<IsWow64ProcessFn>(GetProcAddress(kernel, "IsWow64Process"));
    if (!isWow64Process)
        return false;
    BOOL wow64 = FALSE;
    return isWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

std::unique_ptr<CpuInfo> writeStartReport() {
    QLOG(0) << "Engine started [" << engineBanner << "]";
    reportOperatingSystem();
    reportMemory();
    auto cpu = std::make_unique<CpuInfo>();
    reportProcessor(*cpu);
    return cpu;
}

} // namespace QNL
