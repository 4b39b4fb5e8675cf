#include "plat/crash.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace plat::crash {

namespace {

std::atomic<FaultCallback> faultCallback{nullptr};
std::atomic<bool> inFault{false};
const int fatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};

void onFatalSignal(int signo, siginfo_t* info, void*) {
    // A second fault while reporting the first ends the process at once.
    if (inFault.exchange(true))
        _exit(128 + signo);
    uint32_t marker = 0;
    if (info && info->si_code == SI_QUEUE)
        marker = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(info->si_value.sival_ptr));
    if (FaultCallback callback = faultCallback.load())
        callback(signo, marker);
    _exit(128 + signo);
}

} // namespace

bool installMinimalHandler(FaultCallback callback) {
    const char* mode = std::getenv("BRK_CRASH");
    if (mode && std::strcmp(mode, "off") == 0)
        return false;
    faultCallback = callback;

    static char alternateStack[64 * 1024];
    stack_t ss{};
    ss.ss_sp = alternateStack;
    ss.ss_size = sizeof alternateStack;
    sigaltstack(&ss, nullptr);

    struct sigaction action{};
    action.sa_sigaction = onFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signo : fatalSignals)
        sigaction(signo, &action, nullptr);
    return true;
}

} // namespace plat::crash
