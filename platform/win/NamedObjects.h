// Named objects shared between processes: one file per name, starting with a header page.
//
// The header holds the object's kind and size, the event word, and a table of holders:
// one slot per open handle or view, holding the holder's pid. Slots of processes that are
// gone are purged whenever the table is touched; the file is unlinked when the last live
// holder lets go, and a file without live holders counts as absent. The table is changed
// only under flock on the object's file, which a killed process cannot leave held and
// which also covers the moment before the header exists.
#pragma once

#include "plat/win/types.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace plat::win {

enum class NamedKind : uint32_t { Event = 1, Mapping = 2 };

inline constexpr size_t namedHeaderBytes = 4096;
inline constexpr int namedHolderSlots = 32;

struct NamedHeader {
    uint32_t magic;
    uint32_t version;
    uint32_t kind;
    uint32_t flags; // events: manualResetFlag
    uint64_t size;  // bytes of data behind the header page
    uint32_t event; // 1 set, 0 not set; accessed atomically only
    uint32_t reserved;
    int32_t holders[namedHolderSlots]; // pid per slot, 0 = free
};
static_assert(sizeof(NamedHeader) <= namedHeaderBytes, "the header must fit its page");

inline constexpr uint32_t manualResetFlag = 1;

// What a new object starts with.
struct NamedInit {
    uint64_t size = 0;
    uint32_t flags = 0;
    uint32_t event = 0;
};

// One hold on a named (or unnamed) object: the open file, its header page mapped, and the
// holder slot. Releasing the last hold of the last live holder removes the name.
class NamedHold {
public:
    ~NamedHold();
    NamedHold(const NamedHold&) = delete;
    NamedHold& operator=(const NamedHold&) = delete;

    NamedHeader* header() const { return header_; }
    int fd() const { return fd_; }
    uint64_t size() const { return size_; }
    // The bell word of the namespace the object lives in.
    uint32_t* bell() const { return bell_; }

    // Creates the object, or takes a hold on the existing one (existed is then true).
    // A null name makes an object of this process only. Null with the last error set on failure.
    static std::shared_ptr<NamedHold> create(NamedKind kind, LPCWSTR name, const NamedInit& init,
                                             bool& existed);
    // Takes a hold on an existing object; null with ERROR_FILE_NOT_FOUND when absent.
    static std::shared_ptr<NamedHold> open(NamedKind kind, LPCWSTR name);

private:
    NamedHold() = default;
    static std::shared_ptr<NamedHold> acquire(NamedKind kind, LPCWSTR name, const NamedInit* init,
                                              bool& existed);
    bool takeHold(NamedKind kind, const NamedInit* init, bool& existed);

    std::string path_; // empty for an unnamed object
    int fd_ = -1;
    NamedHeader* header_ = nullptr;
    int slot_ = -1;
    uint64_t size_ = 0;
    uint32_t* bell_ = nullptr;
};

// The file name part for a Windows object name: bytes outside [A-Za-z0-9._-] as %HH.
std::string encodeObjectName(const std::wstring& name);
// The file of an object: $BRK_IPC_DIR/brk.<uid>.<namespace>.<map|evt>.<name>.
std::string objectPath(NamedKind kind, const std::wstring& name);

// The bell page of a namespace: the bell word, then the table of threads blocked in a wait
// on events of that namespace. SetEvent hands an auto-reset event straight to the longest
// waiting thread that waits for it, as Windows does, so a later set of another event cannot
// overtake it. The table is changed only under BellGuard.
inline constexpr int maxRegisteredObjects = 8;

struct BellWaiter {
    int32_t pid;      // 0: free slot
    uint32_t grant;   // 0 while waiting; i + 1 once object i was handed over (futex word)
    uint64_t sequence; // registration order
    uint32_t count;
    uint32_t reserved;
    uint64_t objects[maxRegisteredObjects];
};

struct BellPage {
    uint32_t bell;
    uint32_t reserved;
    uint64_t nextSequence;
    BellWaiter waiters[(namedHeaderBytes - 16) / sizeof(BellWaiter)];
};
static_assert(sizeof(BellPage) <= namedHeaderBytes, "the waiter table must fit the bell page");

// Holds the bell page's lock: threads of this process and other processes alike.
class BellGuard {
public:
    explicit BellGuard(uint32_t* bell);
    ~BellGuard();
    BellGuard(const BellGuard&) = delete;
    BellGuard& operator=(const BellGuard&) = delete;

private:
    uint32_t* bell_;
};

// False only when the process is known to be gone.
bool processAlive(int32_t pid);

// Rings the bell: every waiter of the namespace looks at its events again.
void ringBell(uint32_t* bell);
// Sleeps while the bell still shows seen, at most timeout (null: no limit). Returns early on
// a ring or a signal.
void waitBell(uint32_t* bell, uint32_t seen, const struct timespec* timeout);

} // namespace plat::win
