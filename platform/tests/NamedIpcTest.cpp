// Named events and file mappings, within one process and between two (tests/helpers/ipc_peer).
#include <plat/testing/Isolation.h>
#include <plat/testing/ipc.h>
#include <plat/win.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <set>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

constexpr uint32_t saverBytes = 58720256;
constexpr DWORD crossProcessWaitMs = 2000;

std::string ipcFolder() {
    return std::getenv("BRK_IPC_DIR");
}

std::string namePrefix() {
    return "brk." + std::to_string(getuid()) + "." + std::getenv("BRK_IPC_NAMESPACE") + ".";
}

// The object files in the IPC folder (the namespace's bell left out).
std::set<std::string> objectFiles() {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(ipcFolder())) {
        std::string name = entry.path().filename().string();
        if (name != namePrefix() + "bell")
            names.insert(name);
    }
    return names;
}

// A running ipc_peer with its stdin and stdout on pipes; killed at the end if still running.
class Peer {
public:
    explicit Peer(const std::vector<std::string>& args) {
        int in[2], out[2];
        EXPECT_EQ(pipe2(in, O_CLOEXEC), 0);
        EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        std::string path = plat::testing::executableFolder() + "/ipc_peer";
        std::vector<char*> argv{path.data()};
        std::vector<std::string> copies(args);
        for (auto& arg : copies)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        EXPECT_EQ(posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv.data(), environ), 0) << path;
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        input_ = in[1];
        output_ = out[0];
    }

    ~Peer() {
        if (pid_ > 0)
            kill(SIGKILL);
        if (input_ >= 0)
            close(input_);
        close(output_);
    }

    // One line of the peer's output, or "" when none came within the bound.
    std::string readLine() {
        std::string line;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(crossProcessWaitMs);
        for (;;) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd fd{output_, POLLIN, 0};
            if (left.count() <= 0 || poll(&fd, 1, static_cast<int>(left.count())) <= 0)
                return "";
            char c;
            if (read(output_, &c, 1) != 1)
                return "";
            if (c == '\n')
                return line;
            line += c;
        }
    }

    // Closes its stdin and returns its exit code (-1 when it did not exit normally).
    int finish() {
        close(input_);
        input_ = -1;
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Ends it with SIGKILL and reaps it, so its pid is gone.
    void kill(int signal = SIGKILL) {
        ::kill(pid_, signal);
        waitpid(pid_, nullptr, 0);
        pid_ = 0;
    }

private:
    pid_t pid_ = 0;
    int input_ = -1;
    int output_ = -1;
};

HANDLE createEvent(const wchar_t* name) {
    return CreateEventW(nullptr, FALSE, FALSE, name);
}

HANDLE createMapping(const wchar_t* name, uint64_t bytes) {
    return CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, static_cast<DWORD>(bytes >> 32),
                              static_cast<DWORD>(bytes), name);
}

// The save link: the game creates the mapping and its events and starts the peer, which opens
// them by name, answers each request with a block and signals; key 0 ends the link, and the
// peer sets both events as it goes.
TEST(NamedIpc, SaveLinkHandsBlocksOverBetweenProcesses) {
    HANDLE mapping = createMapping(L"SaverSharedMemory", saverBytes);
    ASSERT_NE(mapping, nullptr) << GetLastError();
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    HANDLE process = createEvent(L"S_SHARE_EVENT_PROCESS");
    HANDLE terminate = createEvent(L"S_SHARE_EVENT_TERMINATE");
    HANDLE request = createEvent(L"S_SHARE_EVENT_REQUEST");
    ASSERT_TRUE(process && terminate && request);
    auto* view = static_cast<uint8_t*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    ASSERT_NE(view, nullptr);
    const HANDLE both[2] = {terminate, process};
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_TIMEOUT);

    Peer peer({"link", "SaverSharedMemory", "S_SHARE_EVENT_PROCESS", "S_SHARE_EVENT_TERMINATE",
               "S_SHARE_EVENT_REQUEST", std::to_string(saverBytes)});
    for (uint32_t key = 1; key <= 3; ++key) {
        std::memcpy(view, &key, 4);
        ASSERT_TRUE(SetEvent(request));
        ASSERT_EQ(WaitForMultipleObjects(2, both, FALSE, crossProcessWaitMs), WAIT_OBJECT_0 + 1)
            << "block " << key;
        uint32_t count, last;
        std::memcpy(&count, view + 4, 4);
        std::memcpy(&last, view + saverBytes - 4, 4);
        ASSERT_EQ(count, 4096u);
        EXPECT_EQ(last, key);
        for (uint32_t i = 0; i < count; ++i)
            ASSERT_EQ(view[8 + i], static_cast<uint8_t>(key * 37 + i)) << "block " << key << " byte " << i;
    }
    std::memset(view, 0, 4);
    ASSERT_TRUE(SetEvent(request));
    ASSERT_EQ(peer.finish(), 0);

    // The peer set both at its end: terminate wins, then process, then nothing is left.
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_TIMEOUT);

    EXPECT_TRUE(UnmapViewOfFile(view));
    for (HANDLE handle : {mapping, process, terminate, request})
        EXPECT_TRUE(CloseHandle(handle));
    EXPECT_TRUE(objectFiles().empty());
}

TEST(NamedIpc, CreateFindsTheObjectsOfALiveHolderInAnotherProcess) {
    constexpr uint64_t holderBytes = 1 << 20;
    Peer holder({"hold", "held event", "held mapping", std::to_string(holderBytes)});
    ASSERT_EQ(holder.readLine(), "ready 0 0");

    HANDLE event = createEvent(L"held event");
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // The same event: the holder created it set.
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);

    // An existing mapping keeps its own size, whatever the creator asks for.
    HANDLE mapping = createMapping(L"held mapping", 4096);
    ASSERT_NE(mapping, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    auto* view = static_cast<uint8_t*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view[holderBytes - 1], 0xA5);

    // The names outlive the holder's exit while this process holds them, and no longer.
    ASSERT_EQ(holder.finish(), 0);
    HANDLE reopened = OpenEventW(EVENT_ALL_ACCESS, FALSE, L"held event");
    EXPECT_NE(reopened, nullptr);
    CloseHandle(reopened);
    UnmapViewOfFile(view);
    CloseHandle(mapping);
    CloseHandle(event);
    EXPECT_EQ(OpenEventW(EVENT_ALL_ACCESS, FALSE, L"held event"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(objectFiles().empty());
}

TEST(NamedIpc, NamesOfAKilledHolderAreFreeAgain) {
    Peer holder({"hold", "S_SHARE_EVENT_PROCESS", "SaverSharedMemory", "65536"});
    ASSERT_EQ(holder.readLine(), "ready 0 0");
    holder.kill();
    ASSERT_EQ(objectFiles().size(), 2u); // left behind, but without a live holder

    EXPECT_EQ(OpenEventW(EVENT_ALL_ACCESS, FALSE, L"S_SHARE_EVENT_PROCESS"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    // Created anew: not signalled, with the new size and zeroed data.
    HANDLE mapping = createMapping(L"SaverSharedMemory", 1 << 20);
    ASSERT_NE(mapping, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    HANDLE event = createEvent(L"S_SHARE_EVENT_PROCESS");
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    auto* view = static_cast<uint8_t*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view[65535], 0);
    view[(1 << 20) - 1] = 1;

    UnmapViewOfFile(view);
    CloseHandle(mapping);
    CloseHandle(event);
    EXPECT_TRUE(objectFiles().empty());
}

TEST(NamedIpc, OpeningAMissingNameFailsWithFileNotFound) {
    SetLastError(0);
    EXPECT_EQ(OpenEventW(EVENT_ALL_ACCESS, FALSE, L"S_SHARE_EVENT_PROCESS"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    SetLastError(0);
    EXPECT_EQ(OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, L"SaverSharedMemory"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // An event and a mapping do not share names.
    HANDLE event = createEvent(L"shared name");
    EXPECT_EQ(OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, L"shared name"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    CloseHandle(event);
    EXPECT_TRUE(objectFiles().empty());
}

TEST(NamedIpc, NamesBecomeFilesWithOtherBytesEscaped) {
    struct Case {
        const wchar_t* name;
        bool mapping;
        const char* file;
    };
    const Case cases[] = {
        {L"S_SHARE_EVENT_PROCESS", false, "evt.S_SHARE_EVENT_PROCESS"},
        {L"SaverSharedMemory", true, "map.SaverSharedMemory"},
        {L"a-b.c_d09", false, "evt.a-b.c_d09"},
        {L"Local\\x y", false, "evt.Local%5Cx%20y"},
        {L"../up/%", true, "map...%2Fup%2F%25"},
        {L"\u00fc\u20ac", false, "evt.%C3%BC%E2%82%AC"},
    };
    for (const Case& c : cases) {
        HANDLE handle = c.mapping ? createMapping(c.name, 4096) : createEvent(c.name);
        ASSERT_NE(handle, nullptr) << c.file;
        EXPECT_EQ(objectFiles(), std::set<std::string>{namePrefix() + c.file});
        CloseHandle(handle);
        EXPECT_TRUE(objectFiles().empty()) << c.file;
    }
}

TEST(NamedIpc, NameLivesUntilItsLastHandleAndViewAreClosed) {
    HANDLE created = createMapping(L"map", 65536 * 2);
    HANDLE opened = OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, L"map");
    ASSERT_TRUE(created && opened);
    auto* first = static_cast<uint8_t*>(MapViewOfFile(created, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    auto* second = static_cast<uint8_t*>(MapViewOfFile(opened, FILE_MAP_READ, 0, 65536, 0));
    ASSERT_TRUE(first && second);
    first[65536 + 7] = 42;
    EXPECT_EQ(second[7], 42);

    CloseHandle(created);
    CloseHandle(opened);
    EXPECT_EQ(objectFiles().size(), 1u);
    UnmapViewOfFile(first);
    HANDLE again = OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, L"map");
    EXPECT_NE(again, nullptr) << "the second view still holds the name";
    CloseHandle(again);
    UnmapViewOfFile(second);
    EXPECT_TRUE(objectFiles().empty());
}

TEST(NamedIpc, WaitTakesTheLowestSetEventAndResetsIt) {
    struct Case {
        std::vector<int> set;
        std::vector<DWORD> results;
    };
    const Case cases[] = {
        {{}, {WAIT_TIMEOUT}},
        {{2}, {WAIT_OBJECT_0 + 2, WAIT_TIMEOUT}},
        {{2, 0, 1}, {WAIT_OBJECT_0, WAIT_OBJECT_0 + 1, WAIT_OBJECT_0 + 2, WAIT_TIMEOUT}},
        {{1, 1, 2}, {WAIT_OBJECT_0 + 1, WAIT_OBJECT_0 + 2, WAIT_TIMEOUT}},
    };
    for (const Case& c : cases) {
        HANDLE events[3] = {createEvent(L"e0"), createEvent(L"e1"), createEvent(L"e2")};
        for (int index : c.set)
            ASSERT_TRUE(SetEvent(events[index]));
        for (DWORD expected : c.results)
            EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), expected)
                << ::testing::PrintToString(c.set);
        for (HANDLE event : events)
            CloseHandle(event);
    }
}

TEST(NamedIpc, ManualResetAndUnnamedEventsKeepTheirState) {
    HANDLE manual = CreateEventW(nullptr, TRUE, TRUE, L"manual");
    HANDLE unnamed = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE other = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    ASSERT_TRUE(manual && unnamed && other);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    // A second creator gets the existing event with its mode, not the one it asked for.
    HANDLE again = CreateEventW(nullptr, FALSE, FALSE, L"manual");
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(WaitForSingleObject(again, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(again, 0), WAIT_OBJECT_0);

    SetEvent(other);
    const HANDLE pair[2] = {unnamed, other};
    EXPECT_EQ(WaitForMultipleObjects(2, pair, FALSE, 0), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForMultipleObjects(2, pair, FALSE, 0), WAIT_TIMEOUT);
    for (HANDLE handle : {manual, unnamed, other, again})
        CloseHandle(handle);
    EXPECT_TRUE(objectFiles().empty());
}

TEST(NamedIpc, WaitWithNothingSetTimesOutAfterItsTime) {
    HANDLE event = createEvent(L"quiet");
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(event, 30), WAIT_TIMEOUT);
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(30));
    EXPECT_LT(waited, std::chrono::milliseconds(crossProcessWaitMs));
    CloseHandle(event);
}

TEST(NamedIpc, BlockedWaitWakesWhenAnotherThreadSets) {
    HANDLE named = createEvent(L"wake");
    HANDLE unnamed = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    for (HANDLE target : {named, unnamed}) {
        HANDLE idle = createEvent(L"idle");
        const HANDLE pair[2] = {idle, target};
        auto waiter =
            std::async(std::launch::async, [&] { return WaitForMultipleObjects(2, pair, FALSE, INFINITE); });
        ASSERT_TRUE(SetEvent(target));
        ASSERT_EQ(waiter.wait_for(std::chrono::milliseconds(crossProcessWaitMs)), std::future_status::ready);
        EXPECT_EQ(waiter.get(), WAIT_OBJECT_0 + 1);
        CloseHandle(idle);
    }
    CloseHandle(named);
    CloseHandle(unnamed);
}

TEST(NamedIpc, SetHandsTheEventToTheThreadAlreadyWaitingForIt) {
    // The save link's final answer: the writer sets "process", then "terminate" at once; the
    // game, already waiting on {terminate, process}, must get "process" whenever it runs.
    HANDLE terminate = createEvent(L"answer-terminate");
    HANDLE process = createEvent(L"answer-process");
    const HANDLE pair[2] = {terminate, process};
    for (int round = 0; round < 20; ++round) {
        auto waiter =
            std::async(std::launch::async, [&] { return WaitForMultipleObjects(2, pair, FALSE, INFINITE); });
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (plat::testing::ipc::registeredWaiters() == 0 && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::yield();
        ASSERT_EQ(plat::testing::ipc::registeredWaiters(), 1);
        ASSERT_TRUE(SetEvent(process));
        ASSERT_TRUE(SetEvent(terminate));
        ASSERT_EQ(waiter.wait_for(std::chrono::milliseconds(crossProcessWaitMs)), std::future_status::ready);
        EXPECT_EQ(waiter.get(), WAIT_OBJECT_0 + 1) << "round " << round;
        EXPECT_EQ(WaitForSingleObject(terminate, 0), WAIT_OBJECT_0); // still set for the next wait
        EXPECT_EQ(WaitForSingleObject(process, 0), WAIT_TIMEOUT);
    }
    CloseHandle(terminate);
    CloseHandle(process);
}

TEST(NamedIpc, RacingCreatorsMakeOneObject) {
    constexpr int threads = 16;
    for (int round = 0; round < 8; ++round) {
        std::vector<std::thread> creators;
        std::vector<HANDLE> handles(threads);
        std::vector<DWORD> errors(threads);
        for (int i = 0; i < threads; ++i) {
            creators.emplace_back([&, i] {
                handles[i] = createEvent(L"raced");
                errors[i] = GetLastError();
            });
        }
        for (auto& creator : creators)
            creator.join();
        int created = 0;
        for (int i = 0; i < threads; ++i) {
            ASSERT_NE(handles[i], nullptr);
            created += errors[i] == ERROR_SUCCESS;
            EXPECT_TRUE(errors[i] == ERROR_SUCCESS || errors[i] == ERROR_ALREADY_EXISTS) << errors[i];
        }
        EXPECT_EQ(created, 1) << "round " << round;
        // One set is seen through every handle, and taken once.
        SetEvent(handles[threads - 1]);
        EXPECT_EQ(WaitForSingleObject(handles[0], 0), WAIT_OBJECT_0);
        EXPECT_EQ(WaitForSingleObject(handles[1], 0), WAIT_TIMEOUT);
        for (HANDLE handle : handles)
            CloseHandle(handle);
        ASSERT_TRUE(objectFiles().empty());
    }
}

TEST(NamedIpc, InvalidUsesFailWithTheirCodes) {
    HANDLE mapping = createMapping(L"m", 4096);
    HANDLE event = createEvent(L"e");
    ASSERT_TRUE(mapping && event);
    const std::wstring longName(300, L'x');
    char stackByte = 0;

    struct Case {
        const char* what;
        bool failed;
        DWORD error;
    };
    auto check = [](const Case& c) {
        EXPECT_TRUE(c.failed) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
    };
    check({"wait on null", WaitForSingleObject(nullptr, 0) == WAIT_FAILED, ERROR_INVALID_HANDLE});
    check({"wait on a mapping", WaitForSingleObject(mapping, 0) == WAIT_FAILED, ERROR_INVALID_HANDLE});
    const HANDLE pair[2] = {event, event};
    check({"wait for all", WaitForMultipleObjects(2, pair, TRUE, 0) == WAIT_FAILED, ERROR_INVALID_PARAMETER});
    check(
        {"wait for none", WaitForMultipleObjects(0, pair, FALSE, 0) == WAIT_FAILED, ERROR_INVALID_PARAMETER});
    check({"set a mapping", SetEvent(mapping) == FALSE, ERROR_INVALID_HANDLE});
    check({"map an event", MapViewOfFile(event, FILE_MAP_ALL_ACCESS, 0, 0, 0) == nullptr,
           ERROR_INVALID_HANDLE});
    check({"map past the end", MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 65536, 0) == nullptr,
           ERROR_INVALID_PARAMETER});
    check({"map too many bytes", MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 8192) == nullptr,
           ERROR_INVALID_PARAMETER});
    check({"unmap no view", UnmapViewOfFile(&stackByte) == FALSE, ERROR_INVALID_PARAMETER});
    check({"mapping of 0 bytes", createMapping(L"zero", 0) == nullptr, ERROR_INVALID_PARAMETER});
    check({"mapping of a file", CreateFileMappingW(event, nullptr, PAGE_READWRITE, 0, 4096, L"f") == nullptr,
           ERROR_INVALID_PARAMETER});
    check({"event name too long", createEvent(longName.c_str()) == nullptr, ERROR_FILENAME_EXCED_RANGE});
    check({"mapping name too long", createMapping(longName.c_str(), 4096) == nullptr,
           ERROR_FILENAME_EXCED_RANGE});
    EXPECT_TRUE(CloseHandle(mapping));
    check({"close twice", CloseHandle(mapping) == FALSE, ERROR_INVALID_HANDLE});
    CloseHandle(event);

    const std::string folder = ipcFolder();
    setenv("BRK_IPC_DIR", (folder + "/missing").c_str(), 1);
    check({"missing IPC folder", createEvent(L"e") == nullptr, ERROR_FILE_NOT_FOUND});
    setenv("BRK_IPC_DIR", folder.c_str(), 1);
    EXPECT_TRUE(objectFiles().empty());
}

} // namespace
