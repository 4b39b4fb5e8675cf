// The processor record of the engine's start report: the CPUID vendor and brand, the
// instruction-set flags, the family fields, and the time-stamp counter's ticks per second
// measured over a counting loop. Filled completely by the constructor.
#pragma once

#include <cstdint>
#include <string>

namespace QNL {

class CpuInfo {
public:
    // One CPUID leaf into EAX, EBX, ECX, EDX.
    using CpuidFunction = void (*)(int info[4], unsigned leaf);

    // All fields zero and the texts "(unknown)"; then measureFrequency and readCpuId.
    CpuInfo();

    // Time-stamp counter ticks per second over a count to 1,000,000.
    void measureFrequency();
    // Fills the flags, family fields, brand and vendor from the leaves; registers of leaves
    // not read count as 0.
    void readCpuId(CpuidFunction cpuid);
    void readCpuId();

    bool mmx = false;
    bool mmxExtensions = false;
    bool amd3DNow = false;
    bool amd3DNowExtensions = false;
    bool sse = false;
    bool sse2 = false;
    bool sse3 = false;
    bool htt = false;
    uint32_t stepping = 0;
    uint32_t model = 0;
    uint32_t family = 0;
    uint32_t processorType = 0;
    uint32_t extendedModel = 0;
    uint32_t extendedFamily = 0;
    std::string brand = "(unknown)";
    std::string vendor = "(unknown)";
    uint32_t frequency = 0;

    // A copy of the brand: "(unknown)" until the processor is read, then its text as read
    // (leading blanks kept; empty when the processor has none).
    std::string getName() const;
    // The short vendor name ("Intel", "AMD", ...), or the raw 12-character vendor id.
    std::string getVendorName() const { return shortVendorName(vendor); }
    const std::string& getVendorId() const { return vendor; }
    static std::string shortVendorName(const std::string& vendorId);

    bool hasMMX() const { return mmx; }
    bool hasSSE() const { return sse; }
    bool hasSSE2() const { return sse2; }
    bool hasSSE3() const { return sse3; }
    bool has3DNow() const { return amd3DNow; }
    bool hasHTT() const { return htt; }
    // Time-stamp counter ticks per counting-loop step.
    double ticksPerStep() const { return ticksPerStep_; }

private:
    double ticksPerStep_ = 0.0;
};

} // namespace QNL
