#include "engine/render/CpuInfo.h"

#include <plat/win.h>

#include <chrono>
#include <cstring>

namespace QNL {

namespace {

constexpr uint32_t countingSteps = 1000000;

bool bit(int value, int index) {
    return (static_cast<uint32_t>(value) >> index) & 1u;
}

uint32_t bits(int value, int first, int count) {
    return (static_cast<uint32_t>(value) >> first) & ((1u << count) - 1u);
}

// The text of count registers up to the first zero byte.
std::string registersText(const int* registers, int count) {
    char text[49] = {};
    std::memcpy(text, registers, static_cast<size_t>(count) * 4);
    return std::string(text, strnlen(text, static_cast<size_t>(count) * 4));
}

// The performance counter: its ticks and their frequency.
uint64_t performanceCounter() {
    return static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}
constexpr uint64_t performanceFrequency =
    std::chrono::steady_clock::period::den / std::chrono::steady_clock::period::num;

} // namespace

CpuInfo::CpuInfo() {
    measureFrequency();
    readCpuId();
}

void CpuInfo::measureFrequency() {
    const uint64_t counterStart = performanceCounter();
    const uint64_t ticksStart = plat::win::readTimeStampCounter();
    volatile uint32_t counter = 0;
    while (counter < countingSteps)
        counter = counter + 1;
    const uint64_t ticks = plat::win::readTimeStampCounter() - ticksStart;
    const uint64_t elapsed = performanceCounter() - counterStart;
    frequency = elapsed ? static_cast<uint32_t>(ticks * performanceFrequency / elapsed) : 0;
    ticksPerStep_ = double(ticks) / countingSteps;
}

void CpuInfo::readCpuId() {
    readCpuId(plat::win::cpuid);
}

void CpuInfo::readCpuId(CpuidFunction cpuid) {
    int leaf0[4] = {};
    int leaf1[4] = {};
    int extended1[4] = {};
    int brandRegisters[12] = {};
    cpuid(leaf0, 0);
    const int vendorRegisters[3] = {leaf0[1], leaf0[3], leaf0[2]};
    if (leaf0[0] != 0) {
        cpuid(leaf1, 1);
        int extended0[4] = {};
        cpuid(extended0, 0x80000000u);
        const uint32_t highestExtended = static_cast<uint32_t>(extended0[0]);
        if (highestExtended > 0x80000000u) {
            if (highestExtended > 0x80000003u)
                for (unsigned i = 0; i < 3; ++i)
                    cpuid(brandRegisters + 4 * i, 0x80000002u + i);
            cpuid(extended1, 0x80000001u);
        }
    }
    brand = registersText(brandRegisters, 12);
    vendor = registersText(vendorRegisters, 3);
    mmx = bit(leaf1[3], 23);
    sse = bit(leaf1[3], 25);
    sse2 = bit(leaf1[3], 26);
    htt = bit(leaf1[3], 28);
    sse3 = bit(leaf1[2], 0);
    mmxExtensions = bit(extended1[3], 22);
    amd3DNowExtensions = bit(extended1[3], 30);
    amd3DNow = bit(extended1[3], 31);
    stepping = bits(leaf1[0], 0, 4);
    model = bits(leaf1[0], 4, 4);
    family = bits(leaf1[0], 8, 4);
    processorType = bits(leaf1[0], 12, 2);
    extendedModel = bits(leaf1[0], 16, 4);
    extendedFamily = bits(leaf1[0], 20, 8);
}

std::string CpuInfo::getName() const {
    return brand;
}

std::string CpuInfo::shortVendorName(const std::string& vendorId) {
    static const struct {
        const char* id;
        const char* name;
    } vendors[] = {{"AuthenticAMD", "AMD"},   {"GenuineIntel", "Intel"},    {"CyrixInstead", "Cyrix"},
                   {"CentaurHauls", "Centaur"}, {"RiseRiseRise", "Rise"}, {"GenuineTMx86", "Transmeta"},
                   {"UMC UMC UMC ", "UMC"}};
    for (const auto& entry : vendors)
        if (vendorId == entry.id)
            return entry.name;
    return vendorId;
}

} // namespace QNL
