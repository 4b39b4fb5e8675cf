// The wait for one asynchronous store call inside a workshop routine: it registers for the
// call's answer, which the store delivers between frames, and keeps a copy of it. A wait
// ends with k_EResultTimeout when no answer came within its time-out, and at once for an
// invalid call handle (k_EResultFail), so no routine waits for ever.
//
// Threads: the main thread (routines and the store's pump).
#pragma once

#include <plat/steam.h>
#include <plat/win/types.h>
#include <plat/win/process.h>

#include <cstdint>

namespace QNL {

template <class T>
class SteamCallResult {
public:
    SteamCallResult(SteamAPICall_t call, uint32_t timeoutMs) : start_(timeGetTime()), timeout_(timeoutMs) {
        if (call == k_uAPICallInvalid) {
            finish(k_EResultFail);
            return;
        }
        callResult_.Set(call, this, &SteamCallResult::onResult);
    }
    SteamCallResult(const SteamCallResult&) = delete;
    SteamCallResult& operator=(const SteamCallResult&) = delete;

    // True once the answer arrived or the wait gave up.
    bool ready() {
        if (!done && static_cast<uint32_t>(timeGetTime() - start_) >= timeout_) {
            callResult_.Cancel();
            finish(k_EResultTimeout);
        }
        return done;
    }
    const T& get() const { return result; }
    bool succeeded() const { return done && result.m_eResult == k_EResultOK; }

    // Called by the store's pump; only the record's result counts, not the I/O flag.
    void onResult(T* record, bool) {
        result = *record;
        done = true;
    }

    T result{};
    bool done = false;

private:
    void finish(EResult code) {
        result = T{};
        result.m_eResult = code;
        done = true;
    }

    CCallResult<SteamCallResult, T> callResult_;
    DWORD start_;
    uint32_t timeout_;
};

} // namespace QNL
