#include "engine/render/PerfCounters.h"

#include "engine/core/Log.h"

#include <plat/pdh.h>
#include <plat/win.h>

namespace QNL {

namespace {

bool cpuCounterOpen = false;
PDH_HQUERY cpuQuery = nullptr;
PDH_HCOUNTER cpuCounter = nullptr;
DWORD lastCpuSample = 0;
int32_t cpuLoad = 0;

int32_t frameCount = 0;
int32_t framesPerSecond = 0;
DWORD frameMark = 0;

} // namespace

void initCPUCounter() {
    cpuCounterOpen = false;
    if (PdhOpenQueryW(nullptr, 0, &cpuQuery) != ERROR_SUCCESS) {
        QLOG(3) << "PdhOpenQuery FAILED! CAN'T READ CPU info!";
        return;
    }
    if (PdhAddEnglishCounterW(cpuQuery, L"\\Processor(_Total)\\% processor time", 0, &cpuCounter) !=
        ERROR_SUCCESS) {
        QLOG(3) << "PdhAddEnglishCounter FAILED! CAN'T READ CPU info!";
        return;
    }
    PdhCollectQueryData(cpuQuery);
    lastCpuSample = GetTickCount();
    cpuCounterOpen = true;
}

void updateCPUCounter() {
    if (!cpuCounterOpen)
        return;
    const DWORD now = GetTickCount();
    if (now - lastCpuSample <= 1000)
        return;
    lastCpuSample = now;
    PdhCollectQueryData(cpuQuery);
    PDH_FMT_COUNTERVALUE value{};
    if (PdhGetFormattedCounterValue(cpuCounter, PDH_FMT_LONG, nullptr, &value) == ERROR_SUCCESS)
        cpuLoad = static_cast<int32_t>(value.longValue);
}

void initFrameCounter() {
    frameCount = 0;
    framesPerSecond = 0;
    frameMark = timeGetTime();
}

void updateFrameCounter() {
    ++frameCount;
    const DWORD now = timeGetTime();
    if (now >= frameMark + 1000) {
        framesPerSecond = frameCount;
        frameCount = 0;
        frameMark = now;
    }
}

int32_t getCPULoad() {
    return cpuLoad;
}

int32_t getFPS() {
    return framesPerSecond;
}

} // namespace QNL
