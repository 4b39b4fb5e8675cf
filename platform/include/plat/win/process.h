// Process facts: debugger presence, faults raised on purpose, thread names, the time-stamp counter.
#pragma once

#include "plat/win/types.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

inline constexpr DWORD EXCEPTION_NONCONTINUABLE = 1;

// True when a tracer (debugger) is attached to this process.
BOOL IsDebuggerPresent();

// Raises a fault on the calling thread that carries the code as its marker. Without a
// fault handler the process ends the way an unhandled fault ends it. Never returns.
[[noreturn]] void RaiseException(DWORD code, DWORD flags, DWORD argCount, const uintptr_t* args);

void Sleep(DWORD milliseconds);

// Milliseconds of the layer clock, wrapping at 2^32 (the multimedia timer and the tick count).
DWORD timeGetTime();
DWORD GetTickCount();

namespace plat::win {

// Names a thread for debuggers and crash reports. The system name keeps 15 bytes;
// the full name is kept for threadName().
void setThreadName(std::thread::native_handle_type thread, const std::string& name);
// The full name given to the calling thread, or empty.
std::string threadName();
// The full name given to a thread, or empty.
std::string threadNameOf(std::thread::native_handle_type thread);
// Copies a thread's full name into out (cut to size - 1 bytes) without allocating; false when
// the thread has none or the names stay locked for 100 ms (by a thread that never lets go).
bool copyThreadNameOf(std::thread::native_handle_type thread, char* out, size_t size);
// The calling thread's name as the system keeps it (15 bytes at most).
std::string systemThreadName();

// The processor's time-stamp counter (monotonic nanoseconds where there is none).
uint64_t readTimeStampCounter();

// Sleeps while the word holds expected, until a wakeByAddress on it; returns at once when it
// holds another value, and may return early. The test and the sleep are one step against the
// wake-ups: a change of the word followed by a wake-up is never missed.
void waitOnAddress(const std::atomic<uint32_t>& word, uint32_t expected);
// Wakes at most count threads asleep in waitOnAddress on the word.
void wakeByAddress(const std::atomic<uint32_t>& word, unsigned count);

} // namespace plat::win
