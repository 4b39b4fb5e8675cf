// The engine's start report: banner, operating system, WOW64, memory and processor lines,
// written by the Graphics constructor before it looks at the video hardware.
#pragma once

#include <memory>

namespace QNL {

class CpuInfo;

// True only when kernel32 exports IsWow64Process and it reports WOW64 for this process.
bool isWow64();

// Writes the report; returns the processor record it built (the constructor frees it at
// its end).
std::unique_ptr<CpuInfo> writeStartReport();

} // namespace QNL
