// The frame driver's present: the view's present, then the moment it returned, kept for the
// frame statistics (the gaps between presented frames while a level starts).
//
// Threads: main thread only, under the render lock.
#pragma once

#include <plat/win.h>

#include <chrono>

namespace QNL {

void presentFrameStamped(UINT syncInterval);
// When the last present returned; the clock's epoch before the first one.
std::chrono::steady_clock::time_point lastFramePresentTime();

} // namespace QNL
