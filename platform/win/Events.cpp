// Named events and the waits on them.
//
// SetEvent stores 1 in the event word and rings the namespace's bell. A wait reads the bell
// first, then tries to take each event in array order, and sleeps on the bell only while
// it still shows the value read; so a set between the two is never missed.
#include "plat/win/ipc.h"
#include "win/Handles.h"
#include "win/NamedObjects.h"

#include <time.h>

#include <array>
#include <cstdint>
#include <memory>

namespace plat::win {
namespace {

struct Event : Object {
    explicit Event(std::shared_ptr<NamedHold> held) : hold(std::move(held)) {}

    // Takes the event when it is set; an auto-reset event is reset by the take.
    bool take() {
        uint32_t* word = &hold->header()->event;
        if (hold->header()->flags & manualResetFlag)
            return __atomic_load_n(word, __ATOMIC_SEQ_CST) == 1;
        uint32_t expected = 1;
        return __atomic_compare_exchange_n(word, &expected, 0, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    }

    void set() {
        __atomic_store_n(&hold->header()->event, 1, __ATOMIC_SEQ_CST);
        ringBell(hold->bell());
    }

    std::shared_ptr<NamedHold> hold;
};

// Longest sleep while the events ring different bells, so none is watched unheard for long.
constexpr long mixedBellSliceNs = 10'000'000;

int64_t nowNs() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

DWORD failWait(DWORD code) {
    SetLastError(code);
    return WAIT_FAILED;
}

} // namespace
} // namespace plat::win

using plat::win::Event;

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCWSTR name) {
    plat::win::NamedInit init;
    init.flags = manualReset ? plat::win::manualResetFlag : 0;
    init.event = initialState ? 1 : 0;
    bool existed = false;
    auto hold = plat::win::NamedHold::create(plat::win::NamedKind::Event, name, init, existed);
    if (!hold)
        return nullptr;
    HANDLE handle = plat::win::addHandle(std::make_shared<Event>(std::move(hold)));
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

HANDLE OpenEventW(DWORD, BOOL, LPCWSTR name) {
    auto hold = plat::win::NamedHold::open(plat::win::NamedKind::Event, name);
    if (!hold)
        return nullptr;
    return plat::win::addHandle(std::make_shared<Event>(std::move(hold)));
}

BOOL SetEvent(HANDLE handle) {
    auto event = plat::win::findHandleAs<Event>(handle);
    if (!event)
        return FALSE;
    event->set();
    return TRUE;
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds) {
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles || waitAll)
        return plat::win::failWait(ERROR_INVALID_PARAMETER);
    std::array<std::shared_ptr<Event>, MAXIMUM_WAIT_OBJECTS> events;
    bool oneBell = true;
    for (DWORD i = 0; i < count; ++i) {
        events[i] = plat::win::findHandleAs<Event>(handles[i]);
        if (!events[i])
            return plat::win::failWait(ERROR_INVALID_HANDLE);
        oneBell = oneBell && events[i]->hold->bell() == events[0]->hold->bell();
    }
    uint32_t* bell = events[0]->hold->bell();
    const bool unlimited = milliseconds == INFINITE;
    const int64_t deadline = plat::win::nowNs() + static_cast<int64_t>(milliseconds) * 1'000'000;
    for (;;) {
        const uint32_t seen = __atomic_load_n(bell, __ATOMIC_SEQ_CST);
        for (DWORD i = 0; i < count; ++i) {
            if (events[i]->take())
                return WAIT_OBJECT_0 + i;
        }
        int64_t left = unlimited ? plat::win::mixedBellSliceNs : deadline - plat::win::nowNs();
        if (left <= 0)
            return WAIT_TIMEOUT;
        if (!oneBell && left > plat::win::mixedBellSliceNs)
            left = plat::win::mixedBellSliceNs;
        struct timespec timeout = {static_cast<time_t>(left / 1'000'000'000),
                                   static_cast<long>(left % 1'000'000'000)};
        plat::win::waitBell(bell, seen, unlimited && oneBell ? nullptr : &timeout);
    }
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    return WaitForMultipleObjects(1, &handle, FALSE, milliseconds);
}
