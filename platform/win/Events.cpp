// Named events and the waits on them.
//
// A wait first tries to take each event in array order (the lower index wins). When none is
// set, the thread registers in its namespace's waiter table and sleeps on its own grant word.
// SetEvent hands an auto-reset event to the longest waiting registered thread that waits for
// it (a manual-reset event to all of them, staying set); only when nobody waits does it store
// 1 in the event word. So the thread that was waiting when the event was set gets it, as on
// Windows, even if another of its events is set before it runs. Both happen under the bell
// page's lock. Waits over events of several namespaces poll the event words instead.
#include "plat/win/ipc.h"
#include "win/Handles.h"
#include "win/NamedObjects.h"

#include <linux/futex.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>

namespace plat::win {
namespace {

struct Event : Object {
    explicit Event(std::shared_ptr<NamedHold> held) : hold(std::move(held)) {
        struct stat st {};
        fstat(hold->fd(), &st);
        id = (static_cast<uint64_t>(st.st_dev) << 40) ^ static_cast<uint64_t>(st.st_ino);
    }

    bool manualReset() const { return hold->header()->flags & manualResetFlag; }
    BellPage* page() const { return reinterpret_cast<BellPage*>(hold->bell()); }

    // Takes the event when it is set; an auto-reset event is reset by the take.
    bool take() {
        uint32_t* word = &hold->header()->event;
        if (hold->header()->flags & manualResetFlag)
            return __atomic_load_n(word, __ATOMIC_SEQ_CST) == 1;
        uint32_t expected = 1;
        return __atomic_compare_exchange_n(word, &expected, 0, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    }

    // Hands the event to waiting threads, or leaves it set when nobody waits for it.
    void set() {
        {
            BellGuard guard(hold->bell());
            bool handed = false;
            while (BellWaiter* waiter = longestWaiter()) {
                handOver(*waiter);
                handed = true;
                if (!manualReset())
                    break;
            }
            if (!handed || manualReset())
                __atomic_store_n(&hold->header()->event, 1, __ATOMIC_SEQ_CST);
        }
        ringBell(hold->bell());
    }

    std::shared_ptr<NamedHold> hold;
    uint64_t id = 0;

private:
    // The registered thread that has waited longest for this event; threads of processes
    // that are gone are dropped from the table.
    BellWaiter* longestWaiter() {
        BellWaiter* best = nullptr;
        for (BellWaiter& waiter : page()->waiters) {
            if (waiter.pid == 0 || __atomic_load_n(&waiter.grant, __ATOMIC_SEQ_CST) != 0)
                continue;
            if (!processAlive(waiter.pid)) {
                waiter.pid = 0;
                continue;
            }
            if (indexIn(waiter) >= 0 && (!best || waiter.sequence < best->sequence))
                best = &waiter;
        }
        return best;
    }

    int indexIn(const BellWaiter& waiter) const {
        for (uint32_t i = 0; i < waiter.count; ++i)
            if (waiter.objects[i] == id)
                return static_cast<int>(i);
        return -1;
    }

    void handOver(BellWaiter& waiter) {
        __atomic_store_n(&waiter.grant, static_cast<uint32_t>(indexIn(waiter) + 1), __ATOMIC_SEQ_CST);
        syscall(SYS_futex, &waiter.grant, FUTEX_WAKE, 1, nullptr, nullptr, 0);
    }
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

struct timespec remaining(int64_t deadline) {
    int64_t left = std::max<int64_t>(0, deadline - nowNs());
    return {static_cast<time_t>(left / 1'000'000'000), static_cast<long>(left % 1'000'000'000)};
}

// The wait of events that share one namespace: take one at once, or register and sleep
// until one is handed over. Returns false when the waiter table is full.
bool waitRegistered(const std::array<std::shared_ptr<Event>, MAXIMUM_WAIT_OBJECTS>& events, DWORD count,
                    bool unlimited, int64_t deadline, DWORD& result) {
    BellPage* page = events[0]->page();
    BellWaiter* slot = nullptr;
    {
        BellGuard guard(events[0]->hold->bell());
        for (DWORD i = 0; i < count; ++i) {
            if (events[i]->take()) {
                result = WAIT_OBJECT_0 + i;
                return true;
            }
        }
        for (BellWaiter& waiter : page->waiters) {
            if (waiter.pid == 0 || !processAlive(waiter.pid)) {
                slot = &waiter;
                break;
            }
        }
        if (!slot)
            return false;
        slot->pid = getpid();
        slot->grant = 0;
        slot->sequence = ++page->nextSequence;
        slot->count = count;
        for (DWORD i = 0; i < count; ++i)
            slot->objects[i] = events[i]->id;
    }
    for (;;) {
        if (__atomic_load_n(&slot->grant, __ATOMIC_SEQ_CST) != 0)
            break;
        struct timespec left = remaining(deadline);
        if (!unlimited && left.tv_sec == 0 && left.tv_nsec == 0)
            break;
        syscall(SYS_futex, &slot->grant, FUTEX_WAIT, 0, unlimited ? nullptr : &left, nullptr, 0);
    }
    // A hand-over that came before the slot is given up still counts.
    BellGuard guard(events[0]->hold->bell());
    uint32_t grant = __atomic_load_n(&slot->grant, __ATOMIC_SEQ_CST);
    slot->pid = 0;
    result = grant != 0 ? WAIT_OBJECT_0 + grant - 1 : WAIT_TIMEOUT;
    return true;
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

BOOL ResetEvent(HANDLE handle) {
    auto event = plat::win::findHandleAs<Event>(handle);
    if (!event)
        return FALSE;
    __atomic_store_n(&event->hold->header()->event, 0, __ATOMIC_SEQ_CST);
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
    DWORD result = WAIT_FAILED;
    if (oneBell && count <= plat::win::maxRegisteredObjects &&
        plat::win::waitRegistered(events, count, unlimited, deadline, result))
        return result;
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
