// The processor record of the engine's start report: the cpuid vendor id and brand string,
// the instruction-set flags and a clock measurement over a counting loop.
#pragma once

#include <cstdint>
#include <string>

namespace QNL {

class CpuInfo {
public:
    // Reads cpuid and measures the clock over 1,000,000 steps.
    CpuInfo();

    // The brand string, "(unknown)" when the processor has none.
    std::string getName() const { return name_; }
    // The short vendor name ("Intel", "AMD", ...), or the raw 12-character vendor id.
    std::string getVendorName() const { return shortVendorName(vendorId_); }
    const std::string& getVendorId() const { return vendorId_; }
    static std::string shortVendorName(const std::string& vendorId);

    bool hasMMX() const { return mmx_; }
    bool hasSSE() const { return sse_; }
    bool hasSSE2() const { return sse2_; }
    bool hasSSE3() const { return sse3_; }
    bool has3DNow() const { return amd3DNow_; }
    bool hasHTT() const { return htt_; }
    // Time-stamp counter ticks per counting-loop step.
    double ticksPerStep() const { return ticksPerStep_; }

private:
    std::string vendorId_;
    std::string name_;
    bool mmx_ = false;
    bool sse_ = false;
    bool sse2_ = false;
    bool sse3_ = false;
    bool amd3DNow_ = false;
    bool htt_ = false;
    double ticksPerStep_ = 0.0;
};

} // namespace QNL
