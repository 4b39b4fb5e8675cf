#include "engine/render/CpuInfo.h"

#include <plat/win.h>

#include <cstring>

namespace QNL {

namespace {

constexpr uint32_t countingSteps = 1000000;

bool cpuidBit(int value, int index) {
    return (static_cast<uint32_t>(value) >> index) & 1u;
}

std::string registersText(const int* registers, int count) {
    char text[49] = {};
    std::memcpy(text, registers, static_cast<size_t>(count) * 4);
    return std::string(text, strnlen(text, static_cast<size_t>(count) * 4));
}

} // namespace

CpuInfo::CpuInfo() {
    int info[4];
    plat::win::cpuid(info, 0);
    const int vendor[3] = {info[1], info[3], info[2]};
    vendorId_ = registersText(vendor, 3);
    const int highestLeaf = info[0];
    if (highestLeaf >= 1) {
        plat::win::cpuid(info, 1);
        mmx_ = cpuidBit(info[3], 23);
        sse_ = cpuidBit(info[3], 25);
        sse2_ = cpuidBit(info[3], 26);
        htt_ = cpuidBit(info[3], 28);
        sse3_ = cpuidBit(info[2], 0);
    }
    plat::win::cpuid(info, 0x80000000u);
    const uint32_t highestExtended = static_cast<uint32_t>(info[0]);
    if (highestExtended >= 0x80000001u) {
        plat::win::cpuid(info, 0x80000001u);
        amd3DNow_ = cpuidBit(info[3], 31);
    }
    if (highestExtended >= 0x80000004u) {
        int brand[12];
        for (unsigned i = 0; i < 3; ++i)
            plat::win::cpuid(brand + 4 * i, 0x80000002u + i);
        name_ = registersText(brand, 12);
        const size_t first = name_.find_first_not_of(' ');
        name_ = first == std::string::npos ? std::string() : name_.substr(first);
    }
    if (name_.empty())
        name_ = "(unknown)";

    volatile uint32_t counter = 0;
    const uint64_t start = plat::win::readTimeStampCounter();
    for (uint32_t i = 0; i < countingSteps; ++i)
        counter = counter + 1;
    ticksPerStep_ = double(plat::win::readTimeStampCounter() - start) / countingSteps;
}

std::string CpuInfo::shortVendorName(const std::string& vendorId) {
    static const struct {
        const char* id;
        const char* name;
    } vendors[] = {{"AuthenticAMD", "AMD"},   {"GenuineIntel", "Intel"},    {"CyrixInstead", "Cyrix"},
                   {"CentaurHauls", "Centaur"}, {"RiseRiseRise", "Rise"}, {"GenuineTMx86", "Transmeta"},
                   {"UMC UMC UMC ", "UMC"}};
    for (const auto& vendor : vendors)
        if (vendorId == vendor.id)
            return vendor.name;
    return vendorId;
}

} // namespace QNL
