#include "plat/crash.h"

#include <atomic>

namespace plat::crash {

namespace {

std::atomic<FaultCallback> faultCallback{nullptr};

bool onDump(const wchar_t*, const wchar_t*, void*, ExceptionInfo* exinfo, AssertionInfo*, bool) {
    if (FaultCallback callback = faultCallback.load())
        callback(exinfo->signo, exinfo->marker);
    return true;
}

} // namespace

bool installMinimalHandler(FaultCallback callback) {
    faultCallback = callback;
    // Installed once for the life of the process.
    static ExceptionHandler* handler =
        new ExceptionHandler(std::wstring(), nullptr, onDump, nullptr, ExceptionHandler::HANDLER_ALL);
    return handler->installed();
}

} // namespace plat::crash
