#include "plat/win/process.h"

#include <linux/futex.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <string>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

BOOL IsDebuggerPresent() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("TracerPid:", 0) == 0)
            return std::strtol(line.c_str() + 10, nullptr, 10) != 0 ? TRUE : FALSE;
    }
    return FALSE;
}

void RaiseException(DWORD code, DWORD, DWORD, const uintptr_t*) {
    // SIGABRT with the code as its queued value; a fault handler reads it back as the marker.
    union sigval value;
    value.sival_ptr = reinterpret_cast<void*>(static_cast<uintptr_t>(code));
    pthread_sigqueue(pthread_self(), SIGABRT, value);
    // Delivery is synchronous for the calling thread; should the handler return, end here.
    signal(SIGABRT, SIG_DFL);
    raise(SIGABRT);
    std::_Exit(134);
}

void Sleep(DWORD milliseconds) {
    struct timespec ts;
    ts.tv_sec = milliseconds / 1000;
    ts.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
    while (nanosleep(&ts, &ts) != 0) {
    }
}

namespace plat::win {

namespace {
std::mutex namesLock;
std::map<pthread_t, std::string>& fullNames() {
    static std::map<pthread_t, std::string> names;
    return names;
}
} // namespace

void setThreadName(std::thread::native_handle_type thread, const std::string& name) {
    pthread_setname_np(thread, name.substr(0, 15).c_str());
    std::lock_guard<std::mutex> lock(namesLock);
    fullNames()[thread] = name;
}

std::string threadName() {
    std::lock_guard<std::mutex> lock(namesLock);
    auto it = fullNames().find(pthread_self());
    return it == fullNames().end() ? std::string() : it->second;
}

std::string threadNameOf(std::thread::native_handle_type thread) {
    std::lock_guard<std::mutex> lock(namesLock);
    auto it = fullNames().find(thread);
    return it == fullNames().end() ? std::string() : it->second;
}

bool copyThreadNameOf(std::thread::native_handle_type thread, char* out, size_t size) {
    if (size == 0)
        return false;
    // A thread stopped for good while naming may hold the lock: give up after a while.
    int tries = 100;
    while (!namesLock.try_lock()) {
        if (--tries == 0)
            return false;
        const timespec pause{0, 1000000};
        nanosleep(&pause, nullptr);
    }
    auto it = fullNames().find(thread);
    const bool found = it != fullNames().end() && !it->second.empty();
    if (found) {
        const size_t length = std::min(it->second.size(), size - 1);
        std::memcpy(out, it->second.data(), length);
        out[length] = '\0';
    }
    namesLock.unlock();
    return found;
}

std::string systemThreadName() {
    char name[64] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return name;
}

uint64_t readTimeStampCounter() {
#if defined(__x86_64__) || defined(__i386__)
    return __rdtsc();
#else
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC_RAW, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
#endif
}

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t), "a futex word is a plain 32-bit word");

void waitOnAddress(const std::atomic<uint32_t>& word, uint32_t expected) {
    // Private to the process: the kernel keys the word by its address alone.
    syscall(SYS_futex, reinterpret_cast<const uint32_t*>(&word), FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
}

void wakeByAddress(const std::atomic<uint32_t>& word, unsigned count) {
    const int n = count > static_cast<unsigned>(INT_MAX) ? INT_MAX : static_cast<int>(count);
    syscall(SYS_futex, reinterpret_cast<const uint32_t*>(&word), FUTEX_WAKE_PRIVATE, n, nullptr, nullptr, 0);
}

} // namespace plat::win
