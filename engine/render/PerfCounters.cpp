#include "engine/render/PerfCounters.h"

#include "engine/core/Log.h"

#include <plat/pdh.h>
#include <plat/win.h>

namespace QNL {

uint32_t framesLastSecond = 0;
int32_t cpuLoad = 0;

namespace {

uint32_t frameCount = 0;
uint32_t secondStart = 0;

bool cpuCounterEnabled = false;
PDH_HQUERY cpuQuery = nullptr;
PDH_HCOUNTER cpuCounter = nullptr;
uint32_t lastCpuSample = 0;

} // namespace

void initFPSCounter() {
    framesLastSecond = 0;
    frameCount = 0;
    secondStart = timeGetTime();
}

void updateFPSCounter() {
    ++frameCount;
    const uint32_t now = timeGetTime();
    if (now >= secondStart + 1000u) {
        framesLastSecond = frameCount;
        frameCount = 0;
        secondStart = timeGetTime();
    }
}

void initCPUCounter() {
    cpuCounterEnabled = true;
    if (PdhOpenQueryW(nullptr, 0, &cpuQuery) != ERROR_SUCCESS) {
        cpuCounterEnabled = false;
        QLOG(2) << "PdhOpenQuery FAILED! CAN'T READ CPU info!";
    } else if (PdhAddEnglishCounterW(cpuQuery, L"\\Processor(_Total)\\% processor time", 0, &cpuCounter) !=
               ERROR_SUCCESS) {
        cpuCounterEnabled = false;
        QLOG(2) << "PdhAddEnglishCounter FAILED! CAN'T READ CPU info!";
    }
    lastCpuSample = GetTickCount();
    cpuLoad = 0;
}

void updateCPUCounter() {
    if (!cpuCounterEnabled)
        return;
    const uint32_t now = GetTickCount();
    if (lastCpuSample + 1000u >= now)
        return;
    lastCpuSample = GetTickCount();
    PdhCollectQueryData(cpuQuery);
    PDH_FMT_COUNTERVALUE value{};
    PdhGetFormattedCounterValue(cpuCounter, PDH_FMT_LONG, nullptr, &value);
    cpuLoad = static_cast<int32_t>(value.longValue);
}

int32_t getCPULoad() {
    return cpuLoad;
}

uint32_t getFPS() {
    return framesLastSecond;
}

} // namespace QNL
