#include "win/NamedObjects.h"

#include "plat/testing/ipc.h"
#include "plat/text.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

namespace plat::win {

namespace {

constexpr uint32_t headerMagic = 0x4F4B5242; // "BRKO"
constexpr uint32_t headerVersion = 1;
// Attempts when the file is unlinked between our open and our lock.
constexpr int openAttempts = 64;

std::string envOr(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

std::string folder() {
    return envOr("BRK_IPC_DIR", "/dev/shm");
}

std::string prefix() {
    return folder() + "/brk." + std::to_string(getuid()) + "." +
           encodeObjectName(base::utf8ToWide(envOr("BRK_IPC_NAMESPACE", "main"))) + ".";
}

// Holds flock on a file for a scope.
class FileLock {
public:
    explicit FileLock(int fd) : fd_(fd) {
        while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~FileLock() { release(); }
    void release() {
        if (fd_ >= 0)
            flock(fd_, LOCK_UN);
        fd_ = -1;
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int fd_;
};

// The open file is still the one the path names (no closer unlinked it meanwhile).
bool stillLinked(int fd, const std::string& path) {
    struct stat opened, named;
    if (fstat(fd, &opened) != 0 || opened.st_nlink == 0)
        return false;
    if (stat(path.c_str(), &named) != 0)
        return false;
    return opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

bool processGone(int32_t pid) {
    return kill(pid, 0) != 0 && errno == ESRCH;
}

// Frees the slots of dead processes and counts the live holders. Under the file lock.
int purgeDeadHolders(NamedHeader* header) {
    int live = 0;
    for (int32_t& pid : header->holders) {
        if (pid == 0)
            continue;
        if (pid != getpid() && processGone(pid))
            pid = 0;
        else
            ++live;
    }
    return live;
}

int takeSlot(NamedHeader* header) {
    for (int i = 0; i < namedHolderSlots; ++i) {
        if (header->holders[i] == 0) {
            header->holders[i] = getpid();
            return i;
        }
    }
    return -1;
}

bool headerFits(const NamedHeader* header, NamedKind kind) {
    return header->magic == headerMagic && header->version == headerVersion &&
           header->kind == static_cast<uint32_t>(kind);
}

NamedHeader* mapHeader(int fd) {
    void* page = mmap(nullptr, namedHeaderBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    return page == MAP_FAILED ? nullptr : static_cast<NamedHeader*>(page);
}

// Gives the file a fresh header page and reserved storage for the data behind it.
// Returns 0 or an errno value.
int initialise(int fd, NamedKind kind, const NamedInit& init, NamedHeader*& header) {
    if (header) {
        munmap(header, namedHeaderBytes);
        header = nullptr;
    }
    const off_t total = static_cast<off_t>(namedHeaderBytes + init.size);
    if (ftruncate(fd, 0) != 0 || ftruncate(fd, total) != 0)
        return errno;
    if (int err = posix_fallocate(fd, 0, total))
        return err;
    header = mapHeader(fd);
    if (!header)
        return errno;
    std::memset(header, 0, sizeof(NamedHeader));
    header->version = headerVersion;
    header->kind = static_cast<uint32_t>(kind);
    header->flags = init.flags;
    header->size = init.size;
    __atomic_store_n(&header->event, init.event, __ATOMIC_SEQ_CST);
    header->magic = headerMagic;
    return 0;
}

// Bells are mapped once per file and stay mapped (their file open) for the life of the process.
struct MappedBell {
    int fd = -1; // -1: the bell of this process only
    std::mutex threads; // flock does not exclude threads sharing the descriptor
};

std::mutex bellLock;

std::map<uint32_t*, MappedBell*>& mappedBells() {
    static auto* bells = new std::map<uint32_t*, MappedBell*>;
    return *bells;
}

uint32_t* mapBell(const std::string& path) {
    std::lock_guard<std::mutex> lock(bellLock);
    static auto* bells = new std::map<std::string, uint32_t*>;
    auto it = bells->find(path);
    if (it != bells->end())
        return it->second;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return nullptr;
    struct stat st;
    void* page = MAP_FAILED;
    // Every process grows the file to the same page size, so racing growers agree.
    if (fstat(fd, &st) == 0 &&
        (st.st_size >= static_cast<off_t>(namedHeaderBytes) || ftruncate(fd, namedHeaderBytes) == 0))
        page = mmap(nullptr, namedHeaderBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (page == MAP_FAILED) {
        int err = errno;
        close(fd);
        errno = err;
        return nullptr;
    }
    auto* word = static_cast<uint32_t*>(page);
    mappedBells()[word] = new MappedBell{fd, {}};
    return (*bells)[path] = word;
}

// The bell of objects without a name: this process only.
uint32_t* localBell() {
    std::lock_guard<std::mutex> lock(bellLock);
    static uint32_t* page = [] {
        auto* word = static_cast<uint32_t*>(mmap(nullptr, namedHeaderBytes, PROT_READ | PROT_WRITE,
                                                 MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        mappedBells()[word] = new MappedBell{};
        return word;
    }();
    return page;
}

MappedBell* findBell(uint32_t* bell) {
    std::lock_guard<std::mutex> lock(bellLock);
    return mappedBells().at(bell);
}

} // namespace

std::string encodeObjectName(const std::wstring& name) {
    static const char digits[] = "0123456789ABCDEF";
    std::string encoded;
    for (unsigned char c : base::wideToUtf8(name)) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                     c == '_' || c == '-';
        if (plain) {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            encoded += digits[c >> 4];
            encoded += digits[c & 15];
        }
    }
    return encoded;
}

std::string objectPath(NamedKind kind, const std::wstring& name) {
    return prefix() + (kind == NamedKind::Event ? "evt." : "map.") + encodeObjectName(name);
}

std::shared_ptr<NamedHold> NamedHold::create(NamedKind kind, LPCWSTR name, const NamedInit& init,
                                             bool& existed) {
    return acquire(kind, name, &init, existed);
}

std::shared_ptr<NamedHold> NamedHold::open(NamedKind kind, LPCWSTR name) {
    bool existed = false;
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return acquire(kind, name, nullptr, existed);
}

std::shared_ptr<NamedHold> NamedHold::acquire(NamedKind kind, LPCWSTR name, const NamedInit* init,
                                              bool& existed) {
    existed = false;
    std::shared_ptr<NamedHold> hold(new NamedHold);
    if (!name) {
        hold->fd_ = memfd_create("brk-ipc", MFD_CLOEXEC);
        if (hold->fd_ < 0) {
            setLastErrorFromErrno(errno);
            return nullptr;
        }
        if (int err = initialise(hold->fd_, kind, *init, hold->header_)) {
            setLastErrorFromErrno(err);
            return nullptr;
        }
        hold->size_ = init->size;
        hold->bell_ = localBell();
        return hold;
    }

    hold->path_ = objectPath(kind, name);
    hold->bell_ = mapBell(prefix() + "bell");
    if (!hold->bell_) {
        setLastErrorFromErrno(errno);
        return nullptr;
    }
    const int flags = O_RDWR | O_CLOEXEC | (init ? O_CREAT : 0);
    for (int attempt = 0; attempt < openAttempts; ++attempt) {
        hold->fd_ = ::open(hold->path_.c_str(), flags, 0600);
        if (hold->fd_ < 0) {
            setLastErrorFromErrno(errno);
            return nullptr;
        }
        FileLock lock(hold->fd_);
        if (stillLinked(hold->fd_, hold->path_))
            return hold->takeHold(kind, init, existed) ? hold : nullptr;
        lock.release();
        close(hold->fd_);
        hold->fd_ = -1;
    }
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
}

// Under the file lock: joins the live holders, or starts the object anew when there are none.
bool NamedHold::takeHold(NamedKind kind, const NamedInit* init, bool& existed) {
    struct stat st;
    if (fstat(fd_, &st) == 0 && st.st_size >= static_cast<off_t>(namedHeaderBytes))
        header_ = mapHeader(fd_);
    if (header_ && headerFits(header_, kind) && purgeDeadHolders(header_) > 0) {
        existed = true;
    } else if (!init) {
        // Left behind by holders that are all gone: the name is free.
        unlink(path_.c_str());
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    } else if (int err = initialise(fd_, kind, *init, header_)) {
        unlink(path_.c_str());
        setLastErrorFromErrno(err);
        return false;
    }
    slot_ = takeSlot(header_);
    if (slot_ < 0) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    size_ = header_->size;
    return true;
}

NamedHold::~NamedHold() {
    if (fd_ >= 0 && header_ && slot_ >= 0) {
        FileLock lock(fd_);
        if (header_->holders[slot_] == getpid())
            header_->holders[slot_] = 0;
        if (purgeDeadHolders(header_) == 0 && stillLinked(fd_, path_))
            unlink(path_.c_str());
    }
    if (header_)
        munmap(header_, namedHeaderBytes);
    if (fd_ >= 0)
        close(fd_);
}

void ringBell(uint32_t* bell) {
    __atomic_fetch_add(bell, 1, __ATOMIC_SEQ_CST);
    syscall(SYS_futex, bell, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

void waitBell(uint32_t* bell, uint32_t seen, const struct timespec* timeout) {
    syscall(SYS_futex, bell, FUTEX_WAIT, seen, timeout, nullptr, 0);
}

BellGuard::BellGuard(uint32_t* bell) : bell_(bell) {
    MappedBell* mapped = findBell(bell);
    mapped->threads.lock();
    if (mapped->fd >= 0)
        while (flock(mapped->fd, LOCK_EX) != 0 && errno == EINTR) {
        }
}

BellGuard::~BellGuard() {
    MappedBell* mapped = findBell(bell_);
    if (mapped->fd >= 0)
        flock(mapped->fd, LOCK_UN);
    mapped->threads.unlock();
}

} // namespace plat::win

namespace plat::testing::ipc {

int registeredWaiters() {
    auto* page = reinterpret_cast<win::BellPage*>(win::mapBell(win::prefix() + "bell"));
    if (!page)
        return 0;
    win::BellGuard guard(&page->bell);
    int waiting = 0;
    for (const win::BellWaiter& waiter : page->waiters)
        waiting += waiter.pid != 0 && win::processAlive(waiter.pid) && waiter.grant == 0;
    return waiting;
}

} // namespace plat::testing::ipc

namespace plat::win {

bool processAlive(int32_t pid) { return pid > 0 && (kill(pid, 0) == 0 || errno != ESRCH); }

} // namespace plat::win
