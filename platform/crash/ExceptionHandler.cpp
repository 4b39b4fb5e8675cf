#include "plat/crash.h"

#include "crash/CrashRecord.h"

#include "plat/text.h"

#define UNW_LOCAL_ONLY
#include <libunwind.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <sys/stat.h>
#include <thread>

namespace plat::crash {

namespace {

const int fatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
constexpr int signalCount = sizeof fatalSignals / sizeof fatalSignals[0];

std::atomic<ExceptionHandler::State*> activeHandler{nullptr};
// Kernel id of the thread whose fault is being reported, 0 when none.
std::atomic<int> crashingThread{0};

int currentThreadId() { return static_cast<int>(syscall(SYS_gettid)); }

bool readAll(int fd, void* data, size_t size) {
    for (char* p = static_cast<char*>(data); size > 0;) {
        const long n = readSome(fd, p, size);
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// How long a faulting thread waits for the report thread's answer.
constexpr long replyLimitMs = 30000;

// The report thread's answer, or false when none came within replyLimitMs: a report that
// blocks (on a lock the faulting thread holds) must not keep the process alive.
bool readReply(int fd, char& handled, bool& timedOut) {
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        const long elapsedMs = millisecondsSince(start);
        if (elapsedMs >= replyLimitMs) {
            timedOut = true;
            return false;
        }
        pollfd wait{fd, POLLIN, 0};
        const int ready = poll(&wait, 1, static_cast<int>(replyLimitMs - elapsedMs));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0)
            continue;
        return ready > 0 && readAll(fd, &handled, 1);
    }
}

// Leaves the signal to its default action once the handler returns.
void fallThrough(int signo) {
    struct sigaction action{};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signo, &action, nullptr);
    raise(signo);
}

void onFatalSignal(int signo, siginfo_t* info, void* uc);

// Ends the process at once. Not by _exit: before a call that does not return, the address
// sanitizer looks up the thread's stack, which allocates, and the faulting thread may have
// stopped inside the allocator with its lock held.
void endProcess(int code) { syscall(SYS_exit_group, code); }

void onTerminate() { std::abort(); }

} // namespace

// A fault signal sent to the whole process (kill) goes to a thread that does not block it:
// the report's own threads block them, so that such a signal is reported. A fault of their
// own still ends the process: the system does not let a thread block the signal of its fault.
void keepAsynchronousFaultsAway() {
    sigset_t faults;
    sigemptyset(&faults);
    for (int signo : fatalSignals)
        if (signo != SIGABRT) // raised by abort() and stopProgram, which must reach the handler
            sigaddset(&faults, signo);
    pthread_sigmask(SIG_BLOCK, &faults, nullptr);
}

struct ExceptionHandler::State {
    std::wstring folder;
    FilterCallback filter = nullptr;
    DumpCallback callback = nullptr;
    void* context = nullptr;
    bool installed = false;
    int requestPipe[2] = {-1, -1};
    int replyPipe[2] = {-1, -1};
    int walkPipe[2] = {-1, -1};
    int walkedPipe[2] = {-1, -1};
    std::thread thread;
    std::thread walker;
    std::atomic<int> threadId{0};
    std::atomic<int> walkerId{0};
    std::string folderPath; // the folder in UTF-8, made at installation
    // Published once the walk is over, before the symbols are looked up.
    std::atomic<uint32_t> walkedCount{0};
    uint64_t walkedFrames[CrashRecord::maxFrames] = {};
    const char* walkedSymbols[CrashRecord::maxFrames] = {};
    struct sigaction previous[signalCount];
    std::terminate_handler previousTerminate = nullptr;
    bool terminateSet = false;
    State* before = nullptr;

    void run();
    void runWalker();
    void walkStack(CrashRecord& record);
    bool handle(CrashRecord& record);
};

namespace {

void onFatalSignal(int signo, siginfo_t* info, void* uc) {
    ExceptionHandler::State* state = activeHandler.load();
    const int self = currentThreadId();
    if (!state || state->threadId.load() == self || state->walkerId.load() == self) {
        fallThrough(signo);
        return;
    }
    int expected = 0;
    if (!crashingThread.compare_exchange_strong(expected, self)) {
        if (expected == self) {
            // A fault while reporting this thread's own fault.
            fallThrough(signo);
            return;
        }
        // Another thread is being reported; the process ends with it.
        for (;;)
            pause();
    }

    CrashRecord record{};
    record.signo = signo;
    record.threadId = self;
    record.pthread = static_cast<uint64_t>(pthread_self());
    if (info) {
        record.code = info->si_code;
        // A fault address only when the kernel raised the signal.
        if (info->si_code > 0)
            record.address = reinterpret_cast<uint64_t>(info->si_addr);
        if (info->si_code == SI_QUEUE)
            record.marker = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(info->si_value.sival_ptr));
    }
    // The stack is walked by the report side: a walk can block on a loader lock this thread
    // holds, and this thread must still reach its bounded wait for the reply.
    record.context = reinterpret_cast<uint64_t>(uc);

    char handled = 0;
    bool timedOut = false;
    if (!writeAll(state->requestPipe[1], &record, sizeof record) ||
        !readReply(state->replyPipe[0], handled, timedOut))
        handled = 0;
    // A report that hung ends the process as a finished one would, keeping what it wrote.
    if (handled || timedOut)
        endProcess(128 + signo);
    fallThrough(signo);
}

} // namespace

bool ExceptionHandler::State::handle(CrashRecord& record) {
    ExceptionInfo info;
    info.signo = record.signo;
    info.code = record.code;
    info.address = static_cast<uintptr_t>(record.address);
    info.marker = record.marker;
    info.threadId = record.threadId;
    if (filter && !filter(context, &info, nullptr))
        return false;
    // Up to the callback nothing allocates: the stopped thread may hold the allocator's locks.
    char id[dumpIdSize];
    newDumpId(id);
    bool written = false;
    char path[PATH_MAX];
    if (!folderPath.empty() && folderPath.size() + dumpIdSize + 5 < sizeof path) {
        char* end = path;
        end = std::copy(folderPath.begin(), folderPath.end(), end);
        *end++ = '/';
        end = std::copy(id, id + dumpIdSize - 1, end);
        std::memcpy(end, ".dmp", 5);
        written = writeDump(path, id, record);
    }
    if (!callback)
        return written;
    wchar_t wideId[dumpIdSize];
    std::copy(id, id + dumpIdSize, wideId);
    return callback(folder.c_str(), wideId, context, &info, nullptr, written);
}

// How long the report waits for the stack walk before it goes on without frames.
constexpr int walkLimitMs = 3000;

void ExceptionHandler::State::runWalker() {
    pthread_setname_np(pthread_self(), "CrashWalker");
    keepAsynchronousFaultsAway();
    walkerId = currentThreadId();
    for (;;) {
        uint64_t context = 0;
        if (!readAll(walkPipe[0], &context, sizeof context) || context == 0)
            return;
        walkedCount.store(0);
        uint32_t count = 0;
        unw_cursor_t cursor;
        if (unw_init_local2(&cursor, reinterpret_cast<unw_context_t*>(context), UNW_INIT_SIGNAL_FRAME) == 0) {
            do {
                unw_word_t pc = 0;
                if (unw_get_reg(&cursor, UNW_REG_IP, &pc) != 0 || pc == 0)
                    break;
                walkedFrames[count++] = pc;
            } while (count < CrashRecord::maxFrames && unw_step(&cursor) > 0);
        }
        walkedCount.store(count, std::memory_order_release);
        // The loader's lock, which the stopped thread may hold, guards the symbol lookup: the
        // frames above are kept should it not come back.
        for (uint32_t i = 0; i < count; ++i) {
            Dl_info dl{};
            const uint64_t lookup = i == 0 ? walkedFrames[i] : walkedFrames[i] - 1;
            walkedSymbols[i] = dladdr(reinterpret_cast<void*>(lookup), &dl) ? dl.dli_sname : nullptr;
        }
        const char done = 1;
        writeAll(walkedPipe[1], &done, 1);
    }
}

void ExceptionHandler::State::walkStack(CrashRecord& record) {
    record.frameCount = 0;
    if (record.context == 0 || walkPipe[1] < 0)
        return;
    if (!writeAll(walkPipe[1], &record.context, sizeof record.context))
        return;
    pollfd wait{walkedPipe[0], POLLIN, 0};
    int ready = 0;
    do
        ready = poll(&wait, 1, walkLimitMs);
    while (ready < 0 && errno == EINTR);
    char done = 0;
    const bool finished = ready > 0 && readAll(walkedPipe[0], &done, 1);
    record.frameCount = walkedCount.load(std::memory_order_acquire);
    std::memcpy(record.frames, walkedFrames, sizeof(uint64_t) * record.frameCount);
    if (finished) {
        std::memcpy(record.symbols, walkedSymbols, sizeof(const char*) * record.frameCount);
        return;
    }
    // The walker is stuck for good; later faults are reported without frames.
    close(walkPipe[1]);
    walkPipe[1] = -1;
}

void ExceptionHandler::State::run() {
    pthread_setname_np(pthread_self(), "CrashHandler");
    keepAsynchronousFaultsAway();
    threadId = currentThreadId();
    for (;;) {
        CrashRecord record{};
        if (!readAll(requestPipe[0], &record, sizeof record) || record.signo == 0)
            return;
        walkStack(record);
        char handled = handle(record) ? 1 : 0;
        writeAll(replyPipe[1], &handled, 1);
    }
}

ExceptionHandler::ExceptionHandler(const std::wstring& dumpFolder, FilterCallback filter,
                                   DumpCallback callback, void* context, int handlerTypes, DumpType)
    : state_(std::make_unique<State>()) {
    state_->folder = dumpFolder;
    state_->filter = filter;
    state_->callback = callback;
    state_->context = context;
    state_->folderPath = base::wideToUtf8(dumpFolder);
    const char* mode = std::getenv("BRK_CRASH");
    if (mode && std::strcmp(mode, "off") == 0)
        return;
    if (pipe2(state_->requestPipe, O_CLOEXEC) != 0)
        return;
    if (pipe2(state_->replyPipe, O_CLOEXEC) != 0) {
        close(state_->requestPipe[0]);
        close(state_->requestPipe[1]);
        state_->requestPipe[0] = state_->requestPipe[1] = -1;
        return;
    }
    State* state = state_.get();
    // Without a walker the reports carry no frames.
    if (pipe2(state->walkPipe, O_CLOEXEC) == 0) {
        if (pipe2(state->walkedPipe, O_CLOEXEC) == 0) {
            state->walker = std::thread([state] { state->runWalker(); });
            while (state->walkerId.load() == 0)
                std::this_thread::yield();
        } else {
            close(state->walkPipe[0]);
            close(state->walkPipe[1]);
            state->walkPipe[0] = state->walkPipe[1] = -1;
        }
    }
    state->thread = std::thread([state] { state->run(); });
    while (state->threadId.load() == 0)
        std::this_thread::yield();

    prepareThread();
    state->before = activeHandler.exchange(state);
    if (handlerTypes & HANDLER_EXCEPTION) {
        struct sigaction action{};
        action.sa_sigaction = onFatalSignal;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        for (int i = 0; i < signalCount; ++i)
            sigaction(fatalSignals[i], &action, &state->previous[i]);
    }
    if (handlerTypes & (HANDLER_EXCEPTION | HANDLER_PURECALL)) {
        state->previousTerminate = std::set_terminate(onTerminate);
        state->terminateSet = true;
    }
    state->installed = true;
}

ExceptionHandler::~ExceptionHandler() {
    State* state = state_.get();
    if (!state->installed)
        return;
    State* expected = state;
    if (activeHandler.compare_exchange_strong(expected, state->before)) {
        if (!state->before) {
            for (int i = 0; i < signalCount; ++i)
                sigaction(fatalSignals[i], &state->previous[i], nullptr);
            if (state->terminateSet)
                std::set_terminate(state->previousTerminate);
        }
    }
    CrashRecord stop{};
    writeAll(state->requestPipe[1], &stop, sizeof stop);
    state->thread.join();
    if (state->walker.joinable()) {
        const uint64_t end = 0;
        // A walker that never came back from a walk is left behind.
        if (state->walkPipe[1] >= 0 && writeAll(state->walkPipe[1], &end, sizeof end))
            state->walker.join();
        else
            state->walker.detach();
    }
    for (int fd : {state->requestPipe[0], state->requestPipe[1], state->replyPipe[0], state->replyPipe[1],
                   state->walkPipe[0], state->walkPipe[1], state->walkedPipe[0], state->walkedPipe[1]})
        if (fd >= 0)
            close(fd);
}

bool ExceptionHandler::installed() const { return state_->installed; }

const std::wstring& ExceptionHandler::dumpFolder() const { return state_->folder; }

void prepareThread() {
    struct AlternateStack {
        void* memory = nullptr;
        ~AlternateStack() {
            if (!memory)
                return;
            stack_t off{};
            off.ss_flags = SS_DISABLE;
            sigaltstack(&off, nullptr);
            std::free(memory);
        }
    };
    static thread_local AlternateStack stack;
    if (stack.memory)
        return;
    const size_t size = 256 * 1024;
    stack.memory = std::malloc(size);
    if (!stack.memory)
        return;
    stack_t ss{};
    ss.ss_sp = stack.memory;
    ss.ss_size = size;
    if (sigaltstack(&ss, nullptr) != 0) {
        std::free(stack.memory);
        stack.memory = nullptr;
    }
}

} // namespace plat::crash
