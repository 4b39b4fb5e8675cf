// A pause for spin loops: tells the processor that the thread is waiting on memory another
// thread writes, without a call into the kernel.
#pragma once

#include <thread>

namespace QNL {

inline void cpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

} // namespace QNL
