// Fault handling: a handler for fatal signals and for faults raised with RaiseException.
#pragma once

#include <cstdint>

namespace plat::crash {

// Called on the faulting thread with the signal and the marker the fault carries
// (the code given to RaiseException, 0 for other faults).
using FaultCallback = void (*)(int signo, uint32_t marker);

// Installs handlers for SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP and SIGSYS.
// On a fault the callback runs once, then the process ends with status 128 + signal.
// Returns false, installing nothing, when BRK_CRASH=off.
bool installMinimalHandler(FaultCallback callback);

} // namespace plat::crash
